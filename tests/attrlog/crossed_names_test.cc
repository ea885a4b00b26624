// Both ends write the same thing at once: two real connections, a relay that can hold the writer's
// frames back, and the whole models and the counts of both ends compared once all is quiet. What
// crossed may leave the ends apart, but never a member that one end can no longer reach, a string
// half received or a flow-out that never ends.

#include "tests/attrlog/receiving.h"
#include "tests/attrlog/relay.h"
#include "tests/support/snapshot.h"

#include <sstream>

namespace {

using Kiv::AttributeId;
using Kiv::Ptr;
using Support::Frame;
using Marker = Kiv::StreamAdapter::AttrTransactionType;

constexpr AttributeId view = 270;
constexpr AttributeId community = 274;
constexpr AttributeId notificationConfig = 276;
constexpr AttributeId notification = 261;  // of a notification configuration

struct Ends : Support::Relay {
  Ends() {
    source->communityIs("b");
    source->notificationConfigIs("b", "");
    writer->publish(source);
    settle();
    replicaRoot = replica->dir()->entity<Snmp::Config>("snmp");
  }

  /// Both ends are quiet and have nothing in part. The replica has met `unknown` frames for
  /// entities that it no longer had, and refused `refused`; the writer refused `writerRefused`.
  void expectSound(Kiv::U64 unknown = 0, Kiv::U64 refused = 0, Kiv::U64 writerRefused = 0) {
    settle();
    for (Ptr<Kiv::Connection> const& end : {writer, replica}) {
      EXPECT_TRUE(end->isOpen()) << end->lastError();
      EXPECT_EQ(end->refusedMessages(), end == replica ? refused : writerRefused)
          << end->lastError();
      EXPECT_EQ(end->unknownEntities(), end == replica ? unknown : 0U);
      EXPECT_FALSE(end->demuxer().hasFlowOut());
      EXPECT_FALSE(end->demuxer().hasIncompleteInput());
    }
  }

  /// A write at each end in turn, once the crossing is over, reaches the other: what the crossing
  /// left apart, if anything, stays as it was, and nothing else comes apart.
  void expectBothReach(std::function<void(Snmp::Config&, std::string const&)> const& write,
                       Kiv::U64 unknown = 0, Kiv::U64 refused = 0, Kiv::U64 writerRefused = 0) {
    settle();
    std::string const apart = Support::difference(*source, *replicaRoot);
    auto const expectNothingNewApart = [&] {
      std::istringstream lines(Support::difference(*source, *replicaRoot));
      for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(apart.find(line + "\n"), std::string::npos) << "newly apart: " << line;
      }
    };
    write(*source, "from the writer");
    settle();
    expectNothingNewApart();
    write(*replicaRoot, "from the replica");
    settle();
    expectNothingNewApart();
    expectSound(unknown, refused, writerRefused);
  }

