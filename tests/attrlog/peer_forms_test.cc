// Forms that the format allows though our runtime does not send them so: a member made anew in one
// announcement, a close that follows an abort, an identifier from this end's own range. And what
// this end sends when its member's removal cuts a transmission short, or when a change reaches the
// log through the owner's type object or through a flow-out step while the peer's transmission is
// open.
//
// Each row plays one such form, in each framing of the peer's transmission that it applies to.
// Wherever our runtime can be made to send the form, both ends are real models over a relay: the
// row compares the whole models and the counts of both, and then each end writes once more, and
// each write must reach the other.

#include "orvane/model/classes.h"
#include "tests/attrlog/receiving.h"
#include "tests/attrlog/relay.h"
#include "tests/support/snapshot.h"
#include "tests/support/transcript.h"

namespace Receiving {
namespace {

using SyncMode = Kiv::StreamAdapter::SyncMode;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr AttributeId subtree = 259;  ///< of a view
constexpr AttributeId acl = 261;      ///< of a community
constexpr char const* collision = "a local change collided with a transmission from the peer";

/// How the writer frames the transmission that a row plays in: none, a full transmission of one
/// collection between markers, or of all of them within a synchronisation mode.
enum class Framing { none, markers, mode };

char const* nameOf(Framing framing) {
  return framing == Framing::none ? "none" : framing == Framing::markers ? "markers" : "mode";
}

/// The root of a subtree that takes about 500 bytes, the `i`th of many.
std::string longRoot(int i) {
  std::string root = "1.3.6.1.4.1." + std::to_string(i);
  while (root.size() < 500) {
    root += ".1";
  }
  return root;
}

/// The transaction markers among `frames` under `id`, by name.
std::vector<std::string> markersUnder(EntityId id, std::vector<Frame> const& frames) {
  std::vector<std::string> markers;
  for (Frame const& frame : frames) {
    if (frame.header.entityId == id && frame.header.code == Header::transactionMarker) {
      markers.emplace_back(
          std::array{"open", "abort", "close"}.at(static_cast<std::size_t>(frame.payload.at(0))));
    }
  }
  return markers;
}

/// Applies `frame` from the peer at once, before any flow-out runs again.
void applyBeforeAnyFlowOut(Receiver& at, Frame const& frame) {
  std::string const encoded = Support::encodedFrame(frame);
  Kiv::NboAttrLog::Demuxer& demuxer = at.connection.demuxer();
  std::span<char> const space = demuxer.inputSpace();
  ASSERT_GE(space.size(), encoded.size());
  std::copy(encoded.begin(), encoded.end(), space.begin());
  demuxer.inputArrived(encoded.size());
  demuxer.applyInput();
}

/// A member `name` of one collection of the configuration, made with something inside it.
struct Member {
  char const* what;
  AttributeId collection;
  char const* attribute;  ///< the collection's name, for the type object
  void (*make)(Snmp::Config& config, char const* name);
  void (*del)(Snmp::Config& config, char const* name);
  void (*notify)(Snmp::Config& config, char const* name);
  Ptr<Kiv::Entity> (*find)(Snmp::Config const& config, char const* name);
  /// Makes the member first if there is none. The writer's write differs from the replica's.
  void (*write)(Snmp::Config& config, char const* name, bool byWriter);
};

Member const members[] = {
    {"a view", view, "view",
     [](Snmp::Config& c, char const* name) {
       c.viewIs(name)->subtreeIs({"1.3", Snmp::included});
     },
     [](Snmp::Config& c, char const* name) { c.viewDel(name); },
     [](Snmp::Config& c, char const* name) { c.viewNotify(name); },
     [](Snmp::Config const& c, char const* name) -> Ptr<Kiv::Entity> { return c.view(name); },
     [](Snmp::Config& c, char const* name, bool byWriter) {
       c.viewIs(name)->subtreeIs({byWriter ? "1.3.1" : "1.3.2", Snmp::included});
     }},
    {"a community", community, "community",
     [](Snmp::Config& c, char const* name) { c.communityIs(name)->aclIs("a"); },
     [](Snmp::Config& c, char const* name) { c.communityDel(name); },
     [](Snmp::Config& c, char const* name) { c.communityNotify(name); },
     [](Snmp::Config const& c, char const* name) -> Ptr<Kiv::Entity> { return c.community(name); },
     [](Snmp::Config& c, char const* name, bool byWriter) {
       c.communityIs(name)->aclIs(byWriter ? "w" : "r");
     }},
    // A member with members of its own, which have identifiers of their own: the write reaches
    // one of them.
    {"a notification config", notificationConfig, "notificationConfig",
     [](Snmp::Config& c, char const* name) {
       c.notificationConfigIs(name, "")->notificationIs("s1", "");
     },
     [](Snmp::Config& c, char const* name) { c.notificationConfigDel(name); },
     [](Snmp::Config& c, char const* name) { c.notificationConfigNotify(name); },
     [](Snmp::Config const& c, char const* name) -> Ptr<Kiv::Entity> {
       return c.notificationConfig(name);
     },
     [](Snmp::Config& c, char const* name, bool byWriter) {
       c.notificationConfigIs(name, "")->notificationIs("s1", "")->enabledIs(
           byWriter ? Snmp::notifEnabled : Snmp::notifDisabled);
     }},
};

/// A writer and its replica, in step over a relay, each with a real model.
struct Ends : Support::Relay {
  explicit Ends(std::function<void(Snmp::Config&)> const& fill) {
    fill(*source);
    writer->publish(source);
    settle();
    replicaRoot = replica->dir()->entity<Snmp::Config>("snmp");
  }

