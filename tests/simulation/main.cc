// usage: simulation FIRST COUNT [replication | crossing | peer]
//
// Runs COUNT seeds from FIRST on, each through both storms unless one is named: network.h says
// what a run of the replication storm is, crossing.h one of the crossing storm; `peer` is the
// crossing storm whose writer also sends what our runtime does not. A seed runs the
// same way on every target. The runs take place in a child process, so that the seed is reported
// however one ends. Under gdb, `set follow-fork-mode child`. With SIMULATION_TRACE set, a failure
// of the crossing storm shows all that its round delivered to the replica, and what it wrote.

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>

#include "tests/simulation/crossing.h"
#include "tests/simulation/network.h"
#include "tests/support/heap.h"

namespace Simulation {
namespace {

using Seed = std::uint64_t;

enum class Storms { both, replication, crossing, peer };

constexpr unsigned secondsUntilHung = 120;

/// Shared with the child.
struct Progress {
  Seed seed;
  Storms storms;
  Reached reached;
  CrossingReached crossing;
};

/// Runs one storm for a seed. What the library sets up on first use is no leak: only a leak
/// happens a second time.
template <class Storm, class Counts, class... Options>
void runLeaklessly(Seed seed, Counts& counts, Options... options) {
  auto const leaves = [&](Counts& into) {
    std::size_t const before = Support::liveBlocks();
    Storm(seed, into, options...).run();
    return Support::liveBlocks() != before;
  };
  Counts again;
  if (leaves(counts) && leaves(again)) {
    fail("memory is left after everything was released");
  }
}

[[noreturn]] void runSeeds(Progress& progress, Seed end) {
  for (; progress.seed != end; ++progress.seed) {
    alarm(secondsUntilHung);
    if (progress.storms == Storms::both || progress.storms == Storms::replication) {
      runLeaklessly<Network>(progress.seed, progress.reached);
    }
    if (progress.storms == Storms::both || progress.storms == Storms::crossing) {
      runLeaklessly<Crossing>(progress.seed, progress.crossing);
    }
    if (progress.storms == Storms::peer) {
      runLeaklessly<Crossing>(progress.seed, progress.crossing, true);
    }
  }
  std::_Exit(EXIT_SUCCESS);
}

/// False if a run failed, whose seed `progress` then holds.
bool runSeedsInChild(Progress& progress, Seed end) {
  pid_t const child = fork();
  if (child == 0) {
    runSeeds(progress, end);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    fail("cannot run a child process");
  }
  if (WIFSIGNALED(status)) {
    std::cerr << (WTERMSIG(status) == SIGALRM ? "it hung" : strsignal(WTERMSIG(status))) << "\n";
  }
  return status == 0;
}

void print(Reached const& reached) {
  std::cout << "replication storm\nchanges: " << reached.changes
            << "\n  that met a flow-out: " << reached.changesDuringFlowOut
            << "\n  to a half-sent string: " << reached.changesToParkedString
            << "\n  to a half-sent collection: " << reached.changesToParkedCollection
            << "\ncuts in mid-transmission: " << reached.cutsInMidTransmission
            << "\nroots handed to another writer: " << reached.writerSwaps << "\n";
}

void print(CrossingReached const& reached, bool peerForms) {
  std::cout << "crossing storm\nwrites by the replica: " << reached.writes
            << "\n  by reactors: " << reached.byReactors
            << "\n  to the root: " << reached.atDepth[0] << "\n  to members: " << reached.atDepth[1]
            << "\n  to members' members: " << reached.atDepth[2]
            << "\n  to collections of values: " << reached.toValues
            << "\n  in a window: " << reached.insideWindows
            << "\n  during a sweep: " << reached.duringSweeps << "\n  refused: " << reached.refused
            << "\n  overruled as crossings: " << reached.crossed
            << "\n  lost in a cut: " << reached.lostInCuts
            << "\ntransmissions on a new connection: " << reached.newConnections
            << "\n  in a mode: " << reached.modes
            << "\n  by markers by hand: " << reached.markersByHand
            << "\n  with members sent whole: " << reached.wholeResends
            << "\nchunks of the root's strings in a window: " << reached.stringsInWindows
            << "\nreactors that raised: " << reached.raises
            << "\nmembers that a reactor made anew as a frame made them: " << reached.remadeAsMade
            << "\nconnections on which the replica may not write: " << reached.readOnlyConnections
            << "\ncuts in a window: " << reached.cutsInWindows
            << "\nclosings that the connection had not opened: " << reached.strayClosings << "\n";
  if (!peerForms) {
    return;
  }
  std::cout << "members made anew as one announcement: " << reached.remadeAsOne
            << "\nannouncements again: " << reached.announcedAgain
            << "\nmembers under identifiers of the replica's range: " << reached.underReplicasRange
            << "\ntransmissions given up: " << reached.aborts
            << "\nwrites that the writer overwrote later: " << reached.overwrittenByWriter
            << "\nrefused writes of members that the writer named afterwards: "
            << reached.refusedThenNamed
            << "\ndifferences where the replica's opening crossed a member that the writer made: "
            << reached.crossedWritersMakes
            << "\nmembers announced at both ends at once under a name of the replica's range: "
            << reached.namesOfTheReplicasRangeLost << "\n";
}

int simulate(Seed first, Seed count, Storms storms) {
  void* const shared =
      mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    fail("cannot share memory with a child process");
  }
  Progress& progress = *new (shared) Progress{first, storms, {}, {}};

  char const* const only[] = {"", " release replication", " release crossing", " release peer"};
  Seed failures = 0;
  for (; !runSeedsInChild(progress, first + count); ++progress.seed, ++failures) {
    std::cerr << "seed " << progress.seed << " FAILED; to repeat it: scripts/simulate "
              << progress.seed << " 1" << only[static_cast<int>(storms)] << "\n\n";
  }
  if (storms == Storms::both || storms == Storms::replication) {
    print(progress.reached);
  }
  if (storms != Storms::replication) {
    print(progress.crossing, storms == Storms::peer);
  }
  std::cout << count - failures << " of " << count << " seeds passed\n";
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

std::optional<Seed> parse(std::string_view text) {
  Seed number = 0;
  auto const [end, error] = std::from_chars(text.begin(), text.end(), number);
  return error == std::errc() && end == text.end() ? std::optional(number) : std::nullopt;
}

}  // namespace
}  // namespace Simulation

int main(int argc, char** argv) {
  Kiv::NboAttrLog::checksInvariants = true;  // every relation between the records, at every frame
  using Simulation::Storms;
  auto const first = Simulation::parse(argc == 3 || argc == 4 ? argv[1] : "");
  auto const count = Simulation::parse(argc == 3 || argc == 4 ? argv[2] : "");
  std::string_view const storm = argc == 4 ? argv[3] : "";
  Storms const storms = storm == "replication" ? Storms::replication
                        : storm == "crossing"  ? Storms::crossing
                        : storm == "peer"      ? Storms::peer
                                               : Storms::both;
  if (!first || !count || (argc == 4 && storms == Storms::both)) {
    std::cerr << "usage: simulation FIRST COUNT [replication | crossing | peer]\n";
    return 2;
  }
  return Simulation::simulate(*first, *count, storms);
}
