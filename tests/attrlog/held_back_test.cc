// Removals that the peer's full transmission holds back, at every depth: two real ends over a
// relay, the writer's markers and modes sent by hand, and the whole models and the counts of both
// ends compared once all is quiet.

#include "tests/attrlog/receiving.h"
#include "tests/attrlog/relay.h"
#include "tests/support/snapshot.h"

namespace Receiving {
namespace {

using SyncMode = Kiv::StreamAdapter::SyncMode;

constexpr AttributeId notification = 261;  // of a notification configuration

/// How the writer frames a transmission: not at all, between markers, or in a mode.
enum class Framing { none, markers, mode };

char const* nameOf(Framing framing) {
  return framing == Framing::none ? "none" : framing == Framing::markers ? "markers" : "mode";
}

/// The writer's configuration with the notification configurations "gone" and "b", in step with
/// the replica's, over a relay that may be opened again on the same directory.
struct Ends {
  explicit Ends(Access writerAccess = Access::shared()) : access(writerAccess) {
    source->notificationConfigIs("gone", "");
    source->notificationConfigIs("b", "");
    relay->writer->publish(source);
    relay->settle();
    replicaRoot = dir->entity<Snmp::Config>("snmp");
  }

  Kiv::StreamAdapter& adapterOf(Kiv::Entity const& entity) const {
    return *entity.kivNboAttrLogSa(relay->writer->out());
  }

  /// Opens or closes, at the writer, the transmission of `collection` of `entity`, or gives it up.
  void frame(Framing framing, Kiv::Entity const& entity, AttributeId collection, Marker type) {
    Kiv::StreamAdapter& its = adapterOf(entity);
    if (framing == Framing::markers) {
      its.sendTransactionMarker(collection, type, 0);
    } else if (framing == Framing::mode) {
      Kiv::NboAttrLog::writeMessage(
          relay->writer->out(), {its.entityId(), Kiv::FwkAttr::syncMode},
          type == Marker::open ? SyncMode::synchronizing : SyncMode::synchronized);
    }
  }

  /// The writer names what `notify` names, whole, as a full transmission does: the announcement
  /// now, and what the member holds from its flow-out.
  void nameWhole(Kiv::Entity const& entity, std::function<void()> const& notify) const {
    adapterOf(entity).syncModeIs(SyncMode::synchronizing);
    notify();
    adapterOf(entity).syncModeIs(SyncMode::unsynchronized);
  }

  /// All is quiet: the models are equal, nothing is held back or half received, and the replica
  /// has refused `refused` changes and met no frame for an entity that it does not have.
  void expectInStep(U64 refused) const {
    relay->settle();
    EXPECT_EQ(Support::difference(*source, *replicaRoot), "");
    for (Ptr<Kiv::Connection> const& end : {relay->writer, relay->replica}) {
      SCOPED_TRACE(end == relay->writer ? "the writer" : "the replica");
      EXPECT_TRUE(end->isOpen()) << end->lastError();
      EXPECT_EQ(end->refusedMessages(), end == relay->replica ? refused : 0U) << end->lastError();
      EXPECT_EQ(end->unknownEntities(), 0U);
      EXPECT_EQ(end->demuxer().heldBackRemovals(), 0U);
      EXPECT_FALSE(end->demuxer().hasFlowOut());
      EXPECT_FALSE(end->demuxer().isReceivingInParts());
    }
  }

