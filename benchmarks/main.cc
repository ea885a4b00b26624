// usage: orvane_bench [--check] [Google Benchmark's options]

#include <string_view>

#include "benchmarks/table.h"

namespace Bench {
namespace {

using enum Unit;

// An upper bound relative to the baseline, for figures where less is better. With 0.8, as for
// `map/find`, 40 ns against the standard map's 50 ns would just do.
constexpr Target atMost(double ratio) { return {Target::Kind::ratioAtMost, ratio}; }
// A lower bound, for rates, where more is better. `stream/rate` passes 1.0 / 25: if the bare
// socket moves 50,000,000 records a second, the model has to reach 2,000,000.
constexpr Target atLeast(double ratio) { return {Target::Kind::ratioAtLeast, ratio}; }
// Bounds the figure itself, at 1,048,576 bytes, for the heap growth rows, which have no baseline
// to form a ratio with.
constexpr Target underOneMiB{Target::Kind::valueUnder, 1 << 20};
// For rows that are there to be read, such as the library sizes: their figures are reported
// without a bound.
constexpr Target noTarget;

// clang-format off
Row const rows[] = {
    {"set/1", "set a changed counter, 1 reactor",
     "compare, store and a bare virtual-call loop",
     nanoseconds, atMost(7), 51, [] { return setCounter(1); }},
    {"set/4", "the same, 4 reactors",
     "the same with 4",
     nanoseconds, atMost(3.5), 51, [] { return setCounter(4); }},
    {"set/9", "the same, 9 reactors: the dispatch takes memory",
     "the same with 9",
     nanoseconds, noTarget, 51, [] { return setCounter(9); }},

    {"map/insert", "`communityIs`, 100,000 new names, warm heap",
     "`std::unordered_map` of `std::shared_ptr`",
     nanoseconds, atMost(0.8), 11, insertCommunities},
    {"map/find", "`community(name)`, hits in random order",
     "the same",
     nanoseconds, atMost(0.8), 11, findCommunities},
    {"map/walk", "walking them",
     "the same",
     nanoseconds, atMost(1), 11, walkCommunities},
    {"map/heap", "heap per community",
     "the same",
     bytes, atMost(0.7), 3, heapPerCommunity},

    {"generic/get", "generic get of a string by identifier",
     "the 1-observer virtual-call loop",
     nanoseconds, atMost(15), 51, genericGet},
    {"generic/set", "generic set of a wrapped string by identifier",
     "the same",
     nanoseconds, atMost(9), 51, genericSet},

    {"stream/rate", "counter changes applied in another process, none coalesced",
     "32-byte records through a socket pair, in 64 KiB writes",
     perSecond, atLeast(1.0 / 25), 11, changesPerSecond},
    {"stream/trip", "one change there and one back",
     "a raw ping-pong that waits the same way",
     nanoseconds, atMost(1.15), 51, roundTrip},

    {"sync/first", "first full sync of 100,000 communities to another process, per member",
     "building that model locally",
     nanoseconds, atMost(4), 11, firstSync},
    {"sync/scaling", "the same at 1,000,000",
     "the same at 10,000",
     nanoseconds, atMost(3), 3, syncScaling},
    {"sync/string", "a 64 MiB string attribute, per byte",
     "a 1 MiB one",
     nanoseconds, atMost(2), 3, stringScaling},
    {"sync/removal", "a removal sent after 20,000 held back by the peer's transmission",
     "one sent after none",
     nanoseconds, atMost(1.5), 3, sentRemoval},

    {"heap/stalled", "heap growth while the reader is stalled: 10,000,000 changes to 1,000 members",
     nullptr, bytes, underOneMiB, 3, heapGrowthWhileStalled},
    {"heap/churn/source", "heap growth after 1,000,000 create-and-delete cycles, source",
     nullptr, bytes, underOneMiB, 3, [] { return heapGrowthAfterChurn(Side::source); }},
    {"heap/churn/replica", "the same, replica",
     nullptr, bytes, underOneMiB, 3, [] { return heapGrowthAfterChurn(Side::replica); }},
    {"heap/member/source", "heap per replicated community, itself and its strings included, source",
     nullptr, bytes, noTarget, 3, [] { return heapPerReplicatedMember(Side::source); }},
    {"heap/member/replica", "the same, replica",
     nullptr, bytes, noTarget, 3, [] { return heapPerReplicatedMember(Side::replica); }},

    {"size/Orvane", "stripped size of `libOrvane.so.0`",
     nullptr, bytes, noTarget, 2, [] { return strippedSize("libOrvane"); }},
    {"size/kiv", "stripped size of `libkiv.so.0`",
     nullptr, bytes, noTarget, 2, [] { return strippedSize("libkiv"); }},
    {"size/Zub", "stripped size of `libZub.so.0`",
     nullptr, bytes, noTarget, 2, [] { return strippedSize("libZub"); }},
    {"size/Quorv", "stripped size of `libQuorv.so.0`",
     nullptr, bytes, noTarget, 2, [] { return strippedSize("libQuorv"); }},
    {"load", "loading all four and registering their types",
     nullptr, nanoseconds, noTarget, 51, loadTime},
};
// clang-format on

}  // namespace
}  // namespace Bench

int main(int argc, char** argv) {
  // Takes the library's own options out of `argv` and lowers `argc` to match, so it has to come
  // before the arguments are looked at here.
  benchmark::Initialize(&argc, argv);
  // Only a lone `--check` counts. With `--check --benchmark_filter=map` the filter is gone by now
  // and `argc` is 2, so that works as well.
  bool const checks = argc == 2 && argv[1] == std::string_view("--check");
  // The library does not know `--check` and would report it, hence the test of `checks` first.
  // Given `--check extra`, `argc` is 3, `checks` is false, and both words are reported before the
  // exit with 2.
  if (!checks && benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 2;
  }
  // The table is also the reporter of the run below, so it can be asked afterwards how the rows
  // came out.
  Bench::Table table(Bench::rows);
  // The call returns how many benchmarks matched the filter. A filter that matches nothing gives
  // 0, which must not pass for success.
  bool const ranAny = benchmark::RunSpecifiedBenchmarks(&table) != 0;
  // A failure gives 1 in every mode, but a missed target does so only under `--check`. An ordinary
  // run with a figure over its bound therefore still exits with 0.
  return !ranAny || table.hasFailure() || (checks && table.hasMiss()) ? 1 : 0;
}