  /// What the replica writes from now on waits for room behind a long string, which is not read.
  void stallReplica() {
    stalls = true;
    replicaRoot->contactIs(std::string(400'000, 'c'));
  }
  /// Settles, lets what the replica wrote go, and settles again.
  void settleAndUnstall() {
    settle();
    stalls = false;
    settle();
  }

  Ptr<Snmp::Config> source = Snmp::configFactory("snmp");
  Ptr<Snmp::Config> replicaRoot;
};

/// A member `name` of one collection: made, deleted, named again by the writer, and one of its
/// strings written.
struct Member {
  char const* what;
  AttributeId collection;
  void (*make)(Snmp::Config& config, char const* name);
  void (*del)(Snmp::Config& config, char const* name);
  void (*name)(Snmp::Config& config, char const* name);
  void (*write)(Snmp::Config& config, char const* name, std::string const& value);
};

Member const members[] = {
    {"view", 270, [](Snmp::Config& c, char const* name) { c.viewIs(name); },
     [](Snmp::Config& c, char const* name) { c.viewDel(name); },
     [](Snmp::Config& c, char const* name) { c.viewNotify(name); },
     [](Snmp::Config& c, char const* name, std::string const& value) {
       c.view(name)->subtreeIs({value, Snmp::included});
     }},
    {"community", community, [](Snmp::Config& c, char const* name) { c.communityIs(name); },
     [](Snmp::Config& c, char const* name) { c.communityDel(name); },
     [](Snmp::Config& c, char const* name) { c.communityNotify(name); },
     [](Snmp::Config& c, char const* name, std::string const& value) {
       c.community(name)->aclIs(value);
     }},
    {"notification configuration", notificationConfig,
     [](Snmp::Config& c, char const* name) { c.notificationConfigIs(name, ""); },
     [](Snmp::Config& c, char const* name) { c.notificationConfigDel(name); },
     [](Snmp::Config& c, char const* name) { c.notificationConfigNotify(name); },
     [](Snmp::Config& c, char const* name, std::string const& value) {
       c.notificationConfig(name)->stripIs(value);
     }},
};

// Each end announces the member under an identifier of its own before it has heard of the
// other's. Before, each took the other's and forgot its own: every later frame for the member
// then went to an entity that the other end did not know.
TEST(CrossedNames, AMemberThatBothEndsMakeAtOnceStaysWithinReachOfBoth) {
  for (Member const& member : members) {
    for (bool const longStrings : {false, true}) {
      SCOPED_TRACE(std::string(member.what) + (longStrings ? ", long strings" : ""));
      Ends ends;
      ends.holds = true;
      member.make(*ends.source, "n");
      member.make(*ends.replicaRoot, "n");
      if (longStrings) {  // each on its way as the other end's announcement arrives
        for (char const tag : {'1', '2', '3', '4', '5', '6', '7', '8', '9'}) {
          member.write(*ends.source, "n", std::string(40'000, 'w') + tag);
          member.write(*ends.replicaRoot, "n", std::string(40'000, 'r') + tag);
        }
      }
      ends.settle();
      ends.holds = false;
      ends.release();
      ends.settle();
      ends.expectBothReach([&](Snmp::Config& config, std::string const& value) {
        member.write(config, "n", value);
      });
    }
  }
}

// Before, a flow-out step waited for the peer's string of the same attribute to end, and so did
// the peer's: two ends that sent one string at once waited for each other for good.
TEST(CrossedNames, AStringIsSentWholeWhileThePeerSendsTheSame) {
  using namespace Receiving;
  Receiver at;
  at.peer.receive();
  std::string const ours(400'000, 'o');
  at.config->contactIs(ours);
  at.send({chunk(root, contact, 4, 0, "th")});  // the peer's, half sent
  U32 sent = 0;
  for (Frame const& frame : at.peer.receive()) {
    if (frame.header.attributeId == contact && frame.payload.size() >= 8) {
      sent = Kiv::NboAttrLog::loadNumber<U32>(frame.payload.data() + 4) +
             static_cast<U32>(frame.payload.size() - 8);
    }
  }
  EXPECT_EQ(sent, ours.size());
  EXPECT_FALSE(at.connection.demuxer().hasFlowOut());
  at.send({chunk(root, contact, 4, 2, "em")});
  EXPECT_EQ(at.config->contact(), "them");  // each end keeps the other's
  EXPECT_EQ(at.connection.refusedMessages(), 0U) << at.connection.lastError();
}

// Changes that wait for a flow-out merge into the state that it finds. Before, a member removed and
// made anew under its key while they waited reached the peer as an announcement alone, and the peer
// took the new member for the one that it knew, whose identifier it had forgotten.
TEST(CrossedNames, AMemberMadeAnewWhileItsRemovalWaitsIsSentAfterIt) {
  using namespace Receiving;
  Receiver at;
  at.config->communityIs("c");
  at.peer.receive();
  at.config->contactIs(std::string(400'000, 'o'));  // what follows waits for the flow-out
  at.config->communityDel("c");
  at.config->communityIs("c");
  std::vector<AttributeId> order;
  for (Frame const& frame : at.peer.receive()) {
    if (std::abs(frame.header.attributeId) == community) {
      order.push_back(frame.header.attributeId);
    }
  }
  EXPECT_THAT(order, testing::ElementsAre(-community, community));
}

// The writer's transmission refuses the replica's removal of a member that it has named, so the
// writer keeps its member. Before, a member that the replica made anew there after the close
// reached the writer as an announcement alone: the writer took it for the one that it kept, and
// what it wrote to it went to an identifier that the replica had forgotten.
TEST(CrossedNames, AMemberMadeAnewAfterARefusedRemovalReplacesThePeersWhole) {
  for (Member const& member : members) {
    SCOPED_TRACE(member.what);
    Ends ends;
    member.make(*ends.source, "n");
    member.write(*ends.source, "n", "old");
    ends.settle();
    auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
    writers.sendTransactionMarker(member.collection, Marker::open, 0);
    member.name(*ends.source, "b");
    ends.settle();
    member.del(*ends.replicaRoot, "n");  // before the writer has named it
    ends.settle();
    EXPECT_EQ(ends.replica->refusedMessages(), 1U);
    writers.sendTransactionMarker(member.collection, Marker::close, 0);
    ends.settle();
    member.make(*ends.replicaRoot, "n");
    ends.settle();
    EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
    member.write(*ends.source, "n", "from the writer");
    ends.settle();
    member.write(*ends.replicaRoot, "n", "from the replica");
    ends.settle();
    EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
    EXPECT_EQ(ends.replica->refusedMessages(), 1U);
    EXPECT_EQ(ends.writer->refusedMessages(), 0U) << ends.writer->lastError();
    EXPECT_EQ(ends.writer->unknownEntities() + ends.replica->unknownEntities(), 0U);
  }
}

// The writer makes a member anew with another description. The replica, which missed the removal,
// replaces its own with the writer's, and a reactor there answers the deletion by making the member
// again. Its member stays, and takes the place of the writer's there too; one like the writer's is
// the one that both announced. Before, the writer's member failed on the reactor's, and where the
// replica owed the writer a removal, the reactor's member went to the writer under an identifier
// that the removal had ended.
TEST(CrossedNames, AMemberThatAReactorPutsBackDuringAReplacementIsThisEndsOwn) {
  for (char const* const description : {"the reactor's", "the writer's"}) {
    for (bool const owesRemoval : {false, true}) {
      SCOPED_TRACE(std::string(description) + (owesRemoval ? ", a removal owed" : ""));
      Ends ends;
      ends.source->notificationConfigIs("n", "before");
      ends.settle();
      if (owesRemoval) {  // the writer refuses the replica's removal and its new member
        auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
        writers.sendTransactionMarker(notificationConfig, Marker::open, 0);
        ends.source->notificationConfigNotify("b");
        ends.settle();
        ends.replicaRoot->notificationConfigDel("n");  // before the writer has named it
        ends.replicaRoot->notificationConfigIs("n", "before");
        ends.source->notificationConfigNotify("n");
        writers.sendTransactionMarker(notificationConfig, Marker::close, 0);
        ends.settle();
      }
      ends.losesDeletions = true;
      ends.source->notificationConfigDel("n");
      ends.source->notificationConfigIs("n", "the writer's");
      auto const reactor = Receiving::PutsBack::on(ends.replicaRoot, description);
      ends.settle();
      ends.losesDeletions = false;
      EXPECT_EQ(ends.replicaRoot->notificationConfig("n")->description(), description);
      EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
      for (Snmp::Config* const config : {ends.source.ptr(), ends.replicaRoot.ptr()}) {
        config->notificationConfig("n")->stripIs(config == ends.source ? "writer" : "replica");
        ends.settle();
        EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
      }
      for (Ptr<Kiv::Connection> const& end : {ends.writer, ends.replica}) {
        EXPECT_TRUE(end->isOpen()) << end->lastError();
        EXPECT_EQ(end->refusedMessages(), end == ends.replica && owesRemoval ? 2U : 0U)
            << end->lastError();
        EXPECT_FALSE(end->demuxer().hasFlowOut());
        EXPECT_FALSE(end->demuxer().hasIncompleteInput());
      }
    }
  }
}

// The same, but the reactor makes the member again and deletes it at once: the key is the
// replica's, and it stays empty at both ends, as the replica's removal reaches the writer. Before,
// the replica told the writer of the removal and then made the writer's member all the same.
TEST(CrossedNames, AMemberThatAReactorPutsBackAndDeletesDuringAReplacementStaysGone) {
  struct PutsBackAndDeletes : Snmp::Config::Notifiee {
    void onNotificationConfig(Kiv::Name name) override {
      auto& config = const_cast<Snmp::Config&>(*notifier());
      if (!config.notificationConfig(name) && !done) {
        done = true;
        config.notificationConfigIs(name, "the reactor's");
        config.notificationConfigDel(name);
      }
    }
    bool done = false;
  };
  Ends ends;
  ends.source->notificationConfigIs("n", "before");
  ends.settle();
  ends.losesDeletions = true;
  ends.source->notificationConfigDel("n");
  ends.source->notificationConfigIs("n", "the writer's");
  auto const reactor = Kiv::make<PutsBackAndDeletes>();
  reactor->notifierIs(ends.replicaRoot);
  reactor->isRegisteredNotifieeIs(true);
  ends.settle();
  ends.losesDeletions = false;
  EXPECT_TRUE(reactor->done) << "the replica's member was not replaced";
  EXPECT_FALSE(ends.replicaRoot->notificationConfig("n"));
  EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
  // What followed the writer's announcement under its member's identifier meets nothing here.
  constexpr Kiv::U64 framesOfTheWritersMember = 6;
  ends.expectBothReach(
      [](Snmp::Config& config, std::string const& value) {
        config.notificationConfigIs("n", "")->stripIs(value);
      },
      framesOfTheWritersMember);
  EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
}

// The same for a notification inside a configuration, while the writer's transmission of the
// configurations is open: the reactor's member and its removal are both held back, so the key is
// left to the writer's notification, which the replica makes. Before, the replica took the key for
// its own, made nothing, and the writer's writes to the notification met nothing.
TEST(CrossedNames, WhatAReactorOfAReplacementHoldsBackLeavesTheKeyToThePeer) {
  struct PutsBackAndDeletes : Snmp::NotificationConfig::Notifiee {
    void onNotification(Kiv::Name name) override {
      auto& config = const_cast<Snmp::NotificationConfig&>(*notifier());
      if (!config.notification(name) && !done) {
        done = true;
        config.notificationIs(name, "the reactor's");
        config.notificationDel(name);
      }
    }
    void onNotification() override {}
    bool done = false;
  };
  Ends ends;
  ends.source->notificationConfigIs("n", "")->notificationIs("s", "before");
  ends.settle();
  auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
  auto const reactor = Kiv::make<PutsBackAndDeletes>();
  reactor->notifierIs(ends.replicaRoot->notificationConfig("n"));
  reactor->isRegisteredNotifieeIs(true);
  writers.sendTransactionMarker(notificationConfig, Marker::open, 0);
  ends.losesDeletions = true;
  ends.source->notificationConfig("n")->notificationDel("s");
  ends.source->notificationConfig("n")->notificationIs("s", "the writer's");
  ends.settle();
  ends.losesDeletions = false;
  ends.source->notificationConfigNotify("b");
  ends.source->notificationConfigNotify("n");
  writers.sendTransactionMarker(notificationConfig, Marker::close, 0);
  ends.settle();
  ASSERT_TRUE(reactor->done) << "the replica's notification was not replaced";
  EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
  ends.source->notificationConfig("n")->notification("s")->enabledIs(Snmp::notifEnabled);
  ends.settle();
  EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "") << "the writer's write";
  EXPECT_TRUE(ends.replica->isOpen()) << ends.replica->lastError();
}

/// What a reactor of the replica does as a replacement deletes its member: it raises, having put
/// one of its own back or not, and raises again as the peer's member is made, or not.
struct RaisesAtTheReplacement {
  enum Answer { raises, raisesTwice, putsBackAndRaises };

  void react(bool present, auto putBack) {
    if (present) {
      if (answer == raisesTwice && done) {
        answer = raises;
        Kiv::throwRangeException("no");
      }
    } else if (!std::exchange(done, true)) {
      if (answer == putsBackAndRaises) {
        putBack();
      }
      Kiv::throwRangeException("no");
    }
  }

  Answer answer = raises;
  bool done = false;
};

// The writer makes its member anew in one announcement, which replaces the replica's, and a
// reactor of the deletion there raises: the replacement ends all the same, the frame is refused
// and the ends are in step, with the writer's member or the one that the reactor put back.
// Before, the raise left the key empty at the replica, and the writer's member out of its reach.
TEST(CrossedNames, AReplacementEndsWhateverAReactorOfItsDeletionRaises) {
  struct Configurations : Snmp::Config::Notifiee, RaisesAtTheReplacement {
    void onNotificationConfig(Kiv::Name name) override {
      auto& config = const_cast<Snmp::Config&>(*notifier());
      if (name == Kiv::Name("n")) {
        react(config.notificationConfig(name) != nullptr,
              [&] { config.notificationConfigIs(name, "the reactor's"); });
      }
    }
    void onNotificationException(AttributeId) override { throw; }
  };
  struct Notifications : Snmp::NotificationConfig::Notifiee, RaisesAtTheReplacement {
    void onNotification(Kiv::Name name) override {
      auto& config = const_cast<Snmp::NotificationConfig&>(*notifier());
      react(config.notification(name) != nullptr,
            [&] { config.notificationIs(name, "the reactor's"); });
    }
    void onNotification() override {}
    void onNotificationException(AttributeId) override { throw; }
  };
  using Answer = RaisesAtTheReplacement::Answer;
  for (Answer const answer : {Answer::raises, Answer::raisesTwice, Answer::putsBackAndRaises}) {
    // A configuration, alone or under the writer's markers, or a notification inside one under
    // the markers of the configurations, where what the reactor puts back is held back.
    for (int const framing : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "answer " << answer << ", framing " << framing);
      Ends ends;
      ends.source->notificationConfigIs("n", "before")->notificationIs("s", "before");
      ends.settle();
      auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
      auto const configurations = Kiv::make<Configurations>();
      auto const notifications = Kiv::make<Notifications>();
      RaisesAtTheReplacement& reactor =
          framing == 2 ? static_cast<RaisesAtTheReplacement&>(*notifications) : *configurations;
      reactor.answer = answer;
      if (framing == 2) {
        notifications->notifierIs(ends.replicaRoot->notificationConfig("n"));
        notifications->isRegisteredNotifieeIs(true);
      } else {
        configurations->notifierIs(ends.replicaRoot);
        configurations->isRegisteredNotifieeIs(true);
      }
      if (framing != 0) {
        writers.sendTransactionMarker(notificationConfig, Marker::open, 0);
      }
      ends.losesDeletions = true;
      if (framing == 2) {
        ends.source->notificationConfig("n")->notificationDel("s");
        ends.source->notificationConfig("n")->notificationIs("s", "the writer's");
      } else {
        ends.source->notificationConfigDel("n");
        ends.source->notificationConfigIs("n", "the writer's");
      }
      ends.settle();
      ends.losesDeletions = false;
      if (framing != 0) {
        ends.source->notificationConfigNotify("b");
        ends.source->notificationConfigNotify("n");
        writers.sendTransactionMarker(notificationConfig, Marker::close, 0);
      }
      ends.settle();
      configurations->notifierIs(nullptr);
      notifications->notifierIs(nullptr);
      ASSERT_TRUE(reactor.done) << "nothing was replaced";
      auto const replicas = ends.replicaRoot->notificationConfig("n");
      if (!replicas) {
        ADD_FAILURE() << "the replica has no configuration";
        continue;
      }
      bool const putsBack = answer == Answer::putsBackAndRaises;
      auto const kept = framing == 2 ? replicas->notification("s") : nullptr;
      EXPECT_EQ(std::string(framing != 2 ? replicas->description().view()
                            : kept       ? kept->description().view()
                                         : "none"),
                putsBack ? "the reactor's" : "the writer's");
      // The key is the replica's where the reactor put a member back. What followed the writer's
      // announcement under its member's identifier then meets nothing, or, inside the markers of
      // the configurations, the reactor's member waits for their close, and is refused once.
      Kiv::U64 const unknown = putsBack && framing != 2 ? 6 : 0;
      Kiv::U64 const refused = putsBack && framing == 2 ? 2 : 1;
      ends.expectBothReach(
          [&](Snmp::Config& config, std::string const& value) {
            if (framing == 2) {
              auto const n = config.notificationConfig("n");
              auto const s = n->notification("s");
              (s ? s : n->notificationIs("s", "the writer's"))
                  ->enabledIs(value == "from the writer" ? Snmp::notifEnabled
                                                         : Snmp::notifDisabled);
            } else {
              config.notificationConfig("n")->stripIs(value);
            }
          },
          unknown, refused);
      EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
    }
  }
}

// A reactor of a member that the writer makes raises that its name is in use, having deleted the
// member or not. That is the reactor's failure, and refuses the frame, not a replacement of the
// replica's member. Before, the replica took it for one: it deleted the member that it had just
// made and made it again, refusing nothing, or, where the reactor had deleted it, read a member
// that was no longer there.
TEST(CrossedNames, ANameInUseThatAReactorRaisesIsNoReplacement) {
  struct RaisesNameInUse : Snmp::Config::Notifiee {
    void onNotificationConfig(Kiv::Name name) override {
      auto& config = const_cast<Snmp::Config&>(*notifier());
      if (config.notificationConfig(name) && !std::exchange(done, true)) {
        if (deletes) {
          config.notificationConfigDel(name);
        }
        Kiv::throwNameInUseException("the reactor's");
      }
    }
    void onNotificationException(AttributeId) override { throw; }
    bool deletes = false;
    bool done = false;
  };
  for (bool const deletes : {false, true}) {
    SCOPED_TRACE(deletes ? "deleted" : "kept");
    Ends ends;
    auto const reactor = Kiv::make<RaisesNameInUse>();
    reactor->deletes = deletes;
    reactor->notifierIs(ends.replicaRoot);
    reactor->isRegisteredNotifieeIs(true);
    ends.source->notificationConfigIs("n", "the writer's");
    ends.settle();
    reactor->notifierIs(nullptr);
    EXPECT_TRUE(reactor->done);
    EXPECT_EQ(ends.source->notificationConfig("n") != nullptr, !deletes);
    // Where the reactor deleted it, what followed the writer's announcement meets nothing.
    constexpr Kiv::U64 framesOfTheWritersMember = 6;
    ends.expectBothReach(
        [](Snmp::Config& config, std::string const& value) {
          config.notificationConfigIs("n", "the writer's")->stripIs(value);
        },
        deletes ? framesOfTheWritersMember : 0, 1);
    EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
  }
}

// The replica makes its member anew while the writer makes it anew in one announcement, with
// another description: the two cross. The replica's removal deletes the writer's member at the
// writer, whose identifier names nothing there from then on. The replica replaces its member with
// the writer's, and a reactor there answers the deletion by making the member again: that one is
// the replica's, and it goes to the writer under the replica's own identifier. Before, one like
// the writer's was filed under the writer's identifier, and every write of the replica's to it
// went nowhere.
TEST(CrossedNames, AMemberPutBackAsThePeersAnnouncementCrossesARemovalKeepsItsOwnName) {
  for (char const* const description : {"the reactor's", "the writer's"}) {
    SCOPED_TRACE(description);
    Ends ends;
    ends.replicaRoot->notificationConfigIs("n", "before");
    ends.settle();
    ends.replicaRoot->notificationConfigDel("n");
    ends.replicaRoot->notificationConfigIs("n", "again");
    {
      auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
      Kiv::ScopedFlag const merged(writers.kiv_bitSet(), Kiv::ReactorFlags::applyingReceived);
      ends.source->notificationConfigDel("n");
    }
    ends.source->notificationConfigIs("n", "the writer's");
    auto const reactor = Receiving::PutsBack::on(ends.replicaRoot, description);
    ends.settle();
    EXPECT_EQ(reactor->description, nullptr) << "the replica's member was not replaced";
    EXPECT_EQ(ends.replicaRoot->notificationConfig("n")->description(), description);
    EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
    for (Snmp::Config* const config : {ends.source.ptr(), ends.replicaRoot.ptr()}) {
      config->notificationConfig("n")->stripIs(config == ends.source ? "writer" : "replica");
      ends.settle();
      EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "")
          << (config == ends.source ? "the writer's write" : "the replica's write");
    }
    for (Ptr<Kiv::Connection> const& end : {ends.writer, ends.replica}) {
      EXPECT_TRUE(end->isOpen()) << end->lastError();
      EXPECT_EQ(end->refusedMessages(), 0U) << end->lastError();
    }
  }
}

// The replica makes its member anew, with a removal and an announcement, while the writer makes it
// anew in one announcement: the two cross. The replica's removal deletes the writer's member, and
// its announcement makes another there; the writer's announcement finds the replica's new member,
// which the replica then files under the writer's identifier. That identifier names the writer's
// new member as well, so each end's writes reach the other. Where the two were made with other
// descriptions, each end keeps the other's. Before, the writer's identifier named nothing there
// once the removal had been applied, and every write of the replica's went nowhere.
//
// A reactor at the writer that raises as the replica's removal and new member reach it leaves the
// same, with those two frames refused. Before, the raise at the new member left it without the
// writer's identifier, and the replica's writes went nowhere.
TEST(CrossedNames, AMemberMadeAnewAtBothEndsAtOnceIsReachedUnderEitherName) {
  struct Raises : Snmp::Config::Notifiee {
    void onNotificationConfig(Kiv::Name) override { Kiv::throwRangeException("no"); }
    void onNotificationException(AttributeId) override { throw; }
  };
  for (bool const raises : {false, true}) {
    for (char const* const description : {"the writer's", "the replica's"}) {
      SCOPED_TRACE(std::string(description) + (raises ? ", a reactor raises" : ""));
      Ends ends;
      ends.replicaRoot->notificationConfigIs("n", "before");
      ends.settle();
      ends.replicaRoot->notificationConfigDel("n");
      ends.replicaRoot->notificationConfigIs("n", description);
      {
        auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
        Kiv::ScopedFlag const merged(writers.kiv_bitSet(), Kiv::ReactorFlags::applyingReceived);
        ends.source->notificationConfigDel("n");
      }
      ends.source->notificationConfigIs("n", "the writer's");
      auto const reactor = Kiv::make<Raises>();
      reactor->notifierIs(raises ? ends.source : nullptr);
      reactor->isRegisteredNotifieeIs(raises);
      ends.settle();
      reactor->notifierIs(nullptr);
      EXPECT_EQ(ends.replicaRoot->notificationConfig("n")->description(), "the writer's");
      EXPECT_EQ(ends.source->notificationConfig("n")->description(), description);
      EXPECT_EQ(ends.writer->refusedMessages(), raises ? 2U : 0U);
      ends.expectBothReach(
          [](Snmp::Config& config, std::string const& value) {
            config.notificationConfig("n")->stripIs(value);
          },
          0, 0, raises ? 2 : 0);
    }
  }
}

// Both ends make a configuration at once with other descriptions, and each replaces its own with
// the other's: the writer files its member under the replica's identifier, and sends under that a
// string or an empty transmission of its notifications. At the replica a reactor, of the writer's
// member as it is made or of the replica's as it is deleted, leaves the key to a member of its own
// or to none. What the writer sent under either identifier is of a member that is gone here: it
// meets nothing, and both ends end with what the reactor left. Before, a member that the reactor
// made in place of the writer's took the replica's old identifier, and the writer's frames under
// it landed there: a string that the replica alone then held, or a sweep of the reactor's own
// notification.
TEST(CrossedNames, WhatThePeerSendsOfAMemberThatAReactorReplacedMeetsNothing) {
  struct Reactor : Snmp::Config::Notifiee {
    void onNotificationConfig(Kiv::Name name) override {
      auto& config = const_cast<Snmp::Config&>(*notifier());
      auto const there = config.notificationConfig(name);
      bool const isItsTurn = atCreation ? there && there->description() == "the writer's" : !there;
      if (name == Kiv::Name("n") && isItsTurn && !std::exchange(done, true)) {
        if (there) {
          config.notificationConfigDel(name);
        }
        if (putBack) {
          config.notificationConfigIs(name, putBack)->notificationIs("s", "the reactor's");
        }
      }
    }
    bool atCreation = true;
    char const* putBack = nullptr;
    bool done = false;
  };
  struct Word {
    char const* what;
    Kiv::U64 frames;
    void (*send)(Snmp::NotificationConfig& member, Kiv::StreamAdapter& itsAdapter);
  };
  Word const words[] = {
      {"a string", 1,
       [](Snmp::NotificationConfig& member, Kiv::StreamAdapter&) {
         member.stripIs("the writer's");
       }},
      {"an empty transmission of its notifications", 2,
       [](Snmp::NotificationConfig&, Kiv::StreamAdapter& itsAdapter) {
         itsAdapter.sendTransactionMarker(notification, Marker::open, 0);
         itsAdapter.sendTransactionMarker(notification, Marker::close, 0);
       }},
  };
  struct Row {
    bool atCreation;
    char const* putBack;
  };
  for (Word const& word : words) {
    for (Row const row :
         {Row{true, nullptr}, Row{true, "the reactor's"}, Row{true, "the writer's"},
          Row{false, "the reactor's"}, Row{false, "the replica's"}, Row{false, "the writer's"}}) {
      SCOPED_TRACE(std::string(word.what) +
                   (row.atCreation ? ", as it is made, " : ", as it goes, ") +
                   (row.putBack ? row.putBack : "nothing") + " put back");
      Ends ends;
      ends.holds = true;
      ends.source->notificationConfigIs("n", "the writer's");
      ends.replicaRoot->notificationConfigIs("n", "the replica's");
      ends.settle();
      auto const writers = ends.source->notificationConfig("n");
      ASSERT_EQ(writers->description(), "the replica's");
      word.send(*writers, *writers->kivNboAttrLogSa(ends.writer->out()));  // held
      auto const reactor = Kiv::make<Reactor>();
      reactor->atCreation = row.atCreation;
      reactor->putBack = row.putBack;
      reactor->notifierIs(ends.replicaRoot);
      reactor->isRegisteredNotifieeIs(true);
      // The replica takes the writer's member in while what it writes back is on its way, and
      // what the writer sent under the replica's identifier arrives after that.
      ends.stalls = true;
      ends.release();
      ends.settle();
      ends.holds = false;
      ends.settleAndUnstall();
      reactor->notifierIs(nullptr);
      ASSERT_TRUE(reactor->done) << "the replica's member was not replaced";
      EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
      EXPECT_EQ(ends.replicaRoot->notificationConfig("n") != nullptr, row.putBack != nullptr);
      // The announcement and attributes of the writer's member, and what followed under the
      // replica's identifier.
      Kiv::U64 const unknown = 6 + word.frames;
      if (!row.putBack) {
        ends.expectSound(unknown);
        continue;
      }
      ends.expectBothReach(
          [](Snmp::Config& config, std::string const& value) {
            config.notificationConfig("n")->stripIs(value);
          },
          unknown);
      EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
    }
  }
}

// The writer's transmission refuses the replica's removal of a member, which it then names: the
// naming overrules the removal, whichever end made the member. Before, a member that the replica
// had made stayed gone, since the replica took the naming, under its own identifier, for one that
// had crossed a removal that it had never sent; the writer's later writes went nowhere.
TEST(CrossedNames, ATransmissionThatNamesAMemberAfterARefusedRemovalPutsItBack) {
  for (bool const byReplica : {false, true}) {
    SCOPED_TRACE(byReplica ? "made by the replica" : "made by the writer");
    Ends ends;
    (byReplica ? *ends.replicaRoot : *ends.source).viewIs("n");
    ends.settle();
    ASSERT_TRUE(ends.source->view("n"));
    auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
    writers.sendTransactionMarker(view, Marker::open, 0);
    ends.settle();
    ends.replicaRoot->viewDel("n");
    ends.settle();
    EXPECT_EQ(ends.replica->refusedMessages(), 1U);
    ends.source->viewNotify("n");
    writers.sendTransactionMarker(view, Marker::close, 0);
    ends.settle();
    EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
    EXPECT_EQ(ends.replica->unknownEntities(), 0U);
    ends.source->view("n")->subtreeIs({"1.3", Snmp::included});
    ends.settle();
    EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
  }
}

/// Raises on every change to the views, up to the connection.
struct RaisesOnViews : Snmp::Config::Notifiee {
  void onView(Kiv::Name) override { Kiv::throwRangeException("no"); }
  void onNotificationException(AttributeId) override { throw; }
};

// The replica owes the writer a removal that the writer's transmission refused. The writer then
// deletes its member and makes another, which the replica takes in though a reactor there raises:
// the replica holds the writer's member and owes nothing. Before, the raise left the removal owed,
// and the replica's next word on the key removed the writer's member.
TEST(CrossedNames, AMemberTakenInWhileAReactorRaisesEndsTheRemovalOwedThere) {
  for (bool const raises : {false, true}) {
    SCOPED_TRACE(raises ? "a reactor raises" : "no reactor");
    Ends ends;
    ends.source->viewIs("n");
    ends.settle();
    auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
    writers.sendTransactionMarker(view, Marker::open, 0);
    ends.settle();
    ends.replicaRoot->viewDel("n");  // refused, and so owed
    ends.source->viewNotify("n");
    writers.sendTransactionMarker(view, Marker::close, 0);
    ends.settle();
    ASSERT_EQ(ends.replica->refusedMessages(), 1U);
    auto const reactor = Kiv::make<RaisesOnViews>();
    if (raises) {
      reactor->notifierIs(ends.replicaRoot);
      reactor->isRegisteredNotifieeIs(true);
    }
    ends.source->viewDel("n");
    ends.source->viewIs("n");
    ends.settle();
    reactor->notifierIs(nullptr);
    EXPECT_EQ(ends.replica->refusedMessages(), raises ? 3U : 1U);  // it raises at both changes
    ASSERT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
    ends.replicaRoot->viewNotify("n");
    ends.settle();
    EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
    EXPECT_EQ(ends.writer->unknownEntities(), 0U);
  }
}

// The writer names the member again while the replica's removal of it, and its new one, are on
// their way: the writer's name is of a member that the removal deletes there. Before, the replica
// took that name for its new member, and what it wrote to it later went nowhere.
TEST(CrossedNames, ANamingThatCrossesThisEndsRemovalLeavesItsNewMemberWithinReach) {
  for (Member const& member : members) {
    SCOPED_TRACE(member.what);
    Ends ends;
    member.make(*ends.source, "n");
    ends.settle();
    ends.holds = true;
    auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
    writers.sendTransactionMarker(member.collection, Marker::open, 0);
    member.name(*ends.source, "n");
    member.name(*ends.source, "b");
    writers.sendTransactionMarker(member.collection, Marker::close, 0);
    ends.settle();
    member.del(*ends.replicaRoot, "n");
    member.make(*ends.replicaRoot, "n");
    ends.settle();
    ends.holds = false;
    ends.release();
    // The naming arrives for a member that is gone here, and so does nothing.
    ends.expectBothReach(
        [&](Snmp::Config& config, std::string const& value) { member.write(config, "n", value); },
        1);
  }
}

// The replica removes a member, or makes it anew and writes to it, while a long string holds its
// frames up; the writer names the member again meanwhile, a naming that carries nothing of what
// the member holds. A removal that waits for room is as good as sent: the naming crossed it, and
// counts for an entity that is gone, and the removal and the new member go.
TEST(CrossedNames, ANamingThatCrossesARemovalThatWaitsForRoomLeavesTheEndsInStep) {
  for (Member const& member : members) {
    for (bool const byReplica : {false, true}) {
      for (bool const anew : {false, true}) {
        SCOPED_TRACE(std::string(member.what) + (byReplica ? ", the replica's" : ", the writer's") +
                     (anew ? ", made anew" : ", removed"));
        Ends ends;
        member.make(byReplica ? *ends.replicaRoot : *ends.source, "n");
        ends.settle();
        member.write(*ends.source, "n", "the writer's");
        ends.settle();
        ends.stallReplica();
        member.del(*ends.replicaRoot, "n");
        if (anew) {
          member.make(*ends.replicaRoot, "n");
          member.write(*ends.replicaRoot, "n", "the replica's");
        }
        member.name(*ends.source, "n");
        ends.settleAndUnstall();
        EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
        ends.expectBothReach(
            [&](Snmp::Config& config, std::string const& value) {
              if (anew) {
                member.write(config, "n", value);
              }
            },
            1);
      }
    }
  }
}

// Both ends make a member at once, and the replica removes its own, or makes it anew, while its
// frames wait for room. The writer's announcement arrives first, and what waits gives way to it:
// both keep the writer's member, which the writer, having heard of the replica's by then, files
// under the replica's name. Before, that name stayed as if the removal had gone: whatever the
// writer then sent of the member met nothing here, its namings included.
TEST(CrossedNames, ARemovalThatWaitsGivesWayToThePeersMemberWhichAnswersToItsName) {
  for (Member const& member : members) {
    for (bool const anew : {false, true}) {
      SCOPED_TRACE(std::string(member.what) + (anew ? ", made anew" : ", removed"));
      Ends ends;
      ends.holds = true;
      member.make(*ends.source, "n");
      member.make(*ends.replicaRoot, "n");
      ends.settle();
      ends.stallReplica();
      member.del(*ends.replicaRoot, "n");
      if (anew) {
        member.make(*ends.replicaRoot, "n");
      }
      ends.holds = false;
      ends.release();
      ends.settleAndUnstall();
      EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
      ends.expectBothReach([&](Snmp::Config& config, std::string const& value) {
        member.write(config, "n", value);
      });
      member.name(*ends.source, "n");
      ends.expectSound();
    }
  }
}

// The writer's transmission of the collection crosses the replica's new member, so the close
// deletes it here while the writer takes it in. The writer then names it again, under the replica's
// name for it. Where the replica has made the member again since and that waits for room, with a
// string written to it, the naming crossed that: the new member goes whole, and the writer takes it
// for its own. Where the key is empty, the naming brings the member back. Before, the naming met
// nothing here; and once that was mended, it took the waiting member for the writer's, whose string
// never went.
TEST(CrossedNames,
     ANamingUnderTheNameOfAMemberThatACloseDeletedHereBringsItBackOrCrossesItsSuccessor) {
  for (Member const& member : members) {
    for (bool const madeAgain : {false, true}) {
      SCOPED_TRACE(std::string(member.what) + (madeAgain ? ", made again here" : ""));
      Ends ends;
      auto& writers = *ends.source->kivNboAttrLogSa(ends.writer->out());
      ends.holds = true;
      writers.sendTransactionMarker(member.collection, Marker::open, 0);
      if (member.collection != view) {
        member.name(*ends.source, "b");  // all that the writer has there
      }
      writers.sendTransactionMarker(member.collection, Marker::close, 0);
      member.make(*ends.replicaRoot, "n");
      ends.settle();
      ends.holds = false;
      ends.release();
      ends.settle();
      ASSERT_TRUE(Support::difference(*ends.source, *ends.replicaRoot) != "") << "no crossing";
      if (madeAgain) {
        ends.stallReplica();
        member.make(*ends.replicaRoot, "n");
        member.write(*ends.replicaRoot, "n", "the replica's");
      }
      member.name(*ends.source, "n");
      ends.settleAndUnstall();
      EXPECT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");
      ends.expectBothReach(
          [&](Snmp::Config& config, std::string const& value) { member.write(config, "n", value); },
          madeAgain ? 1 : 0);
    }
  }
}

}  // namespace
