/*
 * Measures what it costs to change or read one attribute, through the typed interface and through
 * the generic one, and sets each figure beside a plain C++ observer loop. The cases hand
 * `timePerCall` a lambda, which it runs first untimed and then against the clock. Afterwards they
 * compare a count, a byte total or a final value with what `allCalls` calls must have left. The
 * warm-up counts in that check, because its calls do the same work.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "benchmarks/cases.h"
#include "benchmarks/harness.h"
#include "orvane/orvane.h"

namespace Bench {
namespace {

using Kiv::U64;
using Op = Kiv::GenericIf::AttributeOp;

constexpr U64 warmUpCalls = 100'000;
constexpr U64 timedCalls = 1'000'000;
constexpr U64 allCalls = warmUpCalls + timedCalls;

/// Calls `operation` with 1, 2, 3 and so on, and gives the time of one call.
template <class Operation>
double timePerCall(Operation operation) {
  auto const run = [&](U64 first, U64 last) {
    for (U64 call = first; call <= last; ++call) {
      operation(call);
    }
  };
  run(1, warmUpCalls);
  // The numbering carries on at 100,001, so `valueIs` never meets the value it already holds,
  // which would skip the observers. If the timed part takes 5,000,000 ns, the result is 5 ns a
  // call.
  return timeOf([&] { run(warmUpCalls + 1, allCalls); }) / timedCalls;
}

}  // namespace

/// Outside the unnamed namespace, or the compiler would know every override and call it directly.
struct BareObserver {
  virtual ~BareObserver() = default;
  [[gnu::noinline]] virtual void onValue() { ++calls; }
  U64 calls = 0;
};

namespace {

/// The least that an observable value can be. It survives nothing that an observer might do.
struct BareCounter {
  [[gnu::noinline]] void valueIs(U64 next) {
    if (next != value) {
      value = next;
      for (auto const& observer : observers) {
        observer->onValue();
      }
    }
  }

  U64 value = 0;
  std::vector<std::unique_ptr<BareObserver>> observers;
};

double bareSetTime(int observers) {
  BareCounter counter;
  for (int i = 0; i < observers; ++i) {
    counter.observers.push_back(std::make_unique<BareObserver>());
  }
  double const time = timePerCall([&](U64 call) { counter.valueIs(call); });
  // `back()` needs a list that is not empty, so `observers` must be at least 1.
  verify(counter.observers.back()->calls == allCalls, "an observer missed a change");
  return time;
}

struct Tally : Snmp::Counters::Notifiee {
  void onInPkts() override { ++calls; }
  U64 calls = 0;
};

}  // namespace

Sample setCounter(int reactors) {
  auto const counters = Snmp::countersFactory("counters");
  std::vector<Kiv::Ptr<Tally>> tallies;
  for (int i = 0; i < reactors; ++i) {
    // The reference is used only until the next `emplace_back`, which may move the elements.
    auto const& tally = tallies.emplace_back(Kiv::make<Tally>());
    tally->notifierIs(counters);
    tally->isRegisteredNotifieeIs(true);
  }
  double const time = timePerCall([&](U64 call) { counters->inPktsIs(call); });
  verify(tallies.back()->calls == allCalls, "a reactor missed a change");
  return {time, bareSetTime(reactors)};
}

Sample genericGet() {
  auto const config = Snmp::configFactory("snmp");
  config->contactIs("noc@example.net");
  auto const generic = Kiv::wrap(config);
  Op const get{generic->attributeId("contact"), Op::get};

  U64 bytes = 0;
  double const time = timePerCall([&](U64) {
    bytes += Kiv::unwrap<Kiv::String8>(*generic->attributeOp(get, nullptr, nullptr)).size();
  });
  // With a contact of 15 characters the sum must be 1,100,000 * 15 = 16,500,000. It also gives
  // every string that was fetched a use.
  verify(bytes == allCalls * config->contact().size(), "a get gave another string");
  return {time, bareSetTime(1)};
}

Sample genericSet() {
  auto const config = Snmp::configFactory("snmp");
  auto const generic = Kiv::wrap(config);
  Op const set{generic->attributeId("contact"), Op::set};
  std::array const values{Kiv::wrap("noc@example.net"), Kiv::wrap("ops@example.net")};

  double const time =
      timePerCall([&](U64 call) { generic->attributeOp(set, nullptr, values[call % 2]); });
  // The last call is number 1,100,000, an even one, so the first of the two strings must remain.
  verify(config->contact() == Kiv::unwrap<Kiv::String8>(*values[allCalls % 2]), "a set was lost");
  return {time, bareSetTime(1)};
}

}  // namespace Bench
