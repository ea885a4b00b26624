// Local writes while the peer sends its whole state: two real connections, a relay between them,
// and the whole models of both ends compared at the end.

#include "tests/attrlog/relay.h"
#include "tests/support/link.h"
#include "tests/support/snapshot.h"

namespace {

using Kiv::AttributeId;
using Kiv::Connection;
using Kiv::Ptr;
using Support::Frame;
using Marker = Kiv::StreamAdapter::AttrTransactionType;
using SyncMode = Kiv::StreamAdapter::SyncMode;

constexpr AttributeId view = 270;
constexpr AttributeId community = 274;
constexpr AttributeId vrf = 279;
constexpr char const* collision = "a local change collided with a transmission from the peer";

enum class Framing { markers, mode };
enum class When { window, sweep };
enum class Kind { create, reset, del, write };

/// A change that this end makes, in a collection of entities or of values. `spared` is a stale
/// member of the collection that the sweep has not deleted yet.
struct Change {
  char const* what;
  AttributeId collection;
  Kind kind;
  void (*make)(Snmp::Config& config, Kiv::String8 const& spared);
  bool (*stands)(Snmp::Config const& config, Kiv::String8 const& spared);
};

bool hasVrf(Snmp::Config const& config, Kiv::String8 const& name) {
  return config.vrfMap()[L3::VrfName(name)] != nullptr;
}

// In each collection, a member that the writer names ("b", "c", "red") and two that it has
// deleted without the replica hearing of it ("a" and "a2", "old" and "old2", "blue" and "blue2").
Change const changes[] = {
    {"create view n", view, Kind::create, [](Snmp::Config& c, auto&) { c.viewIs("n"); },
     [](Snmp::Config const& c, auto&) { return c.view("n") != nullptr; }},
    {"make a stale view anew", view, Kind::reset,
     [](Snmp::Config& c, Kiv::String8 const& spared) {
       c.viewDel(spared);
       c.viewIs(spared);
     },
     [](Snmp::Config const& c, Kiv::String8 const& spared) { return c.view(spared) != nullptr; }},
    {"delete view b", view, Kind::del, [](Snmp::Config& c, auto&) { c.viewDel("b"); },
     [](Snmp::Config const& c, auto&) { return c.view("b") == nullptr; }},
    {"create community newc", community, Kind::create,
     [](Snmp::Config& c, auto&) { c.communityIs("newc"); },
     [](Snmp::Config const& c, auto&) { return c.community("newc") != nullptr; }},
    {"make a stale community anew", community, Kind::reset,
     [](Snmp::Config& c, Kiv::String8 const& spared) {
       c.communityDel(spared);
       c.communityIs(spared);
     },
     [](Snmp::Config const& c, Kiv::String8 const& spared) {
       return c.community(spared) != nullptr;
     }},
    {"write a stale community's view", community, Kind::write,
     [](Snmp::Config& c, Kiv::String8 const& spared) {
       if (auto const member = c.community(spared)) {
         member->viewIs("x");
       }
     },
     [](Snmp::Config const& c, Kiv::String8 const& spared) {
       auto const member = c.community(spared);
       return member && member->view() == "x";
     }},
    {"delete community c", community, Kind::del,
     [](Snmp::Config& c, auto&) { c.communityDel("c"); },
     [](Snmp::Config const& c, auto&) { return c.community("c") == nullptr; }},
    {"create vrf green", vrf, Kind::create, [](Snmp::Config& c, auto&) { c.vrfIs("green", true); },
     [](Snmp::Config const& c, auto&) { return c.vrf("green"); }},
    {"re-set a stale vrf", vrf, Kind::reset,
     [](Snmp::Config& c, Kiv::String8 const& spared) { c.vrfIs(spared, true); },
     [](Snmp::Config const& c, Kiv::String8 const& spared) { return c.vrf(spared); }},
    {"delete vrf red", vrf, Kind::del, [](Snmp::Config& c, auto&) { c.vrfDel("red"); },
     [](Snmp::Config const& c, auto&) { return !hasVrf(c, "red"); }},
};

/// The stale members of a collection.
std::array<Kiv::String8, 2> staleIn(AttributeId collection) {
  return collection == view        ? std::array<Kiv::String8, 2>{"a", "a2"}
         : collection == community ? std::array<Kiv::String8, 2>{"old", "old2"}
                                   : std::array<Kiv::String8, 2>{"blue", "blue2"};
}

/// Makes a change once, as the sweep deletes the first stale member of one collection.
struct Trigger : Snmp::Config::Notifiee {
  void onView(Kiv::Name name) override { check(view, name, !notifier()->view(name)); }
  void onCommunity(Kiv::Name name) override {
    check(community, name, !notifier()->community(name));
  }
  void onVrf(L3::VrfName name) override {
    check(vrf, name.value(), !hasVrf(*notifier(), name.value()));
  }

