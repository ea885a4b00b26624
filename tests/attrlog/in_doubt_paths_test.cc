// A peer's full transmission, tried on the paths beside the common ones: a member's members, a
// mode sent to a member, a new connection, a reactor that fails or closes, and a lack of memory.
// The peer is played byte by byte.

#include <gmock/gmock.h>

#include <stdexcept>

#include "tests/attrlog/receiving.h"
#include "tests/support/heap.h"
#include "tests/support/link.h"
#include "tests/support/transcript.h"

namespace Receiving {
namespace {

using testing::IsEmpty;
using testing::Not;
using SyncMode = Kiv::StreamAdapter::SyncMode;

constexpr AttributeId subtree = 259;       // of a view
constexpr AttributeId notification = 261;  // of a notification configuration
constexpr char const* collision = "a local change collided with a transmission from the peer";

Frame syncMode(EntityId entity, SyncMode mode) {
  return message(entity, Kiv::FwkAttr::syncMode, encoded(mode));
}

Frame notificationConfigNamed(char const* name, EntityId its) {
  return member(root, notificationConfig, text(name) + text(""), its);
}

/// The peer's configuration, announced as `root`.
Frame rootAnnouncement() { return announcement(text("Snmp::Config"), text("snmp"), root); }

/// A replica in `dir`, filled by a connection that sends `frames` and then ends.
Ptr<Snmp::Config> keptFrom(Ptr<Kiv::Dir> const& dir, std::initializer_list<Frame> frames) {
  Support::RawPeer first(Access::shared(), dir);
  first.send(rootAnnouncement());
  for (Frame const& frame : frames) {
    first.send(frame);
  }
  return dir->entity<Snmp::Config>("snmp");
}

/// Services the connection until it has noticed that the peer hung up.
void hearHangUp(Support::RawPeer& peer) {
  peer.hangUp();
  for (int round = 0; round < 100 && peer.connection().isOpen(); ++round) {
    peer.connection().service();
  }
}

/// The notification configuration "gone" (13) with notifications "s1" (17) and "s2" (21), and
/// views "a" (25) and "b" (29), as the peer sent them.
struct Filled : Receiver {
  Filled() {
    send({notificationConfigNamed("gone", {13}),
          member({13}, notification, text("s1") + text(""), {17}),
          member({13}, notification, text("s2") + text(""), {21}),
          member(root, view, text("a"), {25}), member(root, view, text("b"), {29})});
    EXPECT_TRUE(config->notificationConfig("gone")->notification("s2"));
  }

