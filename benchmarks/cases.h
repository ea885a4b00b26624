// The cases. A call is one repetition, in a process of its own, and measures the case and its
// baseline back to back, so that whatever else the machine is doing hits both. It raises if the
// work did not come out right.

#pragma once

#include <string>

namespace Bench {

/// Times are in nanoseconds for each item, sizes in bytes, rates in items a second.
struct Sample {
  double value = 0;
  double baseline = 0;
};

// change.cc: one attribute of one entity, against a hand-written observer list.

Sample setCounter(int reactors);
Sample genericGet();
Sample genericSet();

// collection.cc: 100,000 communities, against `std::unordered_map`.

Sample insertCommunities();
Sample findCommunities();
Sample walkCommunities();
Sample heapPerCommunity();

// stream.cc: changes on their way to another process, against the bare socket.

Sample changesPerSecond();
Sample roundTrip();

// sync.cc: a configuration and its replica in another process.

enum class Side { source, replica };

Sample firstSync();
Sample syncScaling();
Sample stringScaling();
Sample sentRemoval();
Sample heapGrowthWhileStalled();
Sample heapGrowthAfterChurn(Side side);
Sample heapPerReplicatedMember(Side side);

// footprint.cc: the library files.

Sample strippedSize(std::string const& library);
Sample loadTime();

}  // namespace Bench