  Access access;
  Ptr<Kiv::Dir> dir = Kiv::make<Kiv::Dir>();
  std::unique_ptr<Support::Relay> relay = std::make_unique<Support::Relay>(access, dir);
  Ptr<Snmp::Config> source = Snmp::configFactory("snmp");
  Ptr<Snmp::Config> replicaRoot;
};

// The writer's transmission of the configurations is open and has not named "gone". The replica
// removes s1 inside it: "gone" is in doubt, so the removal is held back. The writer then names
// "gone" whole, and its attributes, s1 among them, overrule what the replica wrote below it: s1 is
// back at the replica, under whichever end's identifier the writer knows it by.
//
// Two ways round that. The writer's transmission closes as its own flow-out closes it, before the
// attributes of "gone" follow, or after they have arrived. And before the replica removes s1, the
// writer sends a transmission of the notifications of "gone", naming s1: that one ends before
// "gone" is named, and the transmission of the configurations still holds the removal back.
TEST(HeldBack, AMemberThatItsOwnerIsNamedWholeWithPutsBackWhatWasRemovedBelowIt) {
  for (Framing const inner : {Framing::none, Framing::markers, Framing::mode}) {
    for (bool const closesFirst : {false, true}) {
      for (bool const byReplica : {false, true}) {
        SCOPED_TRACE(std::string("inner transmission: ") + nameOf(inner) +
                     (closesFirst ? ", closed before the owner's attributes" : "") +
                     (byReplica ? ", s1 made by the replica" : ", s1 made by the writer"));
        Ends ends;
        Support::Relay& relay = *ends.relay;
        (byReplica ? *ends.replicaRoot : *ends.source)
            .notificationConfig("gone")
            ->notificationIs("s1", "");
        relay.settle();
        auto const writers = ends.source->notificationConfig("gone");
        auto const replicas = ends.replicaRoot->notificationConfig("gone");

        ends.frame(Framing::markers, *ends.source, notificationConfig, Marker::open);
        ends.frame(inner, *writers, notification, Marker::open);
        if (inner != Framing::none) {
          ends.nameWhole(*writers, [&] { writers->notificationNotify("s1"); });
        }
        relay.settle();
        replicas->notificationDel("s1");
        EXPECT_EQ(relay.replica->refusedMessages(), 1U) << relay.replica->lastError();
        ends.frame(inner, *writers, notification, Marker::close);
        relay.settle();
        EXPECT_EQ(relay.replica->demuxer().heldBackRemovals(), 1U)
            << "the configurations' transmission holds the removal back still";

        ends.nameWhole(*ends.source, [&] {
          ends.source->notificationConfigNotify("gone");
          ends.source->notificationConfigNotify("b");
        });
        if (!closesFirst) {
          relay.settle();
        }
        ends.frame(Framing::markers, *ends.source, notificationConfig, Marker::close);
        relay.settle();
        EXPECT_TRUE(replicas->notification("s1")) << "not put back";
        ends.expectInStep(1);
        // What the writer writes to s1 from now on reaches the replica.
        writers->notification("s1")->enabledIs(Snmp::notifEnabled);
        ends.expectInStep(1);
      }
    }
  }
}

/// How the transmission that holds a removal of s1 inside "gone" back comes to its end, once the
/// writer has named "gone" whole.
enum class End {
  closes,                    ///< the closing marker
  givenUpThenClosed,         ///< the abort marker, and a close later on
  cutByTheConnection,        ///< the connection ends; the writer publishes again on a new one
  madeAnewMeanwhile,         ///< the replica makes s1 anew while the removal is held back
  onAReadOnlyEnd,            ///< the replica may not write at all
  aReactorOfTheSweepWrites,  ///< as the close deletes "stale", the replica removes s1 again
};

// Whichever way the transmission ends, s1 is back, nothing stays held back, and the models agree.
TEST(HeldBack, ARemovalHeldBackInsideAMemberEndsWithTheTransmissionHoweverItEnds) {
  for (Framing const framing : {Framing::markers, Framing::mode}) {
    for (End const end :
         {End::closes, End::givenUpThenClosed, End::cutByTheConnection, End::madeAnewMeanwhile,
          End::onAReadOnlyEnd, End::aReactorOfTheSweepWrites}) {
      if (framing == Framing::mode && end == End::givenUpThenClosed) {
        continue;  // a mode has no abort
      }
      SCOPED_TRACE(testing::Message() << nameOf(framing) << ", end " << static_cast<int>(end));
      Ends ends(end == End::onAReadOnlyEnd ? Access::source() : Access::shared());
      ends.source->notificationConfig("gone")->notificationIs("s1", "");
      ends.source->notificationConfigIs("stale", "");
      ends.relay->settle();
      if (end == End::aReactorOfTheSweepWrites) {  // the writer lets "stale" go unheard
        ends.relay->losesDeletions = true;
        ends.source->notificationConfigDel("stale");
        ends.relay->settle();
        ends.relay->losesDeletions = false;
      }
      auto const replicas = ends.replicaRoot->notificationConfig("gone");
      auto const reactor = Kiv::make<Witness>();
      reactor->then = [&] {
        if (end == End::aReactorOfTheSweepWrites &&
            !ends.replicaRoot->notificationConfig("stale")) {
          if (auto const s1 = replicas->notification("s1")) {
            replicas->notificationDel("s1");
          }
          reactor->then = [] {};
        }
      };
      reactor->notifierIs(ends.replicaRoot);
      reactor->isRegisteredNotifieeIs(true);

      ends.frame(framing, *ends.source, notificationConfig, Marker::open);
      ends.relay->settle();
      replicas->notificationDel("s1");
      U64 refused = 1;
      if (end == End::madeAnewMeanwhile) {
        replicas->notificationIs("s1", "the replica's")->enabledIs(Snmp::notifEnabled);
        refused += 2;
      }
      EXPECT_EQ(ends.relay->replica->refusedMessages(), refused)
          << ends.relay->replica->lastError();
      if (end == End::cutByTheConnection) {
        ends.relay->hangUp();
        ends.relay->settle();
        ends.relay = std::make_unique<Support::Relay>(ends.access, ends.dir);
        ends.relay->writer->publish(ends.source);
        refused = 0;
      } else {
        if (end == End::givenUpThenClosed) {
          ends.frame(framing, *ends.source, notificationConfig, Marker::abort);
          ends.relay->settle();
        }
        ends.nameWhole(*ends.source, [&] {
          std::vector<Kiv::Name> keys;
          for (auto const& each : ends.source->notificationConfigMap()) {
            keys.push_back(each->fwkKey());
          }
          for (Kiv::Name const& key : keys) {
            ends.source->notificationConfigNotify(key);
          }
        });
        ends.relay->settle();
        ends.frame(framing, *ends.source, notificationConfig, Marker::close);
      }
      ends.relay->settle();
      reactor->notifierIs(nullptr);
      if (end == End::aReactorOfTheSweepWrites) {
        // The reactor's removal, once the peer has named everything, is this end's own and goes.
        EXPECT_FALSE(ends.source->notificationConfig("gone")->notification("s1"));
      } else {
        EXPECT_TRUE(replicas->notification("s1")) << "not put back";
      }
      ends.expectInStep(refused);
    }
  }
}

// On an end that may not write, a reactor of the deletion that the writer's member made anew sets
// off puts a member of its own there: refused, it is not on the log. The writer's member stays the
// writer's under its identifier, and the writer's next naming of it replaces the reactor's. Before,
// the identifier was taken for one whose removal had gone, and the naming met nothing here.
TEST(HeldBack, WhatAReactorPutsInPlaceOfThePeersMemberOnAnEndThatMayNotWriteGivesWayToItsNaming) {
  Ends ends(Access::source());
  auto const reactor = Kiv::make<Witness>();
  bool reacts = true;
  reactor->then = [&] {
    if (reacts && !ends.replicaRoot->notificationConfig("gone")) {
      reacts = false;
      ends.replicaRoot->notificationConfigIs("gone", "the replica's");
    }
  };
  reactor->notifierIs(ends.replicaRoot);
  reactor->isRegisteredNotifieeIs(true);
  {
    // Made anew as one announcement, under a new identifier.
    Kiv::StreamAdapter& writers = ends.adapterOf(*ends.source);
    Kiv::ScopedFlag const merged(writers.kiv_bitSet(), Kiv::ReactorFlags::applyingReceived);
    ends.source->notificationConfigDel("gone");
  }
  ends.source->notificationConfigIs("gone", "the writer's");
  ends.relay->settle();
  EXPECT_EQ(ends.replicaRoot->notificationConfig("gone")->description(), "the replica's");
  reactor->notifierIs(nullptr);
  // What the writer sent of its member meanwhile met nothing here, and is counted so.
  U64 const unknown = ends.relay->replica->unknownEntities();
  ends.source->notificationConfigNotify("gone");
  ends.source->notificationConfig("gone")->stripIs("the writer's");
  ends.relay->settle();
  EXPECT_EQ(ends.replicaRoot->notificationConfig("gone")->description(), "the writer's");
  EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
  EXPECT_EQ(ends.relay->replica->unknownEntities(), unknown);
  EXPECT_EQ(ends.relay->replica->refusedMessages(), 1U) << ends.relay->replica->lastError();
  EXPECT_TRUE(ends.relay->replica->isOpen());
}

}  // namespace
}  // namespace Receiving