  /// Whether the change `make` was refused once, or reached the peer.
  void expectCountedOrSent(std::function<void()> const& make, char const* what) {
    peer.receive();
    U64 const before = connection.refusedMessages();
    make();
    bool const isSent = !peer.receive().empty();
    EXPECT_TRUE(isSent || connection.refusedMessages() == before + 1)
        << what << ": neither sent nor counted; " << connection.lastError();
  }
};

// A held-back creation, and what it holds.

TEST(InDoubtPaths, AMemberOfAHeldBackCreationThatIsWrittenAfterTheCloseTravelsOrIsCounted) {
  Filled at;
  at.send({marker(root, notificationConfig, Marker::open)});
  Ptr<Snmp::NotificationConfig> const made = at.config->notificationConfigIs("made", "");
  Ptr<Snmp::SpecificNotificationConfig> const inner = made->notificationIs("inner", "");
  EXPECT_EQ(at.connection.refusedMessages(), 2U) << at.connection.lastError();
  // The peer names it too, so that it stays; what it holds is this end's alone.
  at.send({notificationConfigNamed("gone", {13}), notificationConfigNamed("made", {33}),
           marker(root, notificationConfig, Marker::close)});
  ASSERT_EQ(at.config->notificationConfig("made"), made);

  // Once the close is applied, what this end writes is its own: it is sent, with what it needs.
  at.expectCountedOrSent([&] { inner->enabledIs(Snmp::notifEnabled); }, "inner's enabled");
  at.expectCountedOrSent([&] { inner->enabledDefaultIs(true); }, "inner's enabledDefault");
}

// Depth.

TEST(InDoubtPaths, AModeSentToAMemberHoldsBackAChangeToAMemberOfItThatItHasNotNamed) {
  Filled at;
  at.send({syncMode({13}, SyncMode::synchronizing),
           member({13}, notification, text("s2") + text(""), {21})});
  auto const gone = at.config->notificationConfig("gone");
  gone->notification("s1")->enabledIs(Snmp::notifEnabled);
  EXPECT_EQ(at.connection.refusedMessages(), 1U);
  EXPECT_EQ(at.connection.lastError(), collision);
  gone->stripIs("mine");  // the configuration itself is no member that the mode may name
  EXPECT_THAT(at.peer.receive(), Not(IsEmpty()));

  at.send({syncMode({13}, SyncMode::synchronized)});
  EXPECT_FALSE(gone->notification("s1"));
  EXPECT_TRUE(gone->notification("s2"));
  EXPECT_THAT(at.peer.receive(), IsEmpty()) << "the sweep was sent back";
  EXPECT_FALSE(at.connection.demuxer().hasIncompleteInput());
}

TEST(InDoubtPaths, ASubtreeOfAViewInDoubtIsHeldBackUnderEitherFraming) {
  for (auto const& [opening, closing] : std::vector<std::pair<Frame, Frame>>{
           {marker(root, view, Marker::open), marker(root, view, Marker::close)},
           {syncMode(root, SyncMode::synchronizing), syncMode(root, SyncMode::synchronized)}}) {
    Filled at;
    at.send({opening, member(root, view, text("b"), {29})});
    at.config->view("a")->subtreeIs({"1.3.6", Snmp::included});
    EXPECT_EQ(at.connection.refusedMessages(), 1U) << at.connection.lastError();
    at.send({closing});
    EXPECT_FALSE(at.config->view("a"));
    EXPECT_THAT(at.peer.receive(), IsEmpty());
  }
}

TEST(InDoubtPaths, ARemovalInAMemberThatItsOwnersTransmissionHeldBackEndsWithItUnderEitherFraming) {
  for (auto const& [opening, closing] : std::vector<std::pair<Frame, Frame>>{
           {marker(root, notificationConfig, Marker::open),
            marker(root, notificationConfig, Marker::close)},
           {syncMode(root, SyncMode::synchronizing), syncMode(root, SyncMode::synchronized)}}) {
    Filled at;
    auto const gone = at.config->notificationConfig("gone");
    Ptr<Snmp::SpecificNotificationConfig> const mine = gone->notificationIs("mine", "");
    at.peer.receive();
    // Either removal is held back, as the configuration is in doubt: the peer may yet name it and
    // what it holds.
    at.send({opening});
    gone->notificationDel("s1");
    gone->notificationDel("mine");
    EXPECT_EQ(at.connection.refusedMessages(), 2U) << at.connection.lastError();
    at.send({notificationConfigNamed("gone", {13}), closing});
    ASSERT_EQ(at.config->notificationConfig("gone"), gone);
    EXPECT_THAT(at.peer.receive(), IsEmpty());

    // The transmission is over, and nothing holds the removals back: they were refused, and are
    // not sent with what this end makes there now, which goes as any.
    gone->notificationIs("s1", "");
    gone->notificationIs("mine", "");
    Support::Transcript transcript;
    transcript.classIs({13}, Snmp::NotificationConfig::_fwkType());
    Support::Lines const lines = transcript.lines(at.peer.receive());
    EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("notification('s1'")));
    EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("notification('mine'")));
    EXPECT_THAT(lines, Not(testing::Contains(testing::HasSubstr("deleted"))))
        << testing::PrintToString(lines);
    EXPECT_EQ(at.connection.refusedMessages(), 2U) << at.connection.lastError();
  }
}

// The end of a transmission.

TEST(InDoubtPaths, AStreamThatEndsInsideAModeClosesWithAnErrorAndOneThatEndsAfterAnAbortDoesNot) {
  {
    Filled at;
    at.send({syncMode(root, SyncMode::synchronizing)});
    hearHangUp(at.peer);
    EXPECT_EQ(at.connection.lastError(), "the stream ended inside a frame or a transmission");
  }
  {
    Filled at;
    at.send({marker(root, view, Marker::open), marker(root, view, Marker::abort)});
    hearHangUp(at.peer);
    EXPECT_NE(at.connection.lastError(), "the stream ended inside a frame or a transmission");
  }
}