  Kiv::StreamAdapter& writers() const { return *source->kivNboAttrLogSa(writer->out()); }

  /// The writer writes a frame of a synchronisation mode.
  void modeIs(SyncMode mode) const {
    Kiv::NboAttrLog::writeMessage(writer->out(), {writers().entityId(), Kiv::FwkAttr::syncMode},
                                  mode);
  }

  void open(Framing framing, AttributeId collection) const {
    if (framing == Framing::markers) {
      writers().sendTransactionMarker(collection, Marker::open, 0);
    } else if (framing == Framing::mode) {
      modeIs(SyncMode::synchronizing);
    }
  }

  void close(Framing framing, AttributeId collection) const {
    if (framing == Framing::markers) {
      writers().sendTransactionMarker(collection, Marker::close, 0);
    } else if (framing == Framing::mode) {
      modeIs(SyncMode::synchronized);
    }
  }

  /// The writer names each member of what `framing` opens, whole, as a full transmission does:
  /// every member of `collection`, or under a mode of every collection, but the one whose key
  /// shows as `except`.
  void name(Framing framing, AttributeId collection, std::string const& except = {}) const {
    writers().syncModeIs(SyncMode::synchronizing);
    Snmp::forEach(Snmp::allAttributes<Snmp::Config>(), [&]<class Attr>(Attr) {
      if constexpr (Attr::shape == Snmp::Shape::collection) {
        if (framing == Framing::mode || (framing == Framing::markers && Attr::id == collection)) {
          std::vector<typename Attr::Key> keys;
          for (auto const& each : Attr::map(*source)) {
            if (Support::shown(each->fwkKey()) != except) {
              keys.push_back(each->fwkKey());
            }
          }
          for (auto const& key : keys) {
            Kiv::announce<Attr>(*source, key);
          }
        }
      }
    });
    writers().syncModeIs(SyncMode::unsynchronized);
  }

  /// The writer deletes `name` and the replica does not hear of it.
  void forget(Member const& member, char const* name) {
    losesDeletions = true;
    member.del(*source, name);
    settle();
    losesDeletions = false;
  }

  /// Once all is quiet the ends are equal, and so they stay as each writes once more: each write
  /// reaches the other. The replica has refused `refusals` changes and met `unknown` frames for
  /// entities that it no longer had; the writer, none.
  void expectInStep(std::function<void(Snmp::Config& config, bool byWriter)> const& write,
                    U64 refusals = 0, U64 unknown = 0) {
    settle();
    EXPECT_EQ(Support::difference(*source, *replicaRoot), "");
    for (bool const byWriter : {true, false}) {
      write(byWriter ? *source : *replicaRoot, byWriter);
      settle();
      EXPECT_EQ(Support::difference(*source, *replicaRoot), "")
          << (byWriter ? "the writer's write" : "the replica's write");
    }
    for (Ptr<Kiv::Connection> const& end : {writer, replica}) {
      SCOPED_TRACE(end == writer ? "the writer" : "the replica");
      U64 const refused = end == replica ? refusals : 0;
      EXPECT_TRUE(end->isOpen()) << end->lastError();
      EXPECT_EQ(end->refusedMessages(), refused) << end->lastError();
      EXPECT_EQ(end->lastError(), refused == 0 ? "" : collision);
      EXPECT_EQ(end->unknownEntities(), end == replica ? unknown : 0U);
      EXPECT_FALSE(end->demuxer().hasFlowOut());
      EXPECT_FALSE(end->demuxer().hasIncompleteInput());
    }
  }

