// usage: simulation FIRST COUNT
//
// Runs COUNT seeds from FIRST on; network.h says what a run is. A seed runs the same way on every
// target. The runs take place in a child process, so that the seed is reported however one ends.
// Under gdb, `set follow-fork-mode child`.

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>

#include "tests/simulation/network.h"
#include "tests/support/heap.h"

namespace Simulation {
namespace {

using Seed = std::uint64_t;

constexpr unsigned secondsUntilHung = 120;

/// Shared with the child.
struct Progress {
  Seed seed;
  Reached reached;
};

bool leavesMemoryBehind(Seed seed, Reached& reached) {
  std::size_t const before = Support::liveBlocks();
  Network(seed, reached).run();
  return Support::liveBlocks() != before;
}

[[noreturn]] void runSeeds(Progress& progress, Seed end) {
  for (; progress.seed != end; ++progress.seed) {
    alarm(secondsUntilHung);
    // What the library sets up on first use is no leak: only a leak happens a second time.
    Reached again;
    if (leavesMemoryBehind(progress.seed, progress.reached) &&
        leavesMemoryBehind(progress.seed, again)) {
      fail("memory is left after everything was released");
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
  std::cout << "changes: " << reached.changes
            << "\n  that met a flow-out: " << reached.changesDuringFlowOut
            << "\n  to a half-sent string: " << reached.changesToParkedString
            << "\n  to a half-sent collection: " << reached.changesToParkedCollection
            << "\ncuts in mid-transmission: " << reached.cutsInMidTransmission
            << "\nroots handed to another writer: " << reached.writerSwaps << "\n";
}

int simulate(Seed first, Seed count) {
  void* const shared =
      mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    fail("cannot share memory with a child process");
  }
  Progress& progress = *new (shared) Progress{first, {}};

  Seed failures = 0;
  for (; !runSeedsInChild(progress, first + count); ++progress.seed, ++failures) {
    std::cerr << "seed " << progress.seed << " FAILED; to repeat it: scripts/simulate "
              << progress.seed << " 1\n\n";
  }
  print(progress.reached);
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
  auto const first = Simulation::parse(argc == 3 ? argv[1] : "");
  auto const count = Simulation::parse(argc == 3 ? argv[2] : "");
  if (!first || !count) {
    std::cerr << "usage: simulation FIRST COUNT\n";
    return 2;
  }
  return Simulation::simulate(*first, *count);
}