TEST(InDoubtPaths, AnAbortOnOneConnectionLeavesNothingForACloseOnTheNext) {
  auto const dir = Kiv::make<Kiv::Dir>();
  auto const announce = rootAnnouncement();
  Ptr<Snmp::Config> const config =
      keptFrom(dir, {member(root, view, text("a"), {13}), marker(root, view, Marker::open),
                     marker(root, view, Marker::abort)});
  Support::RawPeer second(Access::shared(), dir);
  second.send(announce);
  second.send(marker(root, view, Marker::close));
  second.send(syncMode(root, SyncMode::synchronized));
  EXPECT_TRUE(config->view("a"));
  EXPECT_EQ(second.connection().lastError(), "");
}

// A new connection.

TEST(InDoubtPaths, OnANewConnectionAWriteToAMemberThePeerHasNotNamedIsHeldOrTravelsWhole) {
  auto const dir = Kiv::make<Kiv::Dir>();
  auto const announce = rootAnnouncement();
  Ptr<Snmp::Config> const config =
      keptFrom(dir, {notificationConfigNamed("gone", {13}),
                     member({13}, notification, text("s1") + text(""), {17}),
                     member(root, view, text("a"), {21}),
                     marker(root, view, Marker::open)});  // cut in mid-window

  // No transmission: the write travels with the whole member.
  {
    Support::RawPeer next(Access::shared(), dir);
    next.send(announce);
    config->notificationConfig("gone")->notification("s1")->enabledIs(Snmp::notifDisabled);
    config->view("a")->subtreeIs({"1.3.6", Snmp::excluded});
    EXPECT_EQ(next.connection().refusedMessages(), 0U) << next.connection().lastError();
    EXPECT_THAT(next.receive(), Not(IsEmpty()));
  }
  // A removal inside a member that the peer has not been told of goes with the member, whole:
  // nothing is owed, and what is made there afterwards is announced as any.
  {
    Support::RawPeer next(Access::shared(), dir);
    next.send(announce);
    auto const gone = config->notificationConfig("gone");
    gone->notificationDel("s1");
    gone->notificationIs("s1", "");
    Support::Transcript transcript;
    transcript.classIs(root, Snmp::Config::_fwkType());
    Support::Lines const lines = transcript.lines(next.receive());
    EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("notification('s1', '')")));
    EXPECT_THAT(lines, Not(testing::Contains(testing::HasSubstr("deleted"))))
        << testing::PrintToString(lines);
    EXPECT_EQ(next.connection().refusedMessages(), 0U) << next.connection().lastError();
  }
  // Under markers and a mode, the write is held back; the close then deletes the members.
  for (bool const byMode : {false, true}) {
    Support::RawPeer next(Access::shared(), dir);
    next.send(announce);
    next.send(byMode ? syncMode(root, SyncMode::synchronizing)
                     : marker(root, notificationConfig, Marker::open));
    config->notificationConfig("gone")->notification("s1")->enabledIs(Snmp::notifEnabled);
    EXPECT_EQ(next.connection().refusedMessages(), 1U) << next.connection().lastError();
    next.send(byMode ? syncMode(root, SyncMode::synchronized)
                     : marker(root, notificationConfig, Marker::close));
    EXPECT_FALSE(config->notificationConfig("gone"));
    EXPECT_THAT(next.receive(), IsEmpty());
    config->notificationConfigIs("gone", "")->notificationIs("s1", "");  // for the next round
  }
}

// Reactors during the close.

/// Calls `then` once, on the first notification that the sweep deletes, and raises what `then`
/// raises up to the connection.
struct OnDeletion : Snmp::Config::Notifiee {
  void onCommunity(Kiv::Name) override { fire(); }
  void onView(Kiv::Name name) override {
    if (!notifier()->view(name)) {
      fire();
    }
  }
  void onNotificationConfig(Kiv::Name name) override {
    if (!notifier()->notificationConfig(name)) {
      fire();
    }
  }
  void onNotificationException(AttributeId) override { throw; }