  void check(AttributeId collection, Kiv::String8 const& name, bool isGone) {
    auto const stale = staleIn(collection);
    if (collection != on || !isGone || !change || (name != stale[0] && name != stale[1])) {
      return;
    }
    spared =
        change->collection == on && name == stale[1] ? stale[0] : staleIn(change->collection)[1];
    std::exchange(change, nullptr)->make(*const_cast<Snmp::Config*>(notifier().ptr()), spared);
  }

  AttributeId on = 0;
  Change const* change = nullptr;
  Kiv::String8 spared;
};

bool isMarker(Frame const& frame, AttributeId collection) {
  return frame.header.code == Kiv::NboAttrLog::MsgHeader::transactionMarker &&
         frame.header.attributeId == collection;
}

/// A writer and its replica, which has missed the writer's deletions.
struct Ends : Support::Relay {
  Ends() {
    source->viewIs("b");
    source->communityIs("c");
    source->vrfIs("red", true);
    for (char const* name : {"a", "a2"}) {
      source->viewIs(name);
    }
    for (char const* name : {"old", "old2"}) {
      source->communityIs(name);
    }
    for (char const* name : {"blue", "blue2"}) {
      source->vrfIs(name, false);
    }
    writer->publish(source);
    settle();
    replicaRoot = replica->dir()->entity<Snmp::Config>("snmp");

    losesDeletions = true;
    source->viewDel("a");
    source->viewDel("a2");
    source->communityDel("old");
    source->communityDel("old2");
    source->vrfDel("blue");
    source->vrfDel("blue2");
    settle();
    losesDeletions = false;
  }

  Kiv::StreamAdapter& writersAdapter() const { return *source->kivNboAttrLogSa(writer->out()); }

  /// The writer writes a frame of a synchronisation mode.
  void modeIs(SyncMode mode) const {
    Kiv::NboAttrLog::writeMessage(writer->out(),
                                  {writersAdapter().entityId(), Kiv::FwkAttr::syncMode}, mode);
  }

  /// The writer names every member of a collection.
  void name(AttributeId collection) const {
    auto const each = [](auto const& map, auto notify) {
      for (auto const& member : map) {
        notify(member->fwkKey());
      }
    };
    if (collection == view) {
      each(source->viewMap(), [&](Kiv::Name const& key) { source->viewNotify(key); });
    } else if (collection == community) {
      each(source->communityMap(), [&](Kiv::Name const& key) { source->communityNotify(key); });
    } else {
      each(source->vrfMap(), [&](L3::VrfName const& key) { source->vrfNotify(key); });
    }
  }

  /// The writer sends its whole state, framed one way or the other. Once the opening of `window`,
  /// or the mode, has arrived, the replica runs `inWindow` before the rest of it arrives.
  void transmit(Framing framing, AttributeId window, std::function<void()> const& inWindow) {
    auto const part = [&](std::function<void()> const& compose, AttributeId opening,
                          bool isTheWindow) {
      holds = true;
      compose();
      settle();
      release([&](Frame const& frame) {
        return opening == Kiv::FwkAttr::syncMode ? frame.header.attributeId == opening
                                                 : isMarker(frame, opening);
      });
      settle();
      if (isTheWindow) {
        inWindow();
        settle();
      }
      holds = false;
      release();
      settle();
    };
    if (framing == Framing::mode) {
      part(
          [&] {
            modeIs(SyncMode::synchronizing);
            for (AttributeId const collection : {view, community, vrf}) {
              name(collection);
            }
            modeIs(SyncMode::synchronized);
          },
          Kiv::FwkAttr::syncMode, true);
      return;
    }
    // One collection after another, each composed once the last has arrived.
    for (AttributeId const collection : {view, community, vrf}) {
      part(
          [&] {
            writersAdapter().sendTransactionMarker(collection, Marker::open, 0);
            name(collection);
            writersAdapter().sendTransactionMarker(collection, Marker::close, 0);
          },
          collection, collection == window);
    }
  }

