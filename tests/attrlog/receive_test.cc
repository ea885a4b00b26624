// What well-formed messages do at the receiving end.

#include "orvane/attrlog/adapters.h"
#include "tests/attrlog/receiving.h"
#include "tests/support/link.h"
#include "tests/support/sample.h"
#include "tests/support/transcript.h"

namespace Receiving {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;
using testing::UnorderedElementsAre;
using SyncMode = Kiv::StreamAdapter::SyncMode;

constexpr AttributeId envelope = Kiv::FwkAttr::envelope;
constexpr AttributeId subtree = 259;       // of a view
constexpr AttributeId notification = 261;  // of a notification configuration

// Builds the message that frames a transmission of the whole entity, as opposed to a marker, which
// frames that of one attribute.
Frame syncMode(EntityId entity, SyncMode mode) {
  return message(entity, Kiv::FwkAttr::syncMode, encoded(mode));
}

// Each test drives one open connection through `send` and reads the outcome from `config`, from
// the witness and from the connection's counters. The base is protected, so the test bodies, which
// are derived from this class, use its members directly.
class Receive : public testing::Test, protected Receiver {
 protected:
  // Runs after each test and so adds three claims to it: the connection has survived, exactly
  // `refusals` messages or local changes were refused, and nothing is left to send. A test that
  // provokes a refusal has to set `refusals`, and one that causes traffic has to take it with
  // `peer.receive()` first, or it fails here.
  void TearDown() override {
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.refusedMessages(), refusals) << connection.lastError();
    EXPECT_THAT(peer.receive(), IsEmpty()) << "something was echoed";
  }

  // False while a string is partly received or a full transmission is open, that is, while the end
  // of the stream would cut something short.
  bool isAtRest() const { return !connection.demuxer().hasIncompleteInput(); }

  /// Views "a", "b" and "c" under 13, 17 and 21, unseen by the witness.
  void addViews() {
    // The three identifiers are fixed so that a test can name a member again under the same one.
    // Clearing `told` afterwards lets the tests expect just what follows the set-up.
    send({member(root, view, text("a"), {13}), member(root, view, text("b"), {17}),
          member(root, view, text("c"), {21})});
    witness->told.clear();
  }

  /// Hands the configuration's adapter a message with an input of its own, and gives the answer.
  Support::Lines answerTo(Frame const& frame) {
    // Bypasses the demuxer. Because the input is not the connection's own, the adapter treats the
    // message as a question: it writes its local value to the peer instead of applying the
    // payload.
    adapter(root).handleAttrDeserialization(frame.header.attributeId, {},
                                            static_cast<U32>(frame.payload.size()),
                                            Kiv::make<Kiv::NboAttrLog::In>(frame.payload));
    // The answers do not include the announcement of the root, so the transcript has to be told
    // its class before it can print attribute names. The root prints as #5 and `other` as #9.
    Support::Transcript transcript;
    transcript.classIs(root, Snmp::Config::_fwkType());
    return transcript.lines(peer.receive());
  }

  // Records each notification in `told` and then runs `then`, so a reactor under test finds the
  // event that woke it in `told.back()`.
  Ptr<Witness> witness = Witness::of(config);
  // The refusals that `TearDown` expects in total, counted from the opening of the connection.
  U64 refusals = 0;
};

// A number without an enumerator is kept as it came, so a value from a peer with more enumerators
// is not lost. It is counted, not refused: `refusals` stays 0.
TEST_F(Receive, AnUndefinedEnumerationNumberInAScalarIsCountedAndStored) {
  send({message(root, notificationsGlobalEnabled, encoded(Snmp::notifDisabled))});
  EXPECT_EQ(connection.unknownEnums(), 0U);

  // Two such numbers, 7 in the root and -1 in a member, make the count 2. The user's key is its
  // name together with its security model, hence the two-part key in the lookup below.
  send({message(root, notificationsGlobalEnabled, encoded(7)),
        member(root, user, text("u") + encoded(Snmp::v3), other),
        message(other, /*privacyType*/ 261, encoded(-1))});
  EXPECT_EQ(config->notificationsGlobalEnabled(), 7);
  EXPECT_EQ(config->user({"u", Snmp::v3})->privacyType(), -1);
  EXPECT_EQ(connection.unknownEnums(), 2U);
}

// The next message is found by the length in the header and not by where the adapter stopped
// reading. Without that, the surplus bytes after the boolean would be taken for a header and
// "next" would not arrive.
TEST_F(Receive, WhatAnAdapterLeavesUnreadIsSkipped) {
  send({message(root, serviceEnabled, encoded(true) + "from a newer peer"),
        wholeString(root, contact, "next")});
  EXPECT_TRUE(config->serviceEnabled());
  EXPECT_EQ(config->contact(), "next");
}

// Both ends may delete and send at the same time, so an identifier that is no longer known is
// normal traffic. It is counted apart from the refusals and leaves no error text.
TEST_F(Receive, AMessageOrReferenceThatCrossedADeletionIsCounted) {
  send({announcement(text("Snmp::SysConfig"), text("system"), other),
        message(root, sysConfig, encoded(other)), member(root, view, text("v"), {13}),
        message(root, -view, text("v"))});
  EXPECT_EQ(config->sysConfig(), connection.dir()->entity<Snmp::SysConfig>("system"));

  // The view under 13 is gone by now. The marker addressed to it counts once, and the reference to
  // it counts once more and is stored as null, replacing the earlier `sysConfig`.
  send({marker({13}, subtree, Marker::open), message(root, sysConfig, encoded(EntityId{13}))});
  EXPECT_FALSE(config->sysConfig());
  EXPECT_EQ(connection.unknownEntities(), 2U);
  EXPECT_EQ(connection.lastError(), "");
}