  void fire() {
    if (then) {
      std::exchange(then, nullptr)();
    }
  }
  std::function<void()> then;
};

Ptr<OnDeletion> onDeletion(Ptr<Snmp::Config> const& config, std::function<void()> then) {
  auto reactor = Kiv::make<OnDeletion>();
  reactor->then = std::move(then);
  reactor->notifierIs(config);
  reactor->isRegisteredNotifieeIs(true);
  return reactor;
}

TEST(InDoubtPaths, AReactorThatRaisesDuringTheSweepIsCountedOnceAndTheCloseCompletes) {
  for (bool const byMode : {false, true}) {
    Filled at;
    at.send({member(root, view, text("c"), {33})});
    auto const reactor = onDeletion(at.config, [] { Kiv::throwRangeException("no"); });
    at.send({byMode ? syncMode(root, SyncMode::synchronizing) : marker(root, view, Marker::open),
             byMode ? syncMode(root, SyncMode::synchronized) : marker(root, view, Marker::close)});
    EXPECT_EQ(at.connection.refusedMessages(), 1U);
    EXPECT_EQ(at.config->viewMap().size(), 0U);
    EXPECT_FALSE(at.connection.demuxer().hasIncompleteInput());
    at.config->viewIs("later");
    EXPECT_EQ(at.connection.refusedMessages(), 1U) << at.connection.lastError();
  }
}

TEST(InDoubtPaths, AReactorThatRaisesAnythingButOursDuringTheSweepClosesOnceTheCloseCompletes) {
  Filled at;
  auto const reactor = onDeletion(at.config, [] { throw std::runtime_error("disaster"); });
  at.send({marker(root, view, Marker::open), marker(root, view, Marker::close)});
  EXPECT_EQ(at.config->viewMap().size(), 0U) << "every deletion is made";
  EXPECT_EQ(at.connection.refusedMessages(), 0U);
  EXPECT_EQ(at.connection.lastError(), "disaster");
  EXPECT_FALSE(at.connection.isOpen());
}

TEST(InDoubtPaths, AReactorThatClosesTheConnectionDuringTheSweepLeavesNothingForTheNext) {
  auto const dir = Kiv::make<Kiv::Dir>();
  auto const announce = announcement(text("Snmp::Config"), text("snmp"), root);
  Ptr<Snmp::Config> config;
  {
    Support::RawPeer first(Access::shared(), dir);
    first.send(announce);
    config = dir->entity<Snmp::Config>("snmp");
    for (Frame const& frame :
         {member(root, view, text("a"), {13}), member(root, view, text("b"), {17}),
          member(root, view, text("c"), {21})}) {
      first.send(frame);
    }
    auto const reactor = onDeletion(config, [&] { first.connection().close(); });
    first.send(marker(root, view, Marker::open));
    first.send(marker(root, view, Marker::close));
    EXPECT_FALSE(first.connection().isOpen());
    EXPECT_NE(first.connection().lastError(), "") << "a reactor closed it in mid-input";
  }
  std::size_t const left = config->viewMap().size();
  EXPECT_EQ(left, 2U);
  Support::RawPeer next(Access::shared(), dir);
  next.send(announce);
  next.send(syncMode(root, SyncMode::synchronized));
  next.send(marker(root, view, Marker::close));
  EXPECT_EQ(config->viewMap().size(), left);
  for (auto const& view : config->viewMap()) {
    view->subtreeIs({"1.3", Snmp::included});
  }
  EXPECT_EQ(next.connection().refusedMessages(), 0U) << next.connection().lastError();
}

