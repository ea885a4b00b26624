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

/// How often the crossing storm got into the situations that it is there for.
struct CrossingReached {
  unsigned long long writes = 0;
  unsigned long long byReactors = 0;
  unsigned long long atDepth[3] = {};  ///< to the root, to a member, to a member's member
  unsigned long long toValues = 0;     ///< to a collection of values, at any depth
  unsigned long long insideWindows = 0;
  unsigned long long duringSweeps = 0;
  unsigned long long refused = 0;
  unsigned long long refusedThenNamed = 0;  ///< members that the writer named after the refusal
  unsigned long long crossed = 0;  ///< overruled, as the crossings that the docs name may be
  unsigned long long lostInCuts = 0;
  unsigned long long newConnections = 0;
  unsigned long long modes = 0;
  unsigned long long markersByHand = 0;
  unsigned long long wholeResends = 0;
  unsigned long long stringsInWindows = 0;
  unsigned long long raises = 0;
  unsigned long long remadeAsMade = 0;  ///< members that a reactor made anew as a frame made them
  unsigned long long readOnlyConnections = 0;
  unsigned long long cutsInWindows = 0;
  unsigned long long strayClosings = 0;
  // What a peer may send though our runtime does not: the storm sends them with `peerForms`.
  unsigned long long remadeAsOne = 0;
  unsigned long long announcedAgain = 0;
  unsigned long long underReplicasRange = 0;
  unsigned long long aborts = 0;
  unsigned long long overwrittenByWriter = 0;
  unsigned long long crossedWritersMakes = 0;  ///< differences in members that the writer made
  /// Members that both ends announced at once, where the writer's name was of the replica's range
  unsigned long long namesOfTheReplicasRangeLost = 0;
};

/// Ends the process. An exception would not do: the dispatch swallows those that a reactor raises.
[[noreturn]] inline void fail(std::string const& what) {
  std::fwrite(what.data(), 1, what.size(), stderr);  // all of it, though a value may hold a NUL
  std::fputc('\n', stderr);
  std::_Exit(EXIT_FAILURE);
}

}  // namespace Simulation