TEST_F(Receive, AMessageIsRefusedWhileAnotherIsBeingApplied) {
  // The adapter is put in the middle of applying a change by hand, outside any scope.
  Kiv::ScopedValue const unchecked(Kiv::NboAttrLog::checksInvariants, false);
  // With this flag set the adapter looks as if it were inside another message. The invariant
  // checks are off for the scope of the test because no real application stands behind the flag.
  adapter(root).kiv_bitSet().flagIs(Kiv::ReactorFlags::applyingReceived, true);
  send({wholeString(root, contact, "nested")});
  refusals = 1;
  EXPECT_EQ(connection.lastError(), "entity reactor is already active");
  // The refused message must not clear a flag that it did not set, or the outer application would
  // lose its protection half-way.
  EXPECT_TRUE(adapter(root).has(Kiv::ReactorFlags::applyingReceived));
  EXPECT_EQ(config->contact(), "");
}

// A change made by a reactor is this end's own, even though it happens while a received one is
// being applied. The one frame sent is `serviceEnabled`; a second, for `contact`, would be an
// echo.
TEST_F(Receive, WhatAReactorChangesInTurnIsSentAndTheReceivedChangeIsNot) {
  witness->then = [&] { config->serviceEnabledIs(true); };
  send({wholeString(root, contact, "noc")});
  auto const sent = peer.receive();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].header.attributeId, serviceEnabled);
}

// Strings.

TEST_F(Receive, AStringIsAppliedOnceWhenItsLastChunkArrives) {
  // The numbers in a chunk are the total length and the offset of its bytes: 6 in all, "ab" at 0,
  // "cd" at 2. The empty message in between neither continues the pending string nor ends it.
  send({chunk(root, contact, 6, 0, "ab"), message(root, contact, ""),
        chunk(root, contact, 6, 2, "cd")});
  EXPECT_EQ(config->contact(), "");
  // An adapter has one pending string, and this tells which attribute it belongs to.
  EXPECT_TRUE(adapter(root).handlingFlowInFor(contact));
  EXPECT_FALSE(adapter(root).handlingFlowInFor(location));

  // "ef" at 4 reaches the total of 6, so the string is applied as a whole with a single
  // notification. The same empty message, now that nothing is pending, is a complete empty string
  // and clears the contact.
  send({chunk(root, contact, 6, 4, "ef"), message(root, contact, "")});
  EXPECT_THAT(witness->told, ElementsAre("contact=abcdef", "contact="));
  EXPECT_TRUE(isAtRest());
}

// To continue a string, a chunk must have the same attribute and total, start where the last one
// ended, and stay within the total.
TEST_F(Receive, AChunkThatDoesNotContinueThePendingStringIsRefusedAndLeavesItPending) {
  send({chunk(root, contact, 4, 0, "ab")});
  // After "ab" of 4 the next offset is 2. In turn: another attribute, another attribute sent
  // whole, a gap at 3, a total of 5, and three bytes at 2, which would end at 5 and overrun the
  // total.
  for (Frame const& stray : {chunk(root, location, 4, 2, "XY"), wholeString(root, location, "XY"),
                             chunk(root, contact, 4, 3, "X"), chunk(root, contact, 5, 2, "XYZ"),
                             chunk(root, contact, 4, 2, "XYZ")}) {
    send({stray});
    EXPECT_EQ(connection.refusedMessages(), ++refusals);
  }
  // The correct chunk still completes "abcd", which shows that none of the strays altered the
  // buffer or the offset.
  send({chunk(root, contact, 4, 2, "cd")});
  EXPECT_THAT(witness->told, ElementsAre("contact=abcd"));
  EXPECT_EQ(config->location(), "");
}

// An abort and a close both discard what has arrived of a string, provided that entity and
// attribute match. An opening marker does not, even for the right attribute.
TEST_F(Receive, OnlyAMarkerOfItsOwnAttributeDropsAPendingString) {
  constexpr AttributeId authKey = 260;
  constexpr AttributeId groupName = 389;
  send({member(root, user, text("u") + encoded(Snmp::v3), other)});
  auto const alice = config->user({"u", Snmp::v3});

  for (Marker const ending : {Marker::abort, Marker::close}) {
    // Three markers that must leave the string pending: one for another attribute, one for another
    // entity, and one that opens instead of ending.
    send({chunk(other, authKey, 4, 0, "ab"), marker(other, groupName, ending),
          marker(root, authKey, ending), marker(other, authKey, Marker::open)});
    EXPECT_TRUE(adapter(other).handlingFlowInFor(authKey));
    send({marker(other, authKey, ending)});
    EXPECT_TRUE(isAtRest());
  }
  // A whole string for another attribute would be refused if the key were still pending. The key
  // itself stays empty, so the dropped "ab" was not stored in part.
  send({wholeString(other, groupName, "admins")});
  EXPECT_EQ(alice->group(), "admins");
  EXPECT_EQ(alice->authLocalizedKey(), "");
}

// The local value is set but not sent, which `TearDown` confirms, and the collision counts as one
// refusal. The peer's string goes on undisturbed and overwrites "local" when its last chunk
// arrives.
TEST_F(Receive, ALocalChangeThatCollidesWithAPendingStringIsCounted) {
  send({chunk(root, contact, 4, 0, "ab")});
  config->contactIs("local");
  refusals = 1;
  send({chunk(root, contact, 4, 2, "cd")});
  EXPECT_EQ(config->contact(), "abcd");
}

TEST_F(Receive, EachEntityHasAPendingStringOfItsOwn) {
  // With the root at 5 this is 4294967301. A lookup that kept just the low 32 bits would take the
  // two for one entity and mix their strings, whose chunks are interleaved here for that reason.
  constexpr EntityId twin{root.value | U64{1} << 32};  // differs only in the high half
  send({member(root, community, text("c"), twin), chunk(root, contact, 2, 0, "a"),
        chunk(twin, /*acl*/ 261, 2, 0, "x"), chunk(root, contact, 2, 1, "b"),
        chunk(twin, 261, 2, 1, "y")});
  EXPECT_EQ(config->contact(), "ab");
  EXPECT_EQ(config->community("c")->acl(), "xy");
}

