// A log learns of every allocation that fails as an entity on it dies with more or fewer reactors
// than a dispatch holds in place, where the log needs what the allocation was for. Its adapter
// hears the last release, and leaves the log there; the removals that the death announces after
// it concern no log, and a shortage among them leaves the log as it was.

#include <gmock/gmock.h>

#include "tests/attrlog/sender.h"
#include "tests/support/heap.h"

namespace {

using Kiv::Ptr;
using Support::Lines;
using Support::Sender;
using Support::Shortage;

/// A reactor of a user's, which holds its entity weakly so as not to keep it alive.
template <class E>
struct Bystander : E::Notifiee {
  explicit Bystander(Ptr<E> const& entity) {
    this->isWeakReferenceIs(true);
    this->notifierIs(entity);
    this->isRegisteredNotifieeIs(true);
  }
};

/// An entity with three members, with an adapter on a log that holds it weakly, as no published
/// root is held, and with `reactors` reactors in all.
template <class E>
struct Dying {
  Dying(Ptr<E> made, std::size_t reactors) : entity(std::move(made)) {
    adapter = entity->kivNboAttrLogSaIs(Kiv::ReactorFlags::holdsWeakly, 1, sender.out(), nullptr);
    for (std::size_t i = 1; i < reactors; ++i) {
      bystanders.push_back(Kiv::make<Bystander<E>>(entity));
    }
  }

  /// Lets the entity die and gives what its log heard: the lines written, or why it closed.
  Lines drop(Shortage& shortage) {
    {
      Shortage::Scope const scope(shortage);
      entity = nullptr;
    }
    Lines heard = sender.drained();
    return sender.log().isOpen() ? heard
                                 : Lines{"closed: " + std::string(sender.log().lastError())};
  }

  Sender sender;
  Ptr<E> entity;
  Ptr<Kiv::StreamAdapter> adapter;
  std::vector<Ptr<Bystander<E>>> bystanders;
};

/// Lets an entity die for each allocation failing in turn, and gives each allocation whose failure
/// the log did not learn of, or learnt of when it had no need. The first, the snapshot of the last
/// release, is the log's; those of the removals come after the adapter has left.
template <class E>
Lines failEachAllocation(Ptr<E> (*make)(), std::size_t reactors, Shortage::Kind kind) {
  Shortage plenty(kind, ~std::size_t{0});
  Lines const heard = Dying<E>(make(), reactors).drop(plenty);
  EXPECT_EQ(heard, Lines{}) << "the adapter, which has no name on the log, writes nothing";
  Lines broken;
  std::size_t n = 0;
  for (bool struck = true; struck; ++n) {
    Dying<E> dying(make(), reactors);
    Shortage shortage(kind, n);
    Lines const outcome = dying.drop(shortage);
    struck = shortage.hasStruck();
    if (outcome != (struck && n == 0 ? Lines{"closed: out of memory"} : heard)) {
      broken.push_back("allocation " + std::to_string(n) + ": " + testing::PrintToString(outcome));
    }
  }
  constexpr std::size_t inPlace = Kiv::SnapshotIterator<Kiv::ReactorList>::inlineCapacity;
  if (n == 1 && reactors > inPlace) {
    broken.push_back("it took no memory");
  }
  if (n <= 2 && reactors > inPlace + 1) {
    broken.push_back("its removals, told without the adapter, took no memory");
  }
  return broken;
}

Ptr<Snmp::Config> config() {
  auto made = Snmp::configFactory("snmp");
  for (char const* const name : {"a", "b", "c"}) {
    made->viewIs(name);
  }
  return made;
}

Ptr<Snmp::NotificationConfig> notificationConfig() {
  auto made = Kiv::make<Snmp::NotificationConfig>("link", "Link state");
  for (char const* const name : {"linkUp", "linkDown", "flap"}) {
    made->notificationIs(name, "");
  }
  return made;
}

TEST(ADyingEntity, TellsItsLogsOfEachRemovalOrThatTheyMissedIt) {
  for (std::size_t const reactors : {8, 9, 10}) {
    for (auto const kind : {Shortage::Kind::once, Shortage::Kind::lasting}) {
      SCOPED_TRACE(
          std::to_string(reactors) + " reactors, " +
          (kind == Shortage::Kind::once ? "one allocation failing" : "a lasting shortage"));
      EXPECT_THAT(failEachAllocation(config, reactors, kind), testing::IsEmpty()) << "a Config";
      EXPECT_THAT(failEachAllocation(notificationConfig, reactors, kind), testing::IsEmpty())
          << "a NotificationConfig";
    }
  }
}

}  // namespace
