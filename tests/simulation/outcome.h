#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Simulation {

/// How often the runs got into the situations that they are there for.
struct Reached {
  unsigned long long changes = 0;
  unsigned long long changesDuringFlowOut = 0;
  unsigned long long changesToParkedString = 0;
  unsigned long long changesToParkedCollection = 0;
  unsigned long long cutsInMidTransmission = 0;
  unsigned long long writerSwaps = 0;
};

/// Ends the process. An exception would not do: the dispatch swallows those that a reactor raises.
[[noreturn]] inline void fail(std::string const& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::_Exit(EXIT_FAILURE);
}

}  // namespace Simulation