// Members and full transmissions.

TEST_F(Receive, AMemberAnnouncedAgainStaysAndAnswersOnlyToItsNewIdentifier) {
  // Leaves a string pending under the old identifier, so that the test also shows what becomes of
  // it when the member moves to a new one.
  send({member(root, community, text("c"), other), chunk(other, /*acl*/ 261, 4, 0, "ab")});
  Ptr<Snmp::Community> const first = config->community("c");

  send({member(root, community, text("c"), {13}), wholeString({13}, 261, "new"),
        wholeString(other, 261, "old")});
  // The same object is kept, since key and construction are unchanged. The string sent to 13 lands
  // and the one sent to the old identifier counts as an unknown entity. The "ab" pending under the
  // old identifier is dropped with it; otherwise the stream would not be at rest.
  EXPECT_EQ(config->community("c"), first);
  EXPECT_EQ(first->acl(), "new");
  EXPECT_EQ(connection.unknownEntities(), 1U);
  EXPECT_TRUE(isAtRest());
}

// The description is given at construction and cannot be changed later, so a member that differs
// in it has to be made anew although its key is the same.
TEST_F(Receive, AMemberAnnouncedWithAnotherDescriptionIsReplaced) {
  send({member(root, notificationConfig, text("link") + text("old"), other)});
  Ptr<Snmp::NotificationConfig> const old = config->notificationConfig("link");

  // The old one is still alive and has this identifier, but is no member any more.
  send({member(root, notificationConfig, text("link") + text("new"), other),
        wholeString(other, /*strip*/ 262, "x")});
  // The first "+link" is the original member; the replacement is told as a removal and an
  // addition. The later string goes to the new member, although `old` keeps the previous object
  // alive and both were announced under the same identifier.
  EXPECT_THAT(witness->told, ElementsAre("+link", "-link", "+link"));
  EXPECT_EQ(config->notificationConfig("link")->description(), "new");
  EXPECT_EQ(config->notificationConfig("link")->strip(), "x");
  EXPECT_EQ(old->strip(), "");
}

// A member that is new here, and one made in place of this end's under its key. Before, a reactor
// of the latter saw no identifier and no parent.
TEST_F(Receive, AReactorCanTellWhichMemberIsBeingMadeForThePeer) {
  auto const* const constrainer = Kiv::MsgChannel::constrainer();
  std::pair<EntityId, Kiv::Entity*> seen;
  witness->then = [&] {
    // Replacing a member also reports a removal, which must not overwrite what was seen during the
    // addition.
    if (witness->told.back()[0] == '+') {
      seen = {constrainer->deserializingEid(), constrainer->deserializingInParent()};
    }
  };
  send({member(root, view, text("v"), other)});
  EXPECT_EQ(seen.first, other);
  EXPECT_EQ(seen.second, config.ptr());
  send({member(root, notificationConfig, text("link") + text("old"), {13})});
  // Adding the member under 13 has filled `seen` as well, so it is cleared to prove that the
  // replacement under 17 sets it again.
  seen = {};
  send({member(root, notificationConfig, text("link") + text("new"), {17})});
  EXPECT_EQ(config->notificationConfig("link")->description(), "new");
  EXPECT_EQ(seen.first, EntityId{17});
  EXPECT_EQ(seen.second, config.ptr());
  // The parent is known just while a member is being made, so it must be null again once the
  // message is done.
  EXPECT_EQ(constrainer->deserializingInParent(), nullptr);
}

TEST_F(Receive, AFullTransmissionOfEntitiesDeletesThoseThatItDidNotName) {
  addViews();
  // Linked without a notification, so the witness does not hear of it and the peer has no
  // identifier for it. The sweep has to go through the collection itself to find it, not through
  // the adapters on the log.
  config->newView("never on the log");
  send({marker(root, view, Marker::open), member(root, view, text("b"), {17}),
        member(root, view, text("d"), {25})});
  // "b" was here under the same identifier, so naming it again confirms it without a notification.
  // Nothing is deleted before the closing marker.
  EXPECT_THAT(witness->told, ElementsAre("+d"));
  EXPECT_TRUE(adapter(root).handlingFlowInFor(view));

  send({marker(root, view, Marker::close)});
  EXPECT_THAT(witness->told, UnorderedElementsAre("+d", "-a", "-c", "-never on the log"));
  // The root, "b" and "d": the adapters of "a" and "c" went with their members.
  EXPECT_EQ(connection.demuxer().reactorCount(), 3U);
  EXPECT_TRUE(isAtRest());
}

// Values have no adapters of their own, so an opening marker marks the ones present and each that
// arrives loses its mark. This must happen even if the value is the same and no change is
// reported, or "red" would be swept with "blue".
TEST_F(Receive, AFullTransmissionOfValuesKeepsOneThatCameAgainUnchanged) {
  auto const named = [](char const* name) {
    return message(root, vrf, text(name) + encoded(true));
  };
  // The abort ends the transmission without a sweep, so both values are still here.
  send({named("red"), named("blue"), marker(root, vrf, Marker::open), named("red"),
        marker(root, vrf, Marker::abort)});
  EXPECT_EQ(config->vrfMap().size(), 2U);
  EXPECT_TRUE(isAtRest());

  send({marker(root, vrf, Marker::close)});  // the marks have outlasted the abort
  EXPECT_EQ(config->vrfMap().size(), 1U);
  EXPECT_TRUE(config->vrf(L3::VrfName("red")));
}

