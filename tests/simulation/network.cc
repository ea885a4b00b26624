/*
 * Builds a small tree of processes from a seed, then repeats a cycle: a storm of random writes,
 * cuts and turns of service, a drain until every wire is at rest, and checks that each replica
 * equals its source. Each root has one writer, and service() publishes it at the upstream end of
 * each wire, so it travels hop by hop away from that writer. The draws come from random_ or from
 * generators that it seeds, so their order is part of what a seed means. Once writers change,
 * directWires() has to run before the wires are serviced again.
 */
#include "tests/simulation/network.h"

#include "orvane/model/classes.h"
#include "tests/simulation/equal.h"
#include "tests/support/snapshot.h"

namespace Simulation {
namespace {

// Counts the storms that are drained and checked. run() adds one more at its end, which makes 13.
constexpr int stormsPerRun = 12;

std::string nameOf(unsigned process) { return std::string(1, static_cast<char>('A' + process)); }

}  // namespace

std::vector<Network::Root> Network::oneRootOfEachClass() {
  std::vector<Root> roots;
  // The null pointer only carries the class into the template and is never dereferenced. Classes
  // that are no roots add nothing.
  auto const addIfRoot = [&]<class E>(E*) {
    if constexpr (Snmp::Root<E>) {
      roots.push_back(
          {E::_fwkType(), []() -> Kiv::Ptr<Kiv::Entity> { return Kiv::make<E>(rootName); }});
    }
  };
#define ADD_IF_ROOT(Class) addIfRoot(static_cast<Snmp::Class*>(nullptr));
  ORVANE_FOR_EACH_ENTITY_CLASS(ADD_IF_ROOT)
#undef ADD_IF_ROOT
  return roots;
}

Network::Network(std::uint64_t seed, Reached& reached)
    : random_(seed), reached_(reached), values_(random_) {
  // The index is a process and the value its parent: in {0, 0, 1}, C hangs on B and B on A. A
  // parent has a lower index than its child, so every climb ends at 0.
  std::vector<unsigned> const parentsByShape[] = {{0, 0}, {0, 0, 1}, {0, 0, 0, 0}};
  for (unsigned const parent : parentsByShape[seed % 3]) {
    // The size is read before the push, so it is the index that the new process is about to get.
    auto const react = [this, self = static_cast<unsigned>(processes_.size())] {
      this->react(self);
    };
    processes_.push_back({Kiv::make<Kiv::Dir>(), Writer(random_, values_, history_, reached_),
                          Witnesses(history_, react), parent});
  }
  // Every root starts with process 0 as its writer, and change() dereferences the writer's entity
  // without a test, so this process has to be filled.
  populate(0);
  for (unsigned process = 1; process < processes_.size(); ++process) {
    if (random_.oneIn(2)) {
      populate(process);  // a replica that has nothing to do with the source
    }
    wires_.emplace_back(
        std::array{processes_[processes_[process].parent].dir, processes_[process].dir}, random_,
        reached_);
  }
  directWires();
  for (Wire& wire : wires_) {
    wire.connect();
  }
}

Network::~Network() {
  // The wires go first, so that no connection is left when the witnesses let go of their entities.
  wires_.clear();
  for (Process& process : processes_) {
    process.witnesses.unpinAll();
  }
}

// Null as long as the root has not reached that process. At its writer it is there.
Kiv::Entity* Network::entityOf(Root const& root, unsigned process) const {
  auto const entry = processes_[process].dir->entry(rootName, root.type);
  return entry ? entry->entity().ptr() : nullptr;
}

// Wire 1 of the relay has B on side 0, as the parent of process 2, and C on side 1.
unsigned Network::processAt(unsigned wire, unsigned side) const {
  return side == 0 ? processes_[wire + 1].parent : wire + 1;
}

// If the climb from the writer to A passes the wire's lower end, the root comes up from side 1. In
// the relay with C as writer it passes 2 and 1, so both wires give 1. With B as writer it passes
// only 1, so wire 1 gives 0.
unsigned Network::upstreamSide(Root const& root, unsigned wire) const {
  for (unsigned process = root.writer; process != 0; process = processes_[process].parent) {
    if (process == processAt(wire, 1)) {
      return 1;
    }
  }
  return 0;
}

void Network::populate(unsigned process) {
  auto& [dir, writer, witnesses, parent] = processes_[process];
  for (Root const& root : roots_) {
    auto const entity = root.make();
    dir->entityIs(entity);
    witnesses.watch(*entity);
    writer.fill(*entity, random_.amount(6));
  }
  writer.finish();
}

void Network::directWires() {
  for (unsigned wire = 0; wire < wires_.size(); ++wire) {
    Wire::Sides writers{};
    for (Root const& root : roots_) {
      // Both sides are set when roots cross: in a pair, one root written by A and another by B.
      writers[upstreamSide(root, wire)] = true;
    }
    wires_[wire].writersAre(writers);
  }
}

/// Mostly one process takes over all roots. Sometimes they are split, and wires carry both ways.
void Network::swapWriters() {
  // A new writer must already hold the root. run() calls this only after checkTreesAreEqual() has
  // found every root at every process.
  bool const splits = random_.oneIn(4);
  unsigned const sole = random_.below(processes_.size());
  for (Root& root : roots_) {
    unsigned const next = splits ? random_.below(processes_.size()) : sole;
    // The exchange returns the old writer, so a root that keeps its writer is not counted.
    reached_.writerSwaps += std::exchange(root.writer, next) != next;
  }
  directWires();
}

void Network::run() {
  for (int round = 0; round < stormsPerRun; ++round) {
    storm();
    drain();
    checkTreesAreEqual();
    checkNothingLingers();
    if (random_.oneIn(8)) {
      checkReconnectingKeepsMembers();
    }
    if (random_.oneIn(3)) {
      swapWriters();
    }
  }
  storm();  // so that everything is released with transmissions under way
}

/// A burst of changes over bad wires. It is short, and many have no cut, since a later change or a
/// new connection would cover up a change that was lost.
void Network::storm() {
  unsigned const changePercent = 10 + random_.below(70);
  Kiv::ScopedValue const reactions(reactorsAct_, random_.oneIn(3));
  wiresGetCut_ = random_.oneIn(3);
  firstHotSpot_ = random_.next();
  // At least 1 and at most 32. Zero would make pickSpot() divide by zero.
  hotSpots_ = random_.amount(5);
  for (Wire& wire : wires_) {
    wire.changePace();
    if (random_.oneIn(4)) {
      wire.connect();  // the storm meets the first transmission
    }
  }

  for (unsigned steps = 20 + random_.below(400); steps > 0; --steps) {
    unsigned const wire = random_.below(wires_.size());
    if (random_.below(100) < changePercent) {
      change();
    } else if (random_.oneIn(20)) {
      wires_[wire].changePace();
    } else if (wiresGetCut_ && random_.oneIn(wires_[wire].isCut() ? 10 : 40)) {
      // A cut wire is four times as likely to be mended as an open one is to be cut, so wires are
      // up most of the time.
      wires_[wire].isCut() ? wires_[wire].connect() : wires_[wire].cut();
    } else {
      service(wire, random_.below(2));
    }
  }
}

Network::Root const& Network::pickRoot(Random& where) const {
  // The configuration, which is listed last, has most of the model under it.
  return where.oneIn(4) ? where.among(roots_) : roots_.back();
}

/// Mostly one of a few spots, so that changes overtake one another.
Random Network::pickSpot() {
  // Neighbouring seeds stand for the spots. The same seed repeats the same draws, and so leads to
  // the same root again.
  return Random(random_.oneIn(4) ? random_.next() : firstHotSpot_ + random_.below(hotSpots_));
}

void Network::change() {
  Random where = pickSpot();
  Root const& root = pickRoot(where);
  Writer& writer = processes_[root.writer].writer;
  random_.oneIn(10) ? writer.followUp() : writer.change(*entityOf(root, root.writer), where);
}

/// From inside a reactor, whether a setter or a connection is running it.
void Network::react(unsigned process) {
  // With the reactors off, this returns before it draws.
  if (!reactorsAct_ || !random_.oneIn(8)) {
    return;
  }
  // The change below can run reactors in turn. They find the flag off, so the nesting ends after
  // one level.
  Kiv::ScopedValue const noChainReaction(reactorsAct_, false);
  Random where = pickSpot();
  if (wiresGetCut_ && random_.oneIn(10)) {
    random_.among(wires_).cut();
  } else if (Root const& root = pickRoot(where); root.writer == process) {
    processes_[process].writer.change(*entityOf(root, process), where);
  }
}

/// One turn of a process's loop, for one of its connections.
void Network::service(unsigned wire, unsigned side) {
  unsigned const process = processAt(wire, side);
  Kiv::Connection& connection = wires_[wire].end(side);
  for (Root const& root : roots_) {
    Kiv::Entity* const entity = entityOf(root, process);
    // Only the upstream end publishes, so a root is not sent back to where it came from.
    if (entity && connection.isOpen() && upstreamSide(root, wire) == side) {
      connection.publish(entity);  // nothing, if it is on the log already
    }
  }
  wires_[wire].service(side);
  for (Root const& root : roots_) {
    if (Kiv::Entity const* const entity = entityOf(root, process)) {
      processes_[process].witnesses.watch(*entity);
    }
  }
}

void Network::drain() {
  for (Process& process : processes_) {
    process.writer.finish();
  }
  for (Wire& wire : wires_) {
    if (wire.isCut()) {
      wire.connect();
    }
    wire.unthrottle();
  }
  // A process hands on a root only in the turn after it has come, hence two quiet rounds.
  for (int round = 0, quietRounds = 0; quietRounds < 2; ++round) {
    if (round == 100'000) {
      fail("the connections never came to rest");
    }
    // Each number stands for one end: 5 is side 1 of wire 2.
    for (unsigned end = 0; end < 2 * wires_.size(); ++end) {
      service(end / 2, end % 2);
    }
    // A single busy wire sets the count back to 0, so the two quiet rounds must be consecutive.
    quietRounds = std::ranges::all_of(wires_, &Wire::isAtRest) ? quietRounds + 1 : 0;
  }
}

void Network::checkTreesAreEqual() {
  for (Root const& root : roots_) {
    Kiv::Entity const& source = *entityOf(root, root.writer);
    for (unsigned process = 0; process < processes_.size(); ++process) {
      Kiv::Entity const* const replica = entityOf(root, process);
      if (!replica || !areEqual(source, *replica)) {
        fail(std::string(root.type->fullName().view()) + " at " + nameOf(process) +
             " differs from its source at " + nameOf(root.writer) + ":\n" +
             (replica ? Support::difference(source, *replica) : "it never arrived"));
      }
    }
  }
}

void Network::checkNothingLingers() {
  for (unsigned end = 0; end < 2 * wires_.size(); ++end) {
    auto const& log = wires_[end / 2].end(end % 2).demuxer();
    unsigned const process = processAt(end / 2, end % 2);
    Witnesses& witnesses = processes_[process].witnesses;
    if (log.hasFlowOut() || log.hasIncompleteInput()) {
      fail("a transmission is stuck at " + nameOf(process));
    }
    if (witnesses.seeRemovedMember()) {
      fail("a removed member is still alive at " + nameOf(process));
    }
    if (log.reactorCount() > witnesses.living() + Writer::targetNames) {
      fail("there are more adapters than entities at " + nameOf(process));
    }
  }
}

void Network::checkReconnectingKeepsMembers() {
  auto const memberChanges = [&] {
    unsigned sum = 0;
    for (Process const& process : processes_) {
      sum += process.witnesses.memberChanges();
    }
    return sum;
  };
  unsigned const before = memberChanges();
  // drain() mends the wire. Nothing is changed in between, so any difference in the sum comes from
  // the new connection.
  random_.among(wires_).cut();
  drain();
  if (memberChanges() != before) {
    fail("a new connection disturbed the members of a replica that was up to date");
  }
}

}  // namespace Simulation