TEST(InDoubtPaths, AReactorThatDeletesTheEntityWhoseMembersAreSweptEndsTheTransmission) {
  for (bool const byMode : {false, true}) {
    Filled at;
    struct Deleter : Snmp::NotificationConfig::Notifiee {
      void onNotification(Kiv::Name) override {
        if (config) {
          std::exchange(config, nullptr)->notificationConfigDel("gone");
        }
      }
      Ptr<Snmp::Config> config;
    };
    auto const deleter = Kiv::make<Deleter>();
    deleter->config = at.config;
    deleter->notifierIs(at.config->notificationConfig("gone"));
    deleter->isRegisteredNotifieeIs(true);
    at.send({byMode ? syncMode({13}, SyncMode::synchronizing)
                    : marker({13}, notification, Marker::open)});
    at.send({byMode ? syncMode({13}, SyncMode::synchronized)
                    : marker({13}, notification, Marker::close)});
    deleter->notifierIs(nullptr);
    EXPECT_TRUE(at.connection.isOpen()) << at.connection.lastError();
    EXPECT_FALSE(at.config->notificationConfig("gone"));
    EXPECT_FALSE(at.connection.demuxer().hasIncompleteInput());
    EXPECT_FALSE(at.connection.demuxer().hasTransmissions());
  }
}

TEST(InDoubtPaths, OnAReadOnlyEndAWriteDuringTheSweepIsRefusedAsReadOnlyAndTheCloseCompletes) {
  Filled at;
  at.send(
      {member(root, community, text("old"), {33}), member(root, community, text("old2"), {37})});
  at.connection.accessIs(Access::replica());
  auto const reactor = onDeletion(at.config, [&] {
    for (auto const& each : at.config->communityMap()) {
      each->viewIs("x");
    }
  });
  at.send({marker(root, community, Marker::open), marker(root, community, Marker::close)});
  EXPECT_GE(at.connection.refusedMessages(), 1U);
  EXPECT_THAT(at.connection.lastError(), testing::StartsWith("local change to a read-only"));
  EXPECT_TRUE(at.connection.isOpen());
  EXPECT_EQ(at.config->communityMap().size(), 0U);
  EXPECT_FALSE(at.connection.demuxer().hasIncompleteInput());
}

// A lack of memory in an adoption.

void playShortages(bool byMode) {
  for (std::size_t allocations = 0;; ++allocations) {
    SCOPED_TRACE(testing::Message() << (byMode ? "mode, " : "markers, ") << allocations);
    Filled at;
    at.send(
        {member(root, community, text("old"), {33}), member(root, community, text("old2"), {37})});
    Support::Shortage shortage(Support::Shortage::Kind::once, allocations);
    Ptr<Snmp::Community> written;
    auto const reactor = onDeletion(at.config, [&] {
      written =
          at.config->community("old2") ? at.config->community("old2") : at.config->community("old");
      Support::Shortage::Scope const scope(shortage);
      written->viewIs("x");
    });
    at.send(
        {byMode ? syncMode(root, SyncMode::synchronizing) : marker(root, community, Marker::open),
         byMode ? syncMode(root, SyncMode::synchronized) : marker(root, community, Marker::close)});
    at.peer.receive();
    if (!shortage.hasStruck()) {
      break;
    }
    if (!at.connection.isOpen()) {
      EXPECT_EQ(at.connection.lastError(), "out of memory");
      continue;
    }
    // Still open: the member must have travelled, or the write must not have happened.
    if (written && written->view() == "x" && at.config->community(written->communityString())) {
      written->accessIs(Snmp::rw);  // rides on whatever the adoption left
      EXPECT_THAT(at.peer.receive(), Not(IsEmpty())) << "kept here, never sent";
      EXPECT_TRUE(written->kivNboAttrLogSa(at.connection.out())) << "left off the log";
    }
  }
}

TEST(InDoubtPaths, AnAdoptionThatRunsOutOfMemoryClosesTheConnectionOrCompletes) {
  for (bool const byMode : {false, true}) {
    playShortages(byMode);
  }
}

TEST(InDoubtPaths,
     AWriteDuringTheSweepToAMemberOfAStaleMemberMakesTheStaleMemberThisEndsAndSendsIt) {
  Filled at;
  at.send({notificationConfigNamed("gone2", {33}),
           member({33}, notification, text("s1") + text(""), {37})});
  auto const reactor = onDeletion(at.config, [&] {
    if (auto const stale = at.config->notificationConfig("gone2")) {
      stale->notification("s1")->enabledIs(Snmp::notifEnabled);
    }
  });
  at.peer.receive();
  at.send({marker(root, notificationConfig, Marker::open),
           marker(root, notificationConfig, Marker::close)});
  EXPECT_EQ(at.connection.refusedMessages(), 0U) << at.connection.lastError();
  ASSERT_TRUE(at.config->notificationConfig("gone2"));
  Support::Transcript transcript;
  transcript.classIs(root, Snmp::Config::_fwkType());
  auto const lines = transcript.lines(at.peer.receive());
  EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("notificationConfig('gone2'")));
  EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("'notifEnabled'")));
}