// If the sweep looked for stale members until it found none, a reactor that restores each of them
// would keep it going forever. It has to visit each stale member once.
TEST_F(Receive, AClosingMarkerEndsThoughAReactorPutsBackWhatItDeletes) {
  addViews();
  connection.accessIs(Access::replica());  // so what is put back gets no adapter, and looks stale
  witness->then = [&] {
    // The limit of 99 turns an endless sweep into a failed expectation instead of a hanging test.
    if (std::string const last = witness->told.back();
        last[0] == '-' && witness->told.size() < 99) {
      config->viewIs(last.substr(1));
    }
  };
  send({marker(root, view, Marker::open), marker(root, view, Marker::close)});
  // One refusal for each member put back, as this end is now a read-only replica.
  refusals = 3;
  EXPECT_THAT(witness->told, UnorderedElementsAre("-a", "+a", "-b", "+b", "-c", "+c"));
}

// The reactor replaces all three views while the sweep is at its first. The sweep must then
// recognise that "b" and "c" are no longer the members it had found stale, and not delete the new
// ones by key.
TEST_F(Receive, AClosingMarkerSparesAMemberThatAReactorMadeAnewBeforeItsTurn) {
  addViews();
  bool isFirst = true;
  witness->then = [&] {
    // The flag is cleared before the changes below, because they notify this same reactor again.
    if (std::exchange(isFirst, false)) {
      config->viewDelAll();
      for (char const* const name : {"a", "b", "c"}) {
        config->viewIs(name);
      }
    }
  };
  send({marker(root, view, Marker::open), marker(root, view, Marker::close)});
  EXPECT_EQ(config->viewMap().size(), 3U);
  // The new members are local changes and are sent. Taking them here also leaves nothing for the
  // check in `TearDown`.
  EXPECT_THAT(peer.receive(), Not(IsEmpty()));
}

// State for incoming transmissions is made on demand. A class that has nothing to assemble or
// sweep gets none, and a marker for a scalar creates no transmission even where the class can have
// one.
TEST_F(Receive, AnOpeningMarkerMakesAFlowInOnlyForAClassWithAStringOrACollection) {
  send({announcement(text("Snmp::Counters"), text("c"), other), marker(other, 258, Marker::open),
        marker(root, serviceEnabled, Marker::open)});
  EXPECT_FALSE(adapter(other).flowIn());
  ASSERT_TRUE(adapter(root).flowIn());
  EXPECT_FALSE(adapter(root).handlingFlowInFor(serviceEnabled));

  send({marker(root, serviceEnabled, Marker::close)});
  // The marker for `other` was not closed, yet the stream is at rest, since it opened nothing.
  EXPECT_TRUE(isAtRest());
}

// The synchronisation mode.

TEST_F(Receive, SynchronizingOpensEveryCollectionAndTheNextModeClosesThem) {
  addViews();
  auto const entry = connection.dir()->entry("snmp");
  // One mode message does the work of an opening marker for each collection of the entity: views
  // and values are both stale until named, and just "b" is.
  send({message(root, vrf, text("red") + encoded(true)), syncMode(root, SyncMode::synchronizing),
        member(root, view, text("b"), {17})});
  EXPECT_EQ(adapter(root).syncMode(), SyncMode::synchronizing);
  EXPECT_EQ(entry->state(), Kiv::Dir::Entry::entered);
  EXPECT_FALSE(isAtRest());  // a stream that ended here would end inside a transmission

  send({syncMode(root, SyncMode::synchronized)});
  // The first "vrf" is the arrival of "red", before the mode changed, and the second its removal.
  // "a" and "c" go as they would at a closing marker.
  EXPECT_THAT(witness->told, UnorderedElementsAre("vrf", "-a", "-c", "vrf"));
  EXPECT_EQ(config->vrfMap().size(), 0U);
  EXPECT_EQ(entry->state(), Kiv::Dir::Entry::synchronized);
  EXPECT_TRUE(isAtRest());
}

// Sends the same transmission to two fresh receivers, framed once by markers and once by modes,
// and requires the same traffic back from both.
TEST(FullTransmission, WhatAReactorChangesAsItDeletesIsSentWhetherMarkersOrModesFramedIt) {
  std::vector<Support::Lines> sent;
  for (auto const& [opening, closing] : std::vector<std::pair<Frame, Frame>>{
           {marker(root, view, Marker::open), marker(root, view, Marker::close)},
           {syncMode(root, SyncMode::synchronizing), syncMode(root, SyncMode::synchronized)}}) {
    Receiver at;
    // The witness is attached after this, so it is not told of the two additions.
    at.send({member(root, view, text("a"), {13}), member(root, view, text("b"), {17})});
    auto const witness = Witness::of(at.config);
    witness->then = [&] {
      if (witness->told.back() == "-a") {
        at.config->viewIs("new");
      }
    };
    at.send({opening, member(root, view, text("b"), {17}), closing});
    EXPECT_THAT(witness->told, ElementsAre("-a", "+new"));

    Support::Transcript transcript;
    transcript.classIs(root, Snmp::Config::_fwkType());
    sent.push_back(transcript.lines(at.peer.receive()));
    // The identifier is chosen by this end, so the line is compared up to the "#". That both runs
    // give the same one is covered by comparing the complete transcripts below.
    EXPECT_THAT(sent.back(), Contains(StartsWith("#5 view('new') is #")));
    EXPECT_EQ(at.connection.refusedMessages(), 0U) << at.connection.lastError();
  }
  EXPECT_EQ(sent[0], sent[1]);
}

