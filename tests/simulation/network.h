#pragma once

#include <deque>

#include "tests/simulation/wire.h"
#include "tests/simulation/writer.h"

namespace Simulation {

/// One run: a few processes that hold a root of each class, and the wires between them.
///
///     a pair  A - B        a relay  A - B - C        a fan-out  A - B, A - C, A - D
///
/// A writes first. Each root flows away from whichever process is its writer, and every process
/// hands it on. All of them live in this one, so that the seed decides everything.
class Network {
 public:
  Network(std::uint64_t seed, Reached& reached);
  ~Network();

  /// Returns only if all went well.
  void run();

 private:
  struct Process {
    Kiv::Ptr<Kiv::Dir> dir;
    Writer writer;
    Witnesses witnesses;
    unsigned
        parent;  // the neighbour towards A; wire n - 1 has it on side 0 and process n on side 1
  };

  struct Root {
    Kiv::KivType const* type;
    Kiv::Ptr<Kiv::Entity> (*make)();
    unsigned writer = 0;
  };

  static std::vector<Root> oneRootOfEachClass();
  Kiv::Entity* entityOf(Root const& root, unsigned process) const;
  unsigned processAt(unsigned wire, unsigned side) const;
  unsigned upstreamSide(Root const& root, unsigned wire) const;

  void populate(unsigned process);
  void directWires();
  void swapWriters();

  void storm();
  Root const& pickRoot(Random& where) const;
  Random pickSpot();
  void change();
  void react(unsigned process);
  void service(unsigned wire, unsigned side);
  void drain();

  void checkTreesAreEqual();
  void checkNothingLingers();
  void checkReconnectingKeepsMembers();

  Random random_;
  Reached& reached_;
  Values values_;
  History history_;
  std::vector<Root> roots_ = oneRootOfEachClass();

  // The present storm.
  bool reactorsAct_ = false;
  bool wiresGetCut_ = false;
  std::uint64_t firstHotSpot_ = 0;
  unsigned hotSpots_ = 0;

  std::deque<Process> processes_;
  std::deque<Wire> wires_;
};

}  // namespace Simulation