TEST(InDoubtPaths, AReplicaKeptFromAnEarlierConnectionThatWritesBeforeTheNewOneNamesItEndsEqual) {
  auto const source = Snmp::configFactory("snmp");
  source->notificationConfigIs("gone", "")->notificationIs("s1", "");
  source->viewIs("a")->subtreeIs({"1.3", Snmp::included});
  source->communityIs("c");
  auto const dir = Kiv::make<Kiv::Dir>();
  Ptr<Snmp::Config> replica;
  {
    Support::Link const first(Access::shared(), dir);
    replica = first.replicate(source);
  }
  Support::Link const again(Access::shared(), dir);
  again.near->publish(source);
  // The root's announcement alone, then the replica writes below each collection.
  again.near->service();
  again.far->service();
  ASSERT_TRUE(again.far->dir()->entity<Snmp::Config>("snmp"));
  replica->notificationConfig("gone")->notification("s1")->enabledIs(Snmp::notifDisabled);
  replica->view("a")->subtreeIs({"1.4", Snmp::excluded});
  replica->community("c")->aclIs("mine");
  again.drain();
  U64 const refusals = again.far->refusedMessages();
  std::string const difference = Support::difference(*source, *replica);
  EXPECT_TRUE(refusals != 0 || difference.empty()) << difference;
  EXPECT_TRUE(again.near->isOpen() && again.far->isOpen()) << again.far->lastError();
}

TEST(InDoubtPaths, ATransmissionIntoAMemberThatThePeerThenDeletesEndsWithIt) {
  for (bool const bySweep : {false, true}) {
    SCOPED_TRACE(bySweep ? "swept" : "deleted");
    Filled at;
    Ptr<Snmp::NotificationConfig> const held = at.config->notificationConfig("gone");
    at.send({syncMode({13}, SyncMode::synchronizing)});
    if (bySweep) {
      at.send({marker(root, notificationConfig, Marker::open),
               marker(root, notificationConfig, Marker::close)});
    } else {
      at.send({message(root, -notificationConfig, text("gone"))});
    }
    ASSERT_FALSE(at.config->notificationConfig("gone"));
    EXPECT_FALSE(at.connection.demuxer().hasIncompleteInput());
    EXPECT_FALSE(at.connection.demuxer().hasTransmissions());
    hearHangUp(at.peer);
    EXPECT_NE(at.connection.lastError(), "the stream ended inside a frame or a transmission");
  }
}

// The peer's transmission replaces a member with one of other arguments, and a reactor here puts
// back one of its own. The peer has named the key, so nothing holds the reactor's member back: it
// goes to the peer, and takes the place of the peer's there too. A later naming under the peer's
// identifier crossed it, and counts as an unknown entity.
TEST(InDoubtPaths, AReactorsMemberPutBackDuringAReplacementTakesThePeersPlace) {
  Receiver at;
  at.send({member(root, notificationConfig, text("n") + text("before"), {13})});
  auto const reactor = PutsBack::on(at.config, "the reactor's");
  std::initializer_list<Frame> const whole = {
      marker(root, notificationConfig, Marker::open),
      member(root, notificationConfig, text("n") + text("the writer's"), {17}),
      marker(root, notificationConfig, Marker::close)};
  at.send(whole);
  reactor->notifierIs(nullptr);
  ASSERT_TRUE(at.config->notificationConfig("n"));
  EXPECT_EQ(at.config->notificationConfig("n")->description(), "the reactor's");
  EXPECT_EQ(at.connection.refusedMessages(), 0U) << at.connection.lastError();
  at.send(whole);
  ASSERT_TRUE(at.config->notificationConfig("n"));
  EXPECT_EQ(at.config->notificationConfig("n")->description(), "the reactor's");
  EXPECT_EQ(at.connection.unknownEntities(), 1U);
}

}  // namespace
}  // namespace Receiving