/// A first full sync fills a collection that held nothing as it opened. Whatever this end changes
/// there meanwhile is judged as in any other, by what the peer has named and not by what is here:
/// what it makes is held back and swept, unless the peer names it, however it got there; what it
/// removes of what the peer named, or makes where the peer has removed a member, is its own and is
/// sent.
TEST(FullTransmission, ChangesHereWhileAnEmptyCollectionFillsAreJudgedAsAnyWhetherMarkersOrModes) {
  // One change at this end and its expected outcome. `refused` counts the local changes held back,
  // and `sent` holds beginnings of lines; if it is empty, no line about a view may appear.
  struct Case {
    char const* name;
    std::function<void(Receiver& at)> during;  // between the peer's "a" and its "b"
    std::vector<std::string> views;            // at the end
    U64 refused;
    std::vector<std::string> sent;  // to the peer, beside what it always gets
  };
  // The calls that are special to this class, such as switching its notifications off, need the
  // concrete adapter type. The cast is to a reference, so a wrong type throws instead of giving
  // null.
  auto const ownerAdapter = [](Receiver& at) -> Snmp::Config::KivNboAttrLogSa& {
    return dynamic_cast<Snmp::Config::KivNboAttrLogSa&>(at.adapter(root));
  };
  // The peer names "c", and a reactor does `react` as it arrives. Gives what the reactor was told.
  auto const asCArrives = [](Receiver& at, std::function<void()> const& react) {
    auto const witness = Witness::of(at.config);
    witness->then = [&] {
      if (witness->told.back() == "+c") {
        react();
      }
    };
    at.send({member(root, view, text("c"), {21})});
    // The reactor refers to locals of this function and must not run after it returns. This also
    // limits `react` to the arrival of "c".
    witness->then = [] {};
    return witness->told;
  };
  // In each case the peer has named "a" before `during` runs and names "b" after it. So "a" is
  // confirmed, "b" is not yet, and any other key is unnamed unless the case sends it.
  Case const cases[] = {
      {"a member made here is held back and swept",
       [](Receiver& at) { at.config->viewIs("x"); },
       {"a", "b"},
       1,
       {}},
      {"one linked silently is swept",
       [](Receiver& at) { at.config->newView("x"); },
       {"a", "b"},
       0,
       {}},
      {"one made while the adapter is switched off is swept",
       [&](Receiver& at) {
         // With notifications off the adapter does not learn of "x", so no refusal is counted. The
         // sweep removes it all the same, because it judges by what the peer has named.
         ownerAdapter(at).hasNotificationActiveIs(false);
         at.config->viewIs("x");
         ownerAdapter(at).hasNotificationActiveIs(true);
       },
       {"a", "b"},
       0,
       {}},
      {"a key that the peer has not named, told of empty and then made, is held back and swept",
       [](Receiver& at) {
         // Two refusals: one for the notification that "z" is absent, the other for making it. A
         // notification about an unnamed key must not pass for the peer having named it.
         at.config->viewNotify("z");
         at.config->viewIs("z");
       },
       {"a", "b"},
       2,
       {}},
      {"the peer's member, taken off the log and told of again, is sent and stays",
       [&](Receiver& at) {
         // Without its adapter "a" looks like a member that was made here. That the peer named it
         // is remembered apart from the adapter, so it is sent again and survives the sweep.
         ownerAdapter(at).viewNboAttrLogAdapterDel(at.config->view("a"));
         at.config->viewNotify("a");
       },
       {"a", "b"},
       0,
       {"#5 view('a') is #"}},
      {"one that the peer then names stays",
       [](Receiver& at) { at.config->viewIs("b"); },
       {"a", "b"},
       1,
       {}},
      {"one that a reactor makes as a member arrives is held back too",
       [&](Receiver& at) {
         EXPECT_THAT(asCArrives(at, [&] { at.config->viewIs("r"); }), ElementsAre("+c", "+r"));
       },
       {"a", "b", "c"},
       1,
       {}},
      {"one that a reactor removes as it arrives was named: made here again, it is sent",
       [&](Receiver& at) {
         // The removal is this end's own decision about a member that the peer had named. Making
         // "c" again outside the reactor is therefore sent too, and not held back as in the case
         // of "x".
         EXPECT_THAT(asCArrives(at, [&] { at.config->viewDel("c"); }), ElementsAre("+c", "-c"));
         at.config->viewIs("c");
       },
       {"a", "b", "c"},
       0,
       {"#5 view('c') is #"}},
      {"a named member removed here is sent",
       [](Receiver& at) { at.config->viewDel("a"); },
       {"b"},
       0,
       {"#5 view('a') deleted"}},
      {"a member made where the peer has removed one is sent",
       [](Receiver& at) {
         // The removal by the peer settles what it has to say about "a". A later "a" of this end
         // does not compete with the transmission, so it is sent and is not swept.
         at.send({message(root, -view, text("a"))});
         at.config->viewIs("a");
       },
       {"a", "b"},
       0,
       {"#5 view('a') is #"}},
  };
  for (Case const& each : cases) {
    for (bool const byMode : {false, true}) {
      // Names the case and the framing in a failure, as the expectations below are shared by all
      // the runs.
      SCOPED_TRACE(std::string(each.name) + (byMode ? ", in a mode" : ", between markers"));
      Receiver at;
      at.send({byMode ? message(root, Kiv::FwkAttr::syncMode, encoded(SyncMode::synchronizing))
                      : marker(root, view, Marker::open),
               member(root, view, text("a"), {13})});
      each.during(at);
      at.send({member(root, view, text("b"), {17}),
               byMode ? message(root, Kiv::FwkAttr::syncMode, encoded(SyncMode::synchronized))
                      : marker(root, view, Marker::close)});

      std::vector<std::string> views;
      // Inside this loop `view` is the member and hides the attribute identifier of the same name.
      for (auto const& view : at.config->viewMap()) {
        views.push_back(std::string(view->name().charPtr()));
      }
      std::ranges::sort(views);
      EXPECT_EQ(views, each.views);
      EXPECT_EQ(at.connection.refusedMessages(), each.refused) << at.connection.lastError();
      EXPECT_TRUE(at.connection.isOpen());
      Support::Transcript transcript;
      transcript.classIs(root, Snmp::Config::_fwkType());
      Support::Lines const lines = transcript.lines(at.peer.receive());
      // Other lines may be among those sent, so each expected one is looked for by itself.
      for (std::string const& expected : each.sent) {
        EXPECT_THAT(lines, Contains(StartsWith(expected)));
      }
      if (each.sent.empty()) {
        EXPECT_THAT(lines, Not(Contains(HasSubstr("view("))));
      }
    }
  }
}