  Ptr<Snmp::Config> source = Snmp::configFactory("snmp");
  Ptr<Snmp::Config> replicaRoot;
};

std::string shownName(char const* name) { return Support::shown(Kiv::Name(name)); }

void makeB(Snmp::Config& config) {
  for (Member const& member : members) {
    member.make(config, "b");
  }
}

void remakeInOneAnnouncement(Framing framing, Member const& member, bool byReplica,
                             bool keepsNames) {
  Ends ends(makeB);
  member.make(byReplica ? *ends.replicaRoot : *ends.source, "n");
  ends.settle();
  ASSERT_EQ(Support::difference(*ends.source, *ends.replicaRoot), "");

  ends.open(framing, member.collection);
  ends.name(framing, member.collection);
  Kiv::NboAttrLog::MemberNames const old =
      member.find(*ends.source, "n")->kivNboAttrLogSa(ends.writer->out())->names();
  {
    Kiv::ScopedFlag const merged(ends.writers().kiv_bitSet(), Kiv::ReactorFlags::applyingReceived);
    member.del(*ends.source, "n");
  }
  if (keepsNames) {
    ends.writer->demuxer().departedIs(old);
  }
  member.make(*ends.source, "n");
  ends.close(framing, member.collection);
  ends.expectInStep(
      [&](Snmp::Config& config, bool byWriter) { member.write(config, "n", byWriter); });
}

// The writer deletes a member and makes it anew under the same key, and tells of both in one
// announcement under a new identifier, as a peer does that merges the changes of one key: no
// removal is written. The writer either forgets the old member's identifiers, as if the replica
// had removed it, or keeps them as departed, as for any member that it removes. Either way it
// knows the new member by the new identifier alone: the replica files the member under that, and
// sends under it from then on, whoever had made the member.
void madeAnewInOneAnnouncement(Framing framing) {
  for (Member const& member : members) {
    for (bool const byReplica : {true, false}) {
      for (bool const keepsNames : {false, true}) {
        SCOPED_TRACE(
            std::string(member.what) +
            (byReplica ? " made by the replica" : " made by the writer") +
            (keepsNames ? ", its old names kept as departed" : ", its old names forgotten"));
        remakeInOneAnnouncement(framing, member, byReplica, keepsNames);
      }
    }
  }
}
// The writer opens a collection, names some of its members and gives up with an abort. What the
// replica then makes at a new key is its own, kept and sent; a member that was there at the open
// and has not been named stays in doubt, so a write to it is refused. A close without a new open
// deletes what is still in doubt of the aborted transmission, as the writer has left it out, but
// not what the replica made after the abort. Until that close, the demultiplexer says that a write
// may be refused, though nothing is open.
void afterThePeersAbort(Framing /*markers*/) {
  for (Member const& member : members) {
    SCOPED_TRACE(member.what);
    Ends ends([&](Snmp::Config& c) {
      for (char const* name : {"a", "b", "c"}) {
        member.make(c, name);
      }
    });
    ends.forget(member, "c");
    ends.writers().sendTransactionMarker(member.collection, Marker::open, 0);
    ends.name(Framing::markers, member.collection, shownName("a"));  // b alone: a and c are left
    ends.writers().sendTransactionMarker(member.collection, Marker::abort, 0);
    ends.settle();
    EXPECT_FALSE(ends.replica->demuxer().hasIncompleteInput());
    EXPECT_TRUE(ends.replica->demuxer().isReceivingInParts());

    member.make(*ends.replicaRoot, "new");
    ends.settle();
    EXPECT_TRUE(member.find(*ends.source, "new")) << "not sent";
    EXPECT_EQ(ends.replica->refusedMessages(), 0U) << ends.replica->lastError();

    Support::Snapshot const writersBefore = Support::snapshot(*ends.source);
    Support::Snapshot const replicasBefore = Support::snapshot(*ends.replicaRoot);
    member.write(*ends.replicaRoot, "a", false);
    ends.settle();
    EXPECT_EQ(ends.replica->refusedMessages(), 1U);
    EXPECT_NE(Support::difference(replicasBefore, Support::snapshot(*ends.replicaRoot)), "");
    EXPECT_EQ(Support::difference(writersBefore, Support::snapshot(*ends.source)), "")
        << "a write to a member in doubt was sent";

    ends.forget(member, "a");  // the writer, which closes without naming a, has none
    ends.writers().sendTransactionMarker(member.collection, Marker::close, 0);
    ends.settle();
    EXPECT_FALSE(ends.replica->demuxer().isReceivingInParts());
    EXPECT_FALSE(member.find(*ends.replicaRoot, "a"));
    EXPECT_FALSE(member.find(*ends.replicaRoot, "c"));
    EXPECT_TRUE(member.find(*ends.replicaRoot, "b"));
    EXPECT_TRUE(member.find(*ends.replicaRoot, "new")) << "swept";
    ends.expectInStep(
        [&](Snmp::Config& config, bool byWriter) { member.write(config, "new", byWriter); }, 1);
  }
}

// The peer announces a member under an identifier from this end's range that this end has not
// issued. This end takes the member for the peer's, and once it has left, never issues that
// identifier: a late frame for it is the removed member's, and reaches nothing.
void anIdentifierOfThisEndsRangeNotIssuedYet(Framing framing) {
  Receiver at;  // the accepting end, which issues 3, 7, 11 and so on
  at.config->communityIs("x");
  at.config->communityIs("y");
  Kiv::NboAttrLog::Demuxer const& demuxer = at.connection.demuxer();
  ASSERT_TRUE(demuxer.isIssuedHere({7}) && !demuxer.isIssuedHere({11}));
  EntityId const stray{11};

  std::vector<Frame> frames;
  if (framing == Framing::markers) {
    frames.push_back(marker(root, community, Marker::open));
  } else if (framing == Framing::mode) {
    frames.push_back(message(root, Kiv::FwkAttr::syncMode, encoded(SyncMode::synchronizing)));
  }
  if (framing != Framing::none) {
    frames.push_back(member(root, community, text("x"), {3}));
    frames.push_back(member(root, community, text("y"), {7}));
  }
  frames.push_back(member(root, community, text("p"), stray));
  if (framing == Framing::markers) {
    frames.push_back(marker(root, community, Marker::close));
  } else if (framing == Framing::mode) {
    frames.push_back(message(root, Kiv::FwkAttr::syncMode, encoded(SyncMode::synchronized)));
  }
  for (Frame const& frame : frames) {
    at.peer.send(frame);
  }
  at.peer.receive();
  ASSERT_TRUE(at.config->community("p"));
  ASSERT_TRUE(demuxer.reactor(stray));
  EXPECT_EQ(demuxer.reactor(stray)->kivNotifierEntity(), at.config->community("p").ptr());

  at.config->communityDel("p");
  for (char const* name : {"q1", "q2", "q3"}) {
    at.config->communityIs(name);
  }
  Support::Transcript transcript;
  transcript.classIs(root, Snmp::Config::_fwkType());
  std::vector<std::string> announced;
  for (std::string const& line : transcript.lines(at.peer.receive())) {
    if (line.find("community('q") != std::string::npos) {
      announced.push_back(line);
    }
  }
  EXPECT_EQ(announced.size(), 3U);
  EXPECT_THAT(announced, Not(Contains(EndsWith(" is #11"))));

  Support::Snapshot const before = Support::snapshot(*at.config);
  at.send({wholeString(stray, acl, "late")});
  EXPECT_EQ(Support::difference(before, Support::snapshot(*at.config)), "");
  EXPECT_EQ(at.connection.unknownEntities(), 1U);
  EXPECT_TRUE(at.connection.isOpen()) << at.connection.lastError();
  EXPECT_EQ(at.connection.refusedMessages(), 0U) << at.connection.lastError();
  EXPECT_FALSE(demuxer.hasIncompleteInput());
}

// A view with many long subtrees goes out whole in a flow-out, which the stalled replica leaves
// paused within the subtrees. The view's removal there gives that transmission up with an abort,
// so that the writer drops what it had half received rather than sweeping what had yet to come,
// and the removal takes the rest along.
void aTransmissionCutShortByItsMembersRemoval(Framing /*none*/) {
  Ends ends([](Snmp::Config& c) { c.viewIs("b")->subtreeIs({"1.3", Snmp::included}); });
  ends.stalls = true;
  auto const big = ends.replicaRoot->viewIs("big");
  for (int i = 0; i < 600; ++i) {
    big->subtreeIs({longRoot(i), Snmp::included});
  }
  ends.settle();
  Ptr<Kiv::StreamAdapter> const adapter = big->kivNboAttrLogSa(ends.replica->out());
  ASSERT_TRUE(adapter && adapter->flowOut());
  ASSERT_EQ(adapter->flowOut()->attrId(), subtree);
  ASSERT_TRUE(adapter->flowOut()->bookmark().has_value()) << "not paused within the subtrees";
  EntityId const id = adapter->entityId();

  ends.replicaRoot->viewDel("big");
  ends.stalls = false;
  ends.settle();
  EXPECT_THAT(markersUnder(id, ends.replicaWrote()), ElementsAre("open", "abort"));
  EXPECT_FALSE(ends.source->view("big"));
  ends.expectInStep([](Snmp::Config& config, bool byWriter) {
    config.view("b")->subtreeIs({byWriter ? "1.3.1" : "1.3.2", Snmp::included});
  });
}

// As above, but the peer announces the view again before the removal has gone, which puts it back
// here: the removal is owed no more, and the view lives on at the peer. So the transmission that
// its removal gave up is closed there too, where it stands, rather than left in doubt for good.
void aTransmissionCutShortByARemovalThatThePeerOverrules(Framing /*none*/) {
  Receiver at;
  auto const big = at.config->viewIs("big");
  for (int i = 0; i < 600; ++i) {
    big->subtreeIs({longRoot(i), Snmp::included});
  }
  at.connection.service();  // writes until the socket is full, the peer reading nothing
  Ptr<Kiv::StreamAdapter> const adapter = big->kivNboAttrLogSa(at.connection.out());
  ASSERT_TRUE(adapter && adapter->flowOut());
  ASSERT_EQ(adapter->flowOut()->attrId(), subtree);
  ASSERT_TRUE(adapter->flowOut()->bookmark().has_value()) << "not paused within the subtrees";
  EntityId const id = adapter->entityId();

  // The removal waits in the root's flow-out, and the peer's announcement is applied before any
  // flow-out runs again.
  at.adapter(root).kiv_bitSet().flagIs(Kiv::ReactorFlags::Flag::defersEverything, true);
  at.config->viewDel("big");
  applyBeforeAnyFlowOut(at, member(root, view, text("big"), {13}));
  at.adapter(root).kiv_bitSet().flagIs(Kiv::ReactorFlags::Flag::defersEverything, false);
  std::vector<Frame> const wrote = at.peer.receive();
  EXPECT_THAT(markersUnder(id, wrote), ElementsAre("open", "abort", "close"));
  for (Frame const& frame : wrote) {
    EXPECT_NE(frame.header.attributeId, -view) << "a removal that the peer overruled went";
  }
  EXPECT_TRUE(at.config->view("big"));
  EXPECT_TRUE(at.connection.isOpen()) << at.connection.lastError();
  EXPECT_EQ(at.connection.unknownEntities(), 0U);
}

// The writer's transmission has not named a member that the replica deletes and makes anew: both
// are held back, and the removal is owed. The owner's type object, asked to put the new member on
// the log, decides as a setter does: it holds it back and counts that, and writes nothing ahead of
// the owed removal. The writer then names the member, or it is one that the writer had deleted
// unheard and never names.
void aMemberPutOnTheLogByItsOwnersType(Framing framing) {
  for (Member const& member : members) {
    for (bool const isStale : {false, true}) {
      SCOPED_TRACE(std::string(member.what) + (isStale ? ", deleted by the writer unheard" : ""));
      Ends ends([&](Snmp::Config& c) {
        makeB(c);
        member.make(c, "n");
      });
      if (isStale) {
        ends.forget(member, "n");
      }
      ends.open(framing, member.collection);
      ends.name(framing, member.collection, shownName("n"));
      ends.settle();
      member.del(*ends.replicaRoot, "n");
      member.make(*ends.replicaRoot, "n");
      ends.settle();
      ends.replicaWrote();  // what went before

      Support::Transcript transcript;
      transcript.classIs(ends.writers().entityId(), Snmp::Config::_fwkType());
      U64 const refused = ends.replica->refusedMessages();
      Kiv::KivType const* const type = Snmp::Config::_fwkType();
      EXPECT_NO_THROW(type->childAttrLogIs(
          type->attr(member.attribute), member.find(*ends.replicaRoot, "n"), ends.replica->out()));
      EXPECT_EQ(ends.replica->refusedMessages(), refused + 1);
      ends.settle();
      EXPECT_THAT(transcript.lines(ends.replicaWrote()), IsEmpty())
          << "written ahead of the owed removal";

      if (!isStale) {
        ends.writers().syncModeIs(SyncMode::synchronizing);
        member.notify(*ends.source, "n");  // whole, as a full transmission names it
        ends.writers().syncModeIs(SyncMode::unsynchronized);
      }
      ends.close(framing, member.collection);
      ends.expectInStep(
          [&](Snmp::Config& config, bool byWriter) { member.write(config, "n", byWriter); },
          refused + 1);
    }
  }
}

/// When the writer names the key that the replica has marked in its flow-out.
enum class Naming { never, afterTheStep, beforeTheStep };

// The replica, stalled, marks a key in its flow-out; the writer's transmission opens before the
// flow-out runs. A step of the flow-out is held back like a setter's change while the writer may
// still name the key, and sends the key once the writer has named it, without waiting for the
// close. What it held back goes once the key is named, or once the close has decided it; a key
// that the writer names is the writer's, and the replica's change to it before then is dropped.
void aFlowOutStepDecidesEachKey(Framing framing) {
  for (Naming const naming : {Naming::never, Naming::afterTheStep, Naming::beforeTheStep}) {
    SCOPED_TRACE(naming == Naming::never          ? "never named"
                 : naming == Naming::afterTheStep ? "named after the step"
                                                  : "named before the step");
    Ends ends([](Snmp::Config& c) {
      c.communityIs("b");
      c.vrfIs("blue", false);
      c.vrfIs("stale", false);
    });
    L3::VrfName const key(naming == Naming::never ? "stale" : "blue");
    if (naming == Naming::never) {
      ends.losesDeletions = true;
      ends.source->vrfDel(key);
      ends.settle();
      ends.losesDeletions = false;
    }
    ends.stalls = true;
    ends.replicaRoot->contactIs(std::string(400'000, 'r'));  // what follows waits for the flow-out
    ends.settle();
    ends.replicaRoot->vrfIs(key, true);
    ASSERT_TRUE(ends.replicaRoot->kivNboAttrLogSa(ends.replica->out())->flowOut());

    ends.open(framing, vrf);
    ends.name(framing, vrf, naming == Naming::beforeTheStep ? "" : Support::shown(key));
    ends.settle();
    if (naming == Naming::beforeTheStep) {
      // The writer's word settled the key, and the replica's change gave way to it. The replica
      // changes it again: the peer has named it, so nothing it still sends can overrule this.
      ASSERT_FALSE(ends.replicaRoot->vrf(key));
      ends.replicaRoot->vrfIs(key, true);
    }
    ends.replicaWrote();  // nothing, while it stalls
    ends.stalls = false;
    ends.settle();
    Support::Transcript transcript;
    transcript.classIs(ends.writers().entityId(), Snmp::Config::_fwkType());
    Support::Lines const lines = transcript.lines(ends.replicaWrote());
    auto const ofKey = Contains(HasSubstr("vrf(" + Support::shown(key) + ")"));
    if (naming == Naming::beforeTheStep) {
      EXPECT_THAT(lines, ofKey) << "it waited for the close";
    } else {
      EXPECT_THAT(lines, Not(ofKey)) << "sent while the writer may still name it";
    }

    if (naming == Naming::afterTheStep) {
      ends.source->vrfNotify(key);
    }
    ends.close(framing, vrf);
    ends.expectInStep([&](Snmp::Config& config, bool byWriter) { config.vrfIs(key, byWriter); });
  }
}

// The replica, stalled, makes a member whose key the writer has let go of unheard; the writer's
// transmission deletes it there, and the writer makes it again while the flow-out runs. The
// replica's change gave way to the deletion, so nothing of it, a removal least of all, crosses the
// writer's new member. With a member (a view) and a value (a vrf).
void aKeySweptWhileItsChangeWaits(Framing framing) {
  for (AttributeId const collection : {view, vrf}) {
    SCOPED_TRACE(collection == view ? "a view" : "a vrf");
    Ends ends([](Snmp::Config& c) {
      c.viewIs("stale");
      c.vrfIs("stale", false);
      c.communityIs("b");
    });
    auto const make = [collection](Snmp::Config& config, bool value) {
      collection == view ? static_cast<void>(config.viewIs("stale")) : config.vrfIs("stale", value);
    };
    ends.losesDeletions = true;
    collection == view ? static_cast<void>(ends.source->viewDel("stale"))
                       : static_cast<void>(ends.source->vrfDel("stale"));
    ends.settle();
    ends.losesDeletions = false;
    ends.stalls = true;
    ends.replicaRoot->contactIs(std::string(400'000, 'r'));  // what follows waits for the flow-out
    ends.settle();
    make(*ends.replicaRoot, true);
    ends.open(framing, collection);
    ends.name(framing, collection);
    ends.close(framing, collection);
    ends.settle();
    ends.holds = true;  // the writer's new member is on its way as the flow-out runs
    make(*ends.source, true);
    ends.stalls = false;
    ends.settle();
    ends.holds = false;
    ends.release();
    ends.expectInStep([&](Snmp::Config& config, bool byWriter) { make(config, byWriter); });
  }
}

/// At the writer, starts a full transmission of the whole configuration once the replica's member
/// `n` appears there, as its announcement is applied, and runs it while the member's attributes are
/// still on their way, as the connection may before it reads on.
struct TransmitsOnArrival : Snmp::Config::Notifiee {
  void onCommunity(Kiv::Name name) override {
    if (ends && name == Kiv::Name("n") && notifier()->community(name)) {
      Ends& writer = *std::exchange(ends, nullptr);
      writer.writers().doThis();
      while (writer.writer->demuxer().hasRunnableFlowOut()) {
        writer.writer->demuxer().runFlowOuts();
      }
    }
  }

  Ends* ends = nullptr;
};

// The replica makes a member and announces it, its values following. The writer transmits the
// collection between markers before those values have arrived: it names the member, and sends it
// no values of its own, which would cross the replica's. Both ends then hold the replica's.
void aMemberThatThePeerAnnounced(Framing /*markers*/) {
  Ends ends(makeB);
  auto const trigger = Kiv::make<TransmitsOnArrival>();
  trigger->ends = &ends;
  trigger->notifierIs(ends.source);
  trigger->isRegisteredNotifieeIs(true);
  ends.replicaRoot->communityIs("n")->aclIs("a");
  ends.settle();
  EXPECT_EQ(trigger->ends, nullptr) << "the writer did not transmit";
  ASSERT_TRUE(ends.source->community("n"));
  EXPECT_EQ(ends.source->community("n")->acl(), "a");
  ends.expectInStep([&](Snmp::Config& config, bool byWriter) {
    config.community("n")->aclIs(byWriter ? "w" : "r");
  });
}

/// Once the close deletes the replica's member `a`, makes `n` and removes it again, where the
/// writer's transmission had held a removal of `n` back; and if `anew`, makes it once more and
/// writes to it.
struct RemovesAtTheClose : Snmp::Config::Notifiee {
  void onView(Kiv::Name name) override { answer(name); }
  void onCommunity(Kiv::Name name) override { answer(name); }
  void onNotificationConfig(Kiv::Name name) override { answer(name); }
  void answer(Kiv::Name name) {
    Snmp::Config& config = *notifier();
    if (member && name == Kiv::Name("a") && !member->find(config, "a")) {
      Member const& removing = *std::exchange(member, nullptr);
      removing.make(config, "n");
      removing.del(config, "n");
      if (anew) {
        removing.write(config, "n", false);
      }
    }
  }
  Member const* member = nullptr;  ///< until it has answered
  bool anew = false;
};

/// Names the member `n` again, at the writer, as soon as the replica's announcement has made it.
struct NamesOnArrival : Snmp::Config::Notifiee {
  void onView(Kiv::Name name) override { answer(name); }
  void onCommunity(Kiv::Name name) override { answer(name); }
  void onNotificationConfig(Kiv::Name name) override { answer(name); }
  void answer(Kiv::Name name) {
    if (member && name == Kiv::Name("n") && member->find(*notifier(), "n")) {
      std::exchange(member, nullptr)->notify(*notifier(), "n");
    }
  }
  Member const* member = nullptr;  ///< until it has answered
};

// The replica makes a member, whose announcement reaches the writer only after the writer has
// sent its transmission, and removes it meanwhile: the transmission holds the removal back. As
// the close deletes another member, a reactor makes the member again and removes it, which makes
// the removal due; its frames wait for room. The writer names the member as soon as it hears of
// it, before the removal arrives. The naming crossed the removal, which goes: neither end keeps
// the member, or both keep the one that the reactor made anew. Before, the removal's names were
// kept as if it were still held back: the naming put the member back here, with none of its
// values, and the removal, and the member made anew, never went.
void aRefusedRemovalMadeDueAtTheClose(Framing framing) {
  for (Member const& member : members) {
    for (bool const anew : {false, true}) {
      SCOPED_TRACE(std::string(member.what) + (anew ? ", made anew" : ", removed"));
      Ends ends([&](Snmp::Config& config) {
        makeB(config);
        member.make(config, "a");
      });
      ends.forget(member, "a");
      ends.stalls = true;
      member.make(*ends.replicaRoot, "n");
      ends.replicaRoot->contactIs(std::string(400'000, 'r'));  // what follows waits for room
      ends.open(framing, member.collection);
      ends.name(framing, member.collection);
      ends.settle();
      member.del(*ends.replicaRoot, "n");
      ASSERT_EQ(ends.replica->refusedMessages(), 1U);
      auto const removes = Kiv::make<RemovesAtTheClose>();
      removes->member = &member;
      removes->anew = anew;
      removes->notifierIs(ends.replicaRoot);
      removes->isRegisteredNotifieeIs(true);
      ends.close(framing, member.collection);
      ends.settle();
      ASSERT_EQ(removes->member, nullptr) << "the close did not delete the replica's member";
      removes->notifierIs(nullptr);
      auto const names = Kiv::make<NamesOnArrival>();
      names->member = &member;
      names->notifierIs(ends.source);
      names->isRegisteredNotifieeIs(true);
      ends.stalls = false;
      ends.settle();
      EXPECT_EQ(names->member, nullptr) << "the writer never heard of the member";
      names->notifierIs(nullptr);
      EXPECT_EQ(static_cast<bool>(member.find(*ends.replicaRoot, "n")), anew);
      ends.expectInStep(
          [&](Snmp::Config& config, bool byWriter) { member.write(config, "n", byWriter); }, 1, 1);
    }
  }
}

// This end makes a view anew, and the peer, which has yet to hear of that, knows the old one by
// its first identifier. The peer's transmission opens and this end removes the view: the removal
// is held back. The peer names the view under the first identifier, which crossed its removal but
// settles the key, so the view that this end then makes there is its own, and waits to go with
// the removal before it. Before it goes, the peer, having heard of the second identifier, names
// the view again under that one. That naming crossed the removal too: it puts nothing back, and
// the new view goes whole. Before, the removal still counted as held back, so the naming took the
// new view for the old one, filed it under the second identifier, and nothing of it ever went.
void aMemberMadeWhereARemovalIsHeldBack(Framing framing) {
  Receiver at;
  auto const idOf = [&at] {
    return at.config->view("n")->kivNboAttrLogSa(at.connection.out())->entityId();
  };
  at.config->viewIs("n");
  EntityId const first = idOf();
  at.config->viewDel("n");
  at.config->viewIs("n");
  EntityId const second = idOf();
  ASSERT_EQ(first, EntityId{3});
  ASSERT_EQ(second, EntityId{7});
  at.peer.receive();

  bool const isMode = framing == Framing::mode;
  at.send({isMode ? message(root, Kiv::FwkAttr::syncMode, encoded(SyncMode::synchronizing))
                  : marker(root, view, Marker::open)});
  at.config->viewDel("n");
  ASSERT_EQ(at.connection.refusedMessages(), 1U);
  at.send({member(root, view, text("n"), first)});
  ASSERT_EQ(at.connection.unknownEntities(), 1U);
  at.config->viewIs("n")->subtreeIs({"1.3.6", Snmp::included});
  ASSERT_EQ(at.connection.refusedMessages(), 1U) << "the key was still in doubt";

  // The naming under the second identifier is applied before any flow-out runs.
  applyBeforeAnyFlowOut(at, member(root, view, text("n"), second));
  at.send({isMode ? message(root, Kiv::FwkAttr::syncMode, encoded(SyncMode::synchronized))
                  : marker(root, view, Marker::close)});

  Support::Transcript transcript;
  transcript.classIs(root, Snmp::Config::_fwkType());
  EXPECT_THAT(
      transcript.lines(at.peer.receive()),
      ElementsAre("#5 view('n') deleted", "#5 view('n') is #11", "#11 isNondestructing = False",
                  "#11 subtree open", "#11 subtree = ('1.3.6', 'included')", "#11 subtree close"));
  EXPECT_EQ(at.connection.unknownEntities(), 2U);
  EXPECT_EQ(at.connection.refusedMessages(), 1U) << at.connection.lastError();
  ASSERT_TRUE(at.config->view("n"));
  EXPECT_EQ(idOf(), EntityId{11});
  EXPECT_TRUE(at.connection.isOpen()) << at.connection.lastError();
  EXPECT_FALSE(at.connection.demuxer().hasIncompleteInput());
}

/// An identifier of the replica's range that it has not issued, far enough ahead that it issues
/// none so high meanwhile.
EntityId unissuedOfTheReplicasRange(Kiv::NboAttrLog::Demuxer const& replicas) {
  U64 last = 0;
  for (U64 value = 1; value < 10'000; value += 2) {
    last = replicas.isIssuedHere({value}) ? value : last;
  }
  EXPECT_NE(last, 0U);
  return {last + 4 * 1000};
}

// Both ends make the same member at once, the writer under an identifier of the replica's range
// that the replica has not issued. The announcements cross, and each end takes the other's name
// for the member. Each keeps its own as well, whichever range it is of, since the other end goes
// on under the name that it took: before, the writer let go of the name that it had chosen, as it
// was not of its range, and all that the replica wrote of the member met nothing there. The writer
// then announces the member again under the name that it took, the replica's, and the replica
// goes on under that one.
void aMemberMadeAtBothEndsUnderANameOfTheReplicasRange(Framing /*none*/) {
  for (Member const& member : members) {
    for (bool const announcesAgain : {false, true}) {
      SCOPED_TRACE(std::string(member.what) + (announcesAgain ? ", announced again" : ""));
      Ends ends(makeB);
      member.make(*ends.replicaRoot, "n");  // told of, and not yet delivered
      EntityId const chosen = unissuedOfTheReplicasRange(ends.replica->demuxer());

      Kiv::StreamAdapter& owner = ends.writers();
      {
        Kiv::ScopedFlag const unheard(owner.kiv_bitSet(), Kiv::ReactorFlags::muted);
        member.make(*ends.source, "n");
      }
      Ptr<Kiv::StreamAdapter> const its =
          member.find(*ends.source, "n")
              ->kivNboAttrLogSaIs(owner.kiv_bitSet() & Kiv::StreamAdapter::inheritedFlagsMask() &
                                      Kiv::ReactorFlags::notificationBitMask(),
                                  1, ends.writer->out(), owner.msgChannel());
      its->doEntityIdIs(chosen, ends.writer->demuxer(), false);
      member.notify(*ends.source, "n");
      its->doThis();  // what it holds follows, as for any new member
      ends.settle();
      if (announcesAgain) {
        member.notify(*ends.source, "n");
      }
      ends.expectInStep(
          [&](Snmp::Config& config, bool byWriter) { member.write(config, "n", byWriter); });
    }
  }
}

// The same, with a peer that lets go of the name that it gave the member once it has taken this
// end's, and announces the member again under that one: this end goes on under the name that
// the peer has announced last, which is the one that the peer answers to, and the peer's own
// still reaches the member.
void aMemberThatThePeerAnnouncesAgainUnderThisEndsName(Framing /*none*/) {
  Receiver at;
  at.config->communityIs("n");
  EntityId const ours = at.config->community("n")->kivNboAttrLogSa(at.connection.out())->entityId();
  constexpr EntityId theirs{101};  // of the peer's range, as the root's 5 is
  at.send({member(root, community, text("n"), theirs)});
  at.peer.receive();
  at.send({member(root, community, text("n"), ours)});
  at.config->community("n")->aclIs("mine");
  Support::Transcript transcript;
  transcript.classIs(ours, Snmp::Community::_fwkType());
  transcript.classIs(theirs, Snmp::Community::_fwkType());
  EXPECT_THAT(transcript.lines(at.peer.receive()),
              ElementsAre("#" + std::to_string(ours.value) + " acl = 'mine'"));

  at.send({wholeString(theirs, acl, "theirs")});
  EXPECT_EQ(at.config->community("n")->acl(), "theirs");
  EXPECT_EQ(at.connection.unknownEntities(), 0U);
  EXPECT_TRUE(at.connection.isOpen()) << at.connection.lastError();
  EXPECT_EQ(at.connection.refusedMessages(), 0U) << at.connection.lastError();

  // A string of the member that is half sent as the peer names it again, under one name and then
  // the other, goes on under the one that it began under, the peer's, whichever the member is filed
  // under meanwhile.
  at.send({member(root, community, text("n"), theirs)});
  at.peer.receive();
  std::string const longAcl(4'000'000, 'l');  // more than the room and the socket: half sent
  at.config->community("n")->aclIs(longAcl);
  at.send({member(root, community, text("n"), ours)});
  at.send({member(root, community, text("n"), theirs)});
  at.send({member(root, community, text("n"), ours)});
  std::size_t sent = 0;
  for (Frame const& frame : at.peer.receive()) {
    EXPECT_EQ(frame.header.entityId, theirs) << transcript.line(frame).substr(0, 40);
    sent += frame.payload.size();
  }
  EXPECT_GT(sent, longAcl.size());
  EXPECT_TRUE(at.connection.isOpen()) << at.connection.lastError();
  EXPECT_FALSE(at.connection.demuxer().hasFlowOut());
}

struct Row {
  char const* name;
  std::vector<Framing> framings;
  void (*play)(Framing framing);
};

Row const rows[] = {
    {"AMemberMadeAnewInOneAnnouncement",
     {Framing::none, Framing::markers, Framing::mode},
     madeAnewInOneAnnouncement},
    {"AfterThePeersAbort", {Framing::markers}, afterThePeersAbort},
    {"AnIdentifierOfThisEndsRangeNotIssuedYet",
     {Framing::none, Framing::markers, Framing::mode},
     anIdentifierOfThisEndsRangeNotIssuedYet},
    {"ATransmissionCutShortByItsMembersRemoval",
     {Framing::none},
     aTransmissionCutShortByItsMembersRemoval},
    {"ATransmissionCutShortByARemovalThatThePeerOverrules",
     {Framing::none},
     aTransmissionCutShortByARemovalThatThePeerOverrules},
    {"AMemberPutOnTheLogByItsOwnersType",
     {Framing::markers, Framing::mode},
     aMemberPutOnTheLogByItsOwnersType},
    {"AFlowOutStepDecidesEachKey", {Framing::markers, Framing::mode}, aFlowOutStepDecidesEachKey},
    {"AKeySweptWhileItsChangeWaits",
     {Framing::markers, Framing::mode},
     aKeySweptWhileItsChangeWaits},
    {"AMemberThatThePeerAnnounced", {Framing::markers}, aMemberThatThePeerAnnounced},
    {"ARefusedRemovalMadeDueAtTheClose",
     {Framing::markers, Framing::mode},
     aRefusedRemovalMadeDueAtTheClose},
    {"AMemberMadeWhereARemovalIsHeldBack",
     {Framing::markers, Framing::mode},
     aMemberMadeWhereARemovalIsHeldBack},
    {"AMemberMadeAtBothEndsUnderANameOfTheReplicasRange",
     {Framing::none},
     aMemberMadeAtBothEndsUnderANameOfTheReplicasRange},
    {"AMemberThatThePeerAnnouncesAgainUnderThisEndsName",
     {Framing::none},
     aMemberThatThePeerAnnouncesAgainUnderThisEndsName},
};

struct Case {
  Row const* row;
  Framing framing;
};

void PrintTo(Case const& c, std::ostream* out) {
  *out << c.row->name << " in framing " << nameOf(c.framing);
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (Row const& row : rows) {
    for (Framing const framing : row.framings) {
      all.push_back({&row, framing});
    }
  }
  return all;
}

class PeerForms : public testing::TestWithParam<Case> {};

TEST_P(PeerForms, LeaveBothEndsInStep) { GetParam().row->play(GetParam().framing); }

INSTANTIATE_TEST_SUITE_P(Rows, PeerForms, testing::ValuesIn(cases()),
                         [](testing::TestParamInfo<Case> const& param) {
                           return std::string(param.param.row->name) + "_" +
                                  nameOf(param.param.framing);
                         });

}  // namespace
}  // namespace Receiving
