// Every change is told to every reactor that still has an owner, or it is not made.

#include <algorithm>
#include <array>
#include <memory>

#include "tests/model/recorder.h"
#include "tests/support/heap.h"

namespace Snmp::Testing {
namespace {

using namespace std::literals;
using Lines = std::vector<std::string>;

/// What a user of the library makes: an object that owns its reactor, which points back at it.
struct Owner {
  Kiv::Ptr<Recorder<Config>> reactor;
  std::string name = "owner";
};

/// A configuration with the reactors a, r and c, in that order or, if `rFirst`, with r first. An
/// `Owner` holds r, and r reads it whenever it is told.
struct Listeners {
  explicit Listeners(bool rFirst = false) {
    if (!rFirst) {
      a = watch(config, journal, "a: ");
    }
    owner->reactor = watch(config, journal, "r: ");
    owner->reactor->reaction = [of = owner.get(), this] { journal.add("r reads " + of->name); };
    if (rFirst) {
      a = watch(config, journal, "a: ");
    }
    c = watch(config, journal, "c: ");
  }

  Journal journal;
  Kiv::Ptr<Config> config = configFactory("snmp");
  std::unique_ptr<Owner> owner = std::make_unique<Owner>();
  Kiv::Ptr<Recorder<Config>> a;
  Kiv::Ptr<Recorder<Config>> c;
};

/// a drops r's owner while it is told of a change, and then changes the location, if `nests`.
Lines dropDuringAChange(bool nests) {
  Listeners world;
  world.a->reaction = [&] {
    if (world.owner) {
      world.owner = nullptr;
      if (nests) {
        world.config->locationIs("lab");
      }
    }
  };
  world.config->contactIs("noc");
  return world.journal.take();
}

/// r, listed first, lets go of its owner, if `drops`, and changes the location as it is told.
Lines changeFromTheFirstReactor(bool drops) {
  Listeners world(true);
  world.owner->reactor->reaction = [&] {
    if (world.config->location().empty()) {
      if (drops) {
        world.owner = nullptr;
      }
      world.config->locationIs("lab");
    }
  };
  world.config->contactIs("noc");
  return world.journal.take();
}

/// Announces alice with a key that the caller owns or, if `borrowed`, with her own. The first
/// reactor deletes her, and makes a user in her place.
Lines notifyAlice(bool borrowed) {
  Journal journal;
  auto const config = configFactory("snmp");
  UserSpec const alice("alice", v3);
  config->userIs(alice);
  auto const first = watch(config, journal, "first: ");
  auto const second = watch(config, journal, "second: ");
  first->reaction = [&] {
    if (config->userDel(alice)) {
      config->userIs(UserSpec("mallory", v3));
    }
  };
  if (borrowed) {
    config->userNotify(config->userMap()[alice]->fwkKey());
  } else {
    config->userNotify(UserSpec("alice", v3));
  }
  return journal.take();
}

/// A reactor that counts what it hears, and takes no memory as it does.
struct Tally : Config::Notifiee {
  void onContact() override { ++contact; }
  void onView(Kiv::Name name) override { ++views.at(name.charPtr()[0] - 'a'); }
  void onNotificationException(Kiv::AttributeId /*id*/) override { ++failures; }