// The adapters meet through the shared directory: `same` and `different` announce the entity that
// this fixture's connection has already. A mode is passed on to the adapters that know it by the
// same identifier, if that is odd.
TEST_F(Receive, TheModeReachesTheEntitysAdaptersOfTheSameOddIdentifierOnEveryLog) {
  auto const announce = [](EntityId id) {
    return announcement(text("Snmp::Config"), text("snmp"), id);
  };
  constexpr EntityId even{6};
  Support::RawPeer same(Access::replica(), connection.dir());
  Support::RawPeer different(Access::replica(), connection.dir());
  same.send(announce(root));
  different.send(announce(even));
  // Uses the same identifier but has a directory and an entity of its own, so the mode must not
  // reach it.
  Receiver const unrelated;
  auto const modeAt = [&](Kiv::Connection const& end) {
    return config->kivNboAttrLogSa(end.out())->syncMode();
  };

  send({syncMode(root, SyncMode::synchronized)});
  // Sent to the even identifier 6, this changes nothing even on its own log, as the expectation
  // for `different` shows.
  different.send(syncMode(even, SyncMode::synchronizing));
  EXPECT_EQ(modeAt(same.connection()), SyncMode::synchronized);
  EXPECT_EQ(modeAt(different.connection()), SyncMode::unsynchronized);
  EXPECT_EQ(unrelated.adapter(root).syncMode(), SyncMode::unsynchronized);
}

TEST(MsgChannel, FollowsWhatThePeerLastDid) {
  using Kiv::MsgChannel::Mode;
  // The demuxer is built directly, without a socket or a peer, so that the channel can be read
  // after each single frame.
  auto const channel = Kiv::make<Kiv::MsgChannel::Constrainer::KivEntry>();
  auto const demuxer = Kiv::make<Kiv::NboAttrLog::Demuxer>(Kiv::Connection::Options{
      .end = Kiv::Connection::End::accepting, .access = Access::replica(), .channel = channel});
  auto const arrive = [&](std::string const& bytes) {
    // Puts the bytes where a read would have put them and reports their number; applying them is a
    // separate step. The frame has to fit into the input space.
    demuxer->inputArrived(bytes.copy(demuxer->inputSpace().data(), bytes.size()));
    demuxer->applyInput();
  };
  // A stream starts with the preamble, so it has to arrive before the first frame.
  arrive(preamble());

  for (auto const& [frame, mode] : std::vector<std::pair<Frame, Mode>>{
           {announcement(text("Snmp::Config"), text("snmp"), root), Mode::idle},
           {message(root, serviceEnabled, encoded(true)), Mode::idle},
           {message(root, sysConfig, encoded(EntityId::none())), Mode::receiving},
           {member(root, community, text("c"), other), Mode::receiving},
           {wholeString(other, /*view*/ 259, "v"), Mode::receiving},
           {syncMode(other, SyncMode::synchronized), Mode::syncModeChanged},
           {message(root, -community, text("c")), Mode::idle}}) {
    // Reset before each frame, so that a mode left by the previous one cannot pass for the effect
    // of this one. `idle` in the table therefore means that the frame did not touch the mode.
    channel->modeIs(Mode::idle);
    arrive(Support::encodedFrame(frame));
    EXPECT_EQ(channel->mode(), mode) << frame.header.attributeId;
  }
}

// Envelopes.

TEST_F(Receive, AnEnvelopeCarriesTheFirstCollectionOfEntitiesThatItNames) {
  // A block of 20 bytes, an unused word, a key of 5, and 3 more up to the end of the key record.
  send({message(root, envelope,
                encoded(U16{20}, U16{32}, S32{vrf}, S32{contact}, S32{view}, S32{group}, U32{0}) +
                    text("v") + "???" + encoded(other)),
        message(other, subtree, text("1.3") + encoded(Snmp::included))});
  // `vrf` holds values and `contact` is a string, so both are passed over, and `view` is taken
  // before `group`. The first number, 20, is two halfwords and four identifiers; the second, 32,
  // is where the key record ends: 20 + 4 + 5 + 3. The identifier of the new member is read from
  // there.
  ASSERT_TRUE(config->view("v"));
  EXPECT_EQ(config->view("v")->subtreeMap().size(), 1U);

  // A deletion has no unused word and no member identifier: 8 bytes, made of two halfwords and one
  // negated attribute, and then the key.
  send({message(root, -envelope, encoded(U16{8}, U16{0}, -view) + text("v"))});
  EXPECT_FALSE(config->view("v"));
}

// Whether an entity takes envelopes depends on its class. The block of 12 is two halfwords and two
// identifiers, and with an end of 0 the member's identifier follows directly after its key and
// description.
TEST_F(Receive, ANotificationConfigurationOpensEnvelopesAndAViewDoesNot) {
  send({member(root, notificationConfig, text("link") + text(""), other),
        message(other, envelope,
                encoded(U16{12}, U16{0}, S32{view}, notification, U32{0}) + text("up") + text("d") +
                    encoded(EntityId{13}))});
  ASSERT_TRUE(config->notificationConfig("link")->notification("up"));
  EXPECT_EQ(config->notificationConfig("link")->notification("up")->description(), "d");

  // The view exists and has the collection that is named, so the refusal is due to the envelope
  // itself. The number in the error is the negated `envelope`.
  send({member(root, view, text("v"), {17}),
        message({17}, -envelope, encoded(U16{8}, U16{0}, -subtree) + text("1.3"))});
  refusals = 1;
  EXPECT_EQ(connection.lastError(), "attribute -144 of Snmp::View is not replicated");
}