  Ptr<Snmp::Config> source = Snmp::configFactory("snmp");
  Ptr<Snmp::Config> replicaRoot;
};

struct Case {
  Framing framing;
  bool stalled;
  When when;
  Change const* change;
  AttributeId trigger;  ///< for a change during the sweep
};

std::string nameOf(Case const& c) {
  std::string name = c.framing == Framing::markers ? "markers, " : "mode, ";
  name += c.stalled ? "stalled, " : "";
  name += c.when == When::window ? "in the window: " : "sweeping ";
  if (c.when == When::sweep) {
    name += c.trigger == view ? "views: " : c.trigger == community ? "communities: " : "vrfs: ";
  }
  return name + c.change->what;
}

struct Expected {
  Kiv::U64 refusals = 0;
  bool equal = true;
};

/// Inside the window, a change to a key that the writer has not named collides, even one that was
/// not there as the transmission opened, and the transmission overrules it.
Expected expected(Case const& c) {
  if (c.when == When::sweep) {
    return {};
  }
  switch (c.change->kind) {
    case Kind::create: return {1, true};  // held back, and swept at the close
    case Kind::reset:  // of a member in doubt; an entity is deleted and made again, still in doubt
      return c.change->collection == vrf ? Expected{1, true} : Expected{2, true};
    case Kind::del:
    case Kind::write:  // of a member in doubt, which is then swept
      return {1, true};
  }
  return {};
}

void play(Case const& c) {
  SCOPED_TRACE(nameOf(c));
  Ends ends;
  ASSERT_TRUE(ends.replicaRoot);
  Snmp::Config& replica = *ends.replicaRoot;
  ASSERT_TRUE(replica.view("a2") && replica.community("old2") && hasVrf(replica, "blue2"));

  auto const trigger = Kiv::make<Trigger>();
  trigger->notifierIs(ends.replicaRoot);
  trigger->isRegisteredNotifieeIs(true);
  if (c.when == When::sweep) {
    trigger->on = c.trigger;
    trigger->change = c.change;
  }
  if (c.stalled) {
    ends.stalls = true;
    replica.contactIs(std::string(400'000, 'x'));
    ends.settle();
    ASSERT_TRUE(replica.kivNboAttrLogSa(ends.replica->out())->flowOut());
  }

  ends.transmit(c.framing, c.change->collection, [&] {
    if (c.when == When::window) {
      c.change->make(replica, staleIn(c.change->collection)[1]);
    }
  });
  ends.stalls = false;
  ends.settle();

  ASSERT_TRUE(ends.writer->isOpen()) << ends.writer->lastError();
  ASSERT_TRUE(ends.replica->isOpen()) << ends.replica->lastError();
  EXPECT_EQ(ends.writer->refusedMessages(), 0U) << ends.writer->lastError();
  Expected const expect = expected(c);
  EXPECT_EQ(ends.replica->refusedMessages(), expect.refusals) << ends.replica->lastError();
  if (expect.refusals != 0) {
    EXPECT_EQ(ends.replica->lastError(), collision);
  }
  std::string const difference = Support::difference(*ends.source, replica);
  EXPECT_EQ(difference.empty(), expect.equal) << difference;
  if (c.when == When::sweep) {
    EXPECT_FALSE(trigger->change) << "the sweep did not reach the stale member";
    // Between markers, a stalled end's change to a collection that comes later is still on its
    // way when the writer sends that one: the two writes cross, and the writer's stands. So does a
    // write to a member that the writer deleted unheard, until its collection is sent; and once
    // that has been swept, there is nothing left to write to.
    bool const betweenMarkers = c.framing == Framing::markers;
    bool const writes = c.change->kind == Kind::write;
    bool const crosses =
        (betweenMarkers && c.stalled && c.change->collection > c.trigger) ||
        (writes && (c.trigger > community || (betweenMarkers && c.trigger < community)));
    EXPECT_TRUE(crosses || c.change->stands(replica, trigger->spared)) << "it was undone";
  }
}

TEST(Crossing, AReplicaThatPassesTheRootOnSendsWhatItGetsAndWhatItChangesMeanwhile) {
  for (Framing const framing : {Framing::markers, Framing::mode}) {
    SCOPED_TRACE(framing == Framing::markers ? "markers" : "mode");
    Ends ends;
    Support::Link const onward(Connection::Access::shared());
    onward.near->publish(ends.replicaRoot);
    onward.drain();
    auto const third = onward.far->dir()->entity<Snmp::Config>("snmp");
    ASSERT_TRUE(third);

    ends.transmit(framing, vrf, [&] {
      ends.replicaRoot->vrfIs("blue2", true);  // in doubt here, and nowhere else
      ends.replicaRoot->vrfIs("green", true);  // so is a key that the writer has not named
      onward.drain();
    });
    onward.drain();
    EXPECT_EQ(onward.near->refusedMessages(), 0U) << onward.near->lastError();
    EXPECT_EQ(Support::difference(*ends.replicaRoot, *third), "");
    EXPECT_EQ(ends.replica->refusedMessages(), 2U);
  }
}

TEST(Crossing, WhatThisEndWritesDuringAFullTransmissionEitherCollidesOrIsKeptOnBothEnds) {
  for (Framing const framing : {Framing::markers, Framing::mode}) {
    for (bool const stalled : {false, true}) {
      for (Change const& change : changes) {
        play({framing, stalled, When::window, &change, 0});
        for (AttributeId const trigger : {view, community, vrf}) {
          play({framing, stalled, When::sweep, &change, trigger});
        }
      }
    }
  }
}

}  // namespace