  int contact = 0;
  std::array<int, 3> views{};
  int failures = 0;
};

/// Runs `operation` on a configuration with the views a, b and c and nine reactors, failing each
/// allocation in turn, and gives each way in which the outcome broke the rule: a change made that a
/// reactor did not hear, or one that it heard and that was not made.
Lines failEachAllocation(std::function<void(Config&)> const& operation) {
  Lines broken;
  std::size_t n = 0;
  for (bool struck = true; struck; ++n) {
    auto const config = configFactory("snmp");
    for (char const* const name : {"a", "b", "c"}) {
      config->viewIs(name);
    }
    std::vector<Kiv::Ptr<Tally>> tallies(9);
    for (auto& tally : tallies) {
      tally = Kiv::make<Tally>();
      tally->notifierIs(config);
      tally->isRegisteredNotifieeIs(true);
    }
    Support::Shortage shortage(Support::Shortage::Kind::once, n);
    try {
      Support::Shortage::Scope const scope(shortage);
      operation(*config);
    } catch (std::bad_alloc const&) {
      EXPECT_TRUE(shortage.hasStruck());
    }
    struck = shortage.hasStruck();
    for (auto const& tally : tallies) {
      bool fair = tally->failures == 0 && tally->contact == (config->contact() == "ops");
      for (char const* const name : {"a", "b", "c"}) {
        fair &= tally->views.at(name[0] - 'a') == (config->view(name) ? 0 : 1);
      }
      if (!fair) {
        broken.push_back("when allocation " + std::to_string(n) + " failed");
        break;
      }
    }
  }
  if (n == 1) {
    broken.push_back("it took no memory");
  }
  return broken;
}

/// The text behind the zero byte of a VRF name, or the whole name if it has none.
std::string tail(L3::VrfName const& vrf) {
  std::string_view const name = vrf.value().view();
  return std::string(name.substr(name.find('\0') == name.npos ? 0 : name.find('\0') + 1));
}

/// Files two entries in `map`, then walks it, deleting each entry where it stands.
template <class Map>
Lines walkAndDelete(Map const& map, auto const& deleteAt, auto const& nameOf) {
  Lines seen;
  for (auto it = map.begin(); it; ++it) {
    seen.push_back(nameOf(it));
    deleteAt(it);
  }
  std::ranges::sort(seen);
  seen.push_back(std::to_string(map.size()) + " left");
  return seen;
}

/// Two VRF names that share their hash and differ only behind a zero byte, or, unless `alike`, two
/// plain ones; walked and deleted through an iterator in `vrf` and as part of a sink's spec.
Lines walkVrfs(bool alike, bool inSpecs) {
  auto const config = configFactory("snmp");
  std::array<L3::VrfName, 2> const names = alike
                                               ? std::array<L3::VrfName, 2>{Kiv::String8("a\0"
                                                                                         "35416"sv),
                                                                            Kiv::String8("a\0"
                                                                                         "80387"sv)}
                                               : std::array<L3::VrfName, 2>{"blue", "red"};
  EXPECT_EQ(alike, names[0].hash() == names[1].hash());
  if (!inSpecs) {
    for (auto const& name : names) {
      config->vrfIs(name, true);
    }
    return walkAndDelete(
        config->vrfMap(), [&](auto& it) { config->vrfDel(it); },
        [](auto const& it) { return tail(it.key()); });
  }
  for (auto const& name : names) {
    config->notificationSinkIs({"trap.example.net", name, 162, "public"});
  }
  return walkAndDelete(
      config->notificationSinkMap(), [&](auto& it) { config->notificationSinkDel(it); },
      [](auto const& it) { return tail(it->vrf()); });
}

struct Case {
  char const* name;
  std::function<Lines()> run;
  Lines expected;
};

TEST(EveryChange, IsToldToEachReactorThatIsStillOwnedOrIsNotMade) {
  auto const toldOf = [](std::string const& reactor, char const* user) {
    return reactor + ": " + keyed("user", UserSpec(user, v3));
  };
  Lines const aliceThenMallory = {toldOf("first", "alice"),    toldOf("first", "alice"),
                                  toldOf("second", "alice"),   toldOf("first", "mallory"),
                                  toldOf("second", "mallory"), toldOf("second", "alice")};
  Case const cases[] = {
      {"a reactor dropped, and no change nested",
       [] { return dropDuringAChange(false); },
       {"a: contact", "c: contact"}},
      {"a reactor dropped before a nested change",
       [] { return dropDuringAChange(true); },
       {"a: contact", "a: location", "c: location", "c: contact"}},
      {"a change from the first reactor, kept",
       [] { return changeFromTheFirstReactor(false); },
       {"r: contact", "r: location", "a: location", "c: location", "a: contact", "c: contact"}},
      {"a change from the first reactor, dropped",
       [] { return changeFromTheFirstReactor(true); },
       {"r: contact", "a: location", "c: location", "a: contact", "c: contact"}},
      {"xNotify with a key of the caller's", [] { return notifyAlice(false); }, aliceThenMallory},
      {"xNotify with the member's own key", [] { return notifyAlice(true); }, aliceThenMallory},
      {"a setter short of memory",
       [] { return failEachAllocation([](Config& config) { config.contactIs("ops"); }); },
       {}},
      {"xDel short of memory",
       [] { return failEachAllocation([](Config& config) { config.viewDel("b"); }); },
       {}},
      {"xDelAll short of memory",
       [] { return failEachAllocation([](Config& config) { config.viewDelAll(); }); },
       {}},
      {"plain VRF names", [] { return walkVrfs(false, false); }, {"blue", "red", "0 left"}},
      {"VRF names that differ behind a zero",
       [] { return walkVrfs(true, false); },
       {"35416", "80387", "0 left"}},
      {"sinks on plain VRF names", [] { return walkVrfs(false, true); }, {"blue", "red", "0 left"}},
      {"sinks on VRF names that differ behind a zero",
       [] { return walkVrfs(true, true); },
       {"35416", "80387", "0 left"}},
  };
  for (Case const& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_THAT(each.run(), testing::ElementsAreArray(each.expected));
  }
}

}  // namespace
}  // namespace Snmp::Testing