// An input of the caller's.

TEST_F(Receive, AMessageWithItsOwnInputIsAnsweredWithTheLocalStateAndChangesNothing) {
  // Gives the root something of each kind to answer with, and a pending string that the questions
  // must not disturb.
  send({wholeString(root, contact, "ours"), message(root, vrf, text("red") + encoded(true)),
        member(root, view, text("v"), other), chunk(root, location, 4, 0, "ab")});
  connection.accessIs(Access::source());  // nothing is written, so the peer need not have access
  auto const before = Support::snapshot(*config);

  // The payload of a question serves to find the key, and its value is ignored. An existing value
  // or member is answered with what is here and a missing one with a deletion, whether the peer
  // asked by setting it or by deleting it.
  for (auto const& [asked, answer] : std::vector<std::pair<Frame, char const*>>{
           {message(root, serviceEnabled, encoded(true)), "#5 serviceEnabled = False"},
           {message(root, notificationsGlobalEnabled, encoded(7)),
            "#5 notificationsGlobalEnabled = 'notifDefault'"},
           {wholeString(root, contact, "theirs"), "#5 contact = 'ours'"},
           {message(root, -vrf, text("red")), "#5 vrf('red') = True"},
           {message(root, vrf, text("blue") + encoded(true)), "#5 vrf('blue') deleted"},
           {message(root, -view, text("v")), "#5 view('v') is #9"},
           {message(root, view, text("w")), "#5 view('w') deleted"}}) {
    EXPECT_THAT(answerTo(asked), ElementsAre(answer));
  }
  EXPECT_EQ(Support::difference(before, Support::snapshot(*config)), "");
  // The 7 was decoded and so counted, although it was not stored.
  EXPECT_EQ(connection.unknownEnums(), 1U);
  EXPECT_TRUE(adapter(root).handlingFlowInFor(location));
}

// While the peer is sending something, this end has no settled value to answer with. Staying
// silent is right, as the peer's transmission will decide it, and no refusal may be counted.
TEST_F(Receive, ARequestToReSendWhatIsBeingReceivedGoesUnansweredAndIsNoCollision) {
  send({member(root, community, text("c"), other), chunk(root, location, 4, 0, "ab"),
        marker(root, community, Marker::open)});  // so "c" is unconfirmed
  EXPECT_THAT(answerTo(wholeString(root, location, "theirs")), IsEmpty());
  // The member "c" has not been confirmed since the opening marker, so a question about its
  // attribute gets no answer either. `TearDown` finds it if one was written.
  Frame const acl = wholeString(other, /*acl*/ 261, "theirs");
  adapter(other).handleAttrDeserialization(acl.header.attributeId, {}, 0,
                                           Kiv::make<Kiv::NboAttrLog::In>(acl.payload));
  EXPECT_EQ(connection.lastError(), "");

  // The same attribute, changed locally, is counted, which shows that the silence above was not
  // due to a missing check. The pending string still completes as "abcd".
  config->locationIs("ours");  // a real collision
  refusals = 1;
  EXPECT_EQ(connection.lastError(), "a local change collided with a transmission from the peer");
  send({chunk(root, location, 4, 2, "cd"), marker(root, community, Marker::close)});
  EXPECT_EQ(config->location(), "abcd");
}

// A peer that may not write.

TEST(ReadOnlyPeer, ChangesNothingWhateverItSendsAndNoErrorShowsASecret) {
  // What the publishing end sends is itself used as the attack on it: each frame is a valid write
  // to an existing entity, so nothing but the access can be the reason for its refusal.
  auto const config = Support::sampleConfig();
  Support::RawPeer peer(Access::source());
  Kiv::Connection& connection = peer.connection();
  connection.publish(config);
  auto const traffic = peer.receive();
  auto const before = Support::snapshot(*config);

  U64 refusals = 0;
  auto const expectRefused = [&](Frame const& frame) {
    peer.send(frame);
    EXPECT_EQ(connection.refusedMessages(), ++refusals);
    // The error gives the path of the entity, and the keys on that path may be confidential, hence
    // the check on each text and not just on the last.
    EXPECT_THAT(connection.lastError(), testing::StartsWith("write-update from readonly proxy: /"));
    EXPECT_THAT(connection.lastError(), Not(HasSubstr("s3cret")));
  };
  for (Frame const& frame : traffic) {  // every attribute of every entity
    expectRefused(frame);
    // Frames to the log root announce entities and have no attribute that a marker or a mode could
    // address.
    if (EntityId const entity = frame.header.entityId; entity != EntityId::logRoot()) {
      expectRefused(marker(entity, frame.header.attributeId, Marker::open));
      expectRefused(marker(entity, frame.header.attributeId, Marker::close));
      expectRefused(syncMode(entity, SyncMode::synchronizing));
      expectRefused(syncMode(entity, SyncMode::synchronized));
    }
  }
  EXPECT_EQ(Support::difference(before, Support::snapshot(*config)), "");
  // The announcements among the frames were refused too, so none of them made an entry in the
  // directory.
  EXPECT_EQ(connection.dir()->size(), 0U);

  // A nested member shows the form of the path: the collection is named and the key is replaced by
  // "*".
  expectRefused(wholeString(config->community("s3cret-community")->entityId(connection.out()),
                            /*acl*/ 261, "anyone"));
  EXPECT_EQ(connection.lastError(),
            "write-update from readonly proxy: /snmp/community/* peerName: peer");
}

// A change of access must take effect for adapters that exist already, and not just for those made
// afterwards.
TEST_F(Receive, AccessCoversTheMembersThatAreOnTheLogAlready) {
  send({member(root, community, text("s3cret"), other), chunk(other, /*acl*/ 261, 4, 0, "ab")});
  connection.accessIs(Access::source());
  // Refused for want of access, although it would continue the string correctly. The pending "ab"
  // stays at offset 2, so "cd" fits after access is restored.
  send({chunk(other, 261, 4, 2, "XY")});
  connection.accessIs(Access::replica());
  send({chunk(other, 261, 4, 2, "cd")});
  EXPECT_EQ(config->community("s3cret")->acl(), "abcd");

  // As a replica this end may not change the member either. With the chunk refused above this
  // makes two, and again the key does not show in the error.
  config->community("s3cret")->accessIs(Snmp::rw);
  refusals = 2;
  EXPECT_EQ(connection.lastError(),
            "local change to a read-only replica: access of /snmp/community/*");
}

// Roots.

TEST(Roots, AnEntityOfAnyClassIsMadeFromItsAnnouncement) {
  auto const config = Support::sampleConfig();
  auto const notifications = config->notificationConfig("link");
  // Takes whichever member comes first, so the sample must have at least one in each of these
  // collections. The common pointer type lets members of different classes share one list.
  auto const first = [](auto const& map) { return Ptr<Kiv::Entity>(*map.begin()); };

  for (Ptr<Kiv::Entity> const& entity : std::vector<Ptr<Kiv::Entity>>{
           config, Snmp::sysConfigFactory("a"), Snmp::netSnmpConfigFactory("b"),
           Snmp::testMibFactory("c"), Snmp::statusFactory("d"), Snmp::countersFactory(""),
           first(config->viewMap()), first(config->communityMap()), first(config->groupMap()),
           first(config->userMap()), first(config->remoteUserMap()),
           first(config->notificationSinkMap()), notifications,
           first(notifications->notificationMap()), Kiv::make<Snmp::UserBase>()}) {
    SCOPED_TRACE(entity->fwkType()->fullName());
    // A new link for each entity, so that neither identifiers nor directory entries carry over
    // from the previous class.
    Support::Link const link;
    link.near->publish(entity);
    link.drain();
    auto const entry = link.far->dir()->entry(entity->name(), entity->fwkType());
    ASSERT_TRUE(entry) << link.far->lastError();
    // Making an object of the right class is not enough: its whole state has to arrive as well.
    EXPECT_EQ(Support::difference(*entity, *entry->entity()), "");
  }
}

// The announcement lists the class and then its bases, and the first one known here is made. The
// surplus after the name, which the newer class might need, is skipped, and attributes of the base
// work as usual.
TEST_F(Receive, ARootOfAnUnknownClassIsMadeAsItsFirstKnownBase) {
  send({announcement(text("Snmp::NewerStatus") + text("Snmp::Status"), text("s") + "more", other),
        message(other, /*coldStart*/ 259, encoded(true))});
  ASSERT_TRUE(connection.dir()->entity<Snmp::Status>("s"));
  EXPECT_TRUE(connection.dir()->entity<Snmp::Status>("s")->coldStart());
}

// As with members, the description is fixed at construction. The same name and description bind to
// the existing entity under a new identifier, while another description puts a new entity in its
// place.
TEST_F(Receive, ARootBindsOnlyToAnEntityThatWasConstructedAlike) {
  auto const announce = [&](char const* description, EntityId id) {
    send({announcement(text("Snmp::NotificationConfig"), text("snmp") + text(description), id)});
    return connection.dir()->entity<Snmp::NotificationConfig>("snmp");
  };
  auto const first = announce("one", other);
  EXPECT_EQ(announce("one", {13}), first);
  EXPECT_EQ(announce("two", {17})->description(), "two");

  // The replaced entity has left the log. The two adapters are the new one and that of the
  // fixture's configuration, which has the same name but another class and so is a separate entry.
  EXPECT_FALSE(first->kivNboAttrLogSa(connection.out()));
  EXPECT_EQ(connection.demuxer().reactorCount(), 2U);  // the configuration of that name stays
}

TEST(Roots, AStaleReplicaCatchesUpAndKeepsTheMembersThatAreStillThere) {
  auto const config = Support::sampleConfig();
  config->viewIs("gone");
  auto const dir = Kiv::make<Kiv::Dir>();
  // The link is a temporary and is gone at the end of this statement. The replica lives on in
  // `dir`, which is how it comes to be out of date.
  auto const replica = Support::Link(Access::source(), dir).replicate(config);
  Ptr<Snmp::View> const kept = replica->view("system");
  auto const witness = Witness::of(replica);

  // Covers the ways to fall behind: members removed and added, a change inside a kept member, an
  // emptied collection, a cleared string and a cleared reference, and on the replica a member that
  // the source does not have.
  config->viewDel("gone");
  config->viewIs("new");
  config->view("system")->subtreeDel("1.3.6.1.2.1.1.9");
  config->notificationConfig("link")->notificationDelAll();
  config->contactIs("");
  config->sysConfigIs(nullptr);
  replica->communityIs("made while apart");

  Support::Link const again(Access::source(), dir);
  // The second link finds the replica by its entry in the shared directory and updates that object
  // instead of making another.
  EXPECT_EQ(again.replicate(config), replica);
  EXPECT_EQ(Support::difference(*config, *replica), "");
  // The view was updated in place, although one of its subtrees had to go, so pointers held to it
  // remain valid.
  EXPECT_EQ(replica->view("system"), kept);
  // One notification for each real difference that the witness follows: the kept view, though sent
  // again, is not reported.
  EXPECT_THAT(witness->told, UnorderedElementsAre("contact=", "+new", "-gone"));
  EXPECT_EQ(again.far->lastError(), "");
}

}  // namespace
}  // namespace Receiving
