// An adapter's life: how it is made, found, switched, moved and ended.

#include <gmock/gmock.h>

#include "tests/attrlog/sender.h"
#include "tests/support/link.h"
#include "tests/support/sample.h"
#include "tests/support/snapshot.h"

namespace {

using Kiv::make;
using Kiv::Ptr;
using Support::Lines;
using Support::Sender;
using testing::Contains;
using Access = Sender::Access;
using Channel = Kiv::MsgChannel::Constrainer::KivEntry;
using Flag = Kiv::ReactorFlags::Flag;

Ptr<Snmp::User> alice() { return make<Snmp::User>(Snmp::UserSpec("alice", Snmp::v3)); }

class Adapter : public testing::Test {
 protected:
  Ptr<Snmp::Config> const config = Snmp::configFactory("snmp");
  Sender sender;
  Ptr<Snmp::Config::KivNboAttrLogSa> const adapter = sender.settled(config);
};

TEST(AdapterLife, ItHearsOfAChangeBeforeReactorsThatWereThereFirst) {
  struct FollowUp : Snmp::Config::Notifiee {
    void onContact() override { notifier()->locationIs("effect"); }
  };
  auto const config = Snmp::configFactory("snmp");
  auto const reactor = make<FollowUp>();
  reactor->notifierIs(config);
  reactor->isRegisteredNotifieeIs(true);
  Sender sender;
  auto const adapter = sender.settled(config);

  adapter->hasNotificationActiveIs(false);
  config->serviceEnabledIs(true);
  adapter->hasNotificationActiveIs(true);
  config->contactIs("cause");
  EXPECT_EQ(sender.drained(), (Lines{"#3 contact = 'cause'", "#3 location = 'effect'"}));
}

TEST_F(Adapter, MarkingItForDeletionSwitchesItOffAndUnmarkingOnlyItsRelayOn) {
  adapter->kivDoZombieReactors(true);
  EXPECT_TRUE(adapter->kivMarkedForDeletion());
  EXPECT_FALSE(adapter->hasNotificationActive());
  config->contactIs("unheard");

  adapter->kivDoZombieReactors(false);
  EXPECT_FALSE(adapter->kivMarkedForDeletion());
  EXPECT_FALSE(adapter->hasNotificationActive());
  config->locationIs("heard");
  EXPECT_EQ(sender.drained(), Lines{"#3 location = 'heard'"});
}

TEST(AdapterLife, ItKeepsItsEntityAliveUnlessItsHoldIsWeak) {
  Sender const sender;
  for (Kiv::U32 const flags : {0U, Kiv::U32{Flag::holdsWeakly}}) {
    Ptr<Kiv::StreamAdapter> const adapter = alice()->kivNboAttrLogSaIs(flags, 1, sender.out(), {});
    EXPECT_EQ(adapter->kivNotifierEntity() != nullptr, flags == 0);
  }
}

TEST_F(Adapter, OneThatOutlivesItsUserKeepsNoPointerToIt) {
  for (bool const isSwitchedOn : {true, false}) {
    Snmp::UserSpec const spec("alice", Snmp::v3);
    auto const orphan = sender.adapterOf(config->userIs(spec));
    orphan->hasNotificationActiveIs(isSwitchedOn);
    config->userDel(spec);
    sender.written();

    EXPECT_FALSE(orphan->notifier());
    EXPECT_FALSE(orphan->relay()->notifier());
    EXPECT_FALSE(orphan->nboAttrLogOut());
    EXPECT_EQ(sender.log().reactorCount(), 1U);

    orphan->hasNotificationActiveIs(true);
    orphan->onGroup();
    orphan->doRemountSelf(sender.out());
    EXPECT_FALSE(orphan->kivInstantiateSerialize());
    EXPECT_EQ(sender.drained(), Lines{});
  }
}

TEST(AdapterLife, ClosingTheLogFreesEveryAdapterAndLeavesTheEntities) {
  auto const config = Support::sampleConfig();
  Sender sender;
  sender.settled(config);
  config->contactIs(Support::longString('a'));
  auto const before = Support::snapshot(*config);

  sender.log().close();
  EXPECT_TRUE(config->reactors().empty());
  EXPECT_TRUE(config->view("system")->reactors().empty());
  EXPECT_FALSE(sender.log().hasFlowOut());
  EXPECT_EQ(Support::difference(before, Support::snapshot(*config)), "");
  EXPECT_THROW(config->entityId(sender.out()), Kiv::EntityIdUnavailableException);
}

TEST_F(Adapter, ARootTakesThePlaceOfAnotherOfItsClassAndName) {
  config->viewIs("all");
  sender.settled(Snmp::configFactory("snmp"));
  sender.settled(Snmp::statusFactory("snmp"));

  config->contactIs("unheard");
  config->view("all")->subtreeIs({"1", Snmp::included});
  EXPECT_EQ(sender.drained(), Lines{});
  EXPECT_EQ(sender.log().reactorCount(), 2U);
}

// The entity's operations.

TEST_F(Adapter, AskingAgainGivesTheSameOneWithOtherNotificationFlags) {
  EXPECT_EQ(config->kivNboAttrLogSaIs(0xffffffff, 1, sender.out(), nullptr), adapter);
  EXPECT_EQ(adapter->kiv_bitSet().word(), 0xfa8fffff | Flag::enabled | Flag::noFlowOut);
  EXPECT_EQ(config->kivNboAttrLogSaIs(0, 1, sender.out(), nullptr), adapter);
  EXPECT_EQ(adapter->kiv_bitSet().word(), Flag::enabled | Flag::noFlowOut);

  EXPECT_THAT([&] { config->kivNboAttrLogSaIs(0, 1, nullptr, nullptr); },
              testing::ThrowsMessage<Kiv::RangeException>(testing::StrEq("null ValidPtr")));
}

TEST(AdapterLookUp, OneOfABaseClassSpeaksForThatClassUntilItIsReplaced) {
  auto const user = alice();
  Sender sender;
  make<Snmp::UserBase::KivNboAttrLogSa>(0U, user, 1U, sender.out(), nullptr)
      ->doRemountSelf(sender.out());
  EXPECT_THAT(sender.drained(), Contains("root Snmp::UserBase() is #3"));
  user->groupIs("unheard");
  user->authTypeIs(Snmp::authSha);
  EXPECT_EQ(sender.drained(), Lines{"#3 authType = 'authSha'"});

  auto const replacement = user->kivNboAttrLogSaIs(0, 1, sender.out(), nullptr);
  EXPECT_EQ(sender.adapterOf(user), replacement);
  EXPECT_FALSE(sender.log().reactor({3}));
}

TEST_F(Adapter, EachLogHasItsOwn) {
  Sender other;
  auto const second = other.settled(config);
  auto const bare = make<Sender::Out>();
  EXPECT_NE(second, adapter);
  EXPECT_EQ(sender.adapterOf(config), adapter);
  EXPECT_FALSE(config->kivNboAttrLogSa(bare));
  EXPECT_FALSE(config->kivNboAttrLogSa(nullptr));

  adapter->hasNotificationActiveIs(false);
  EXPECT_EQ(sender.adapterOf(config), adapter) << "by the identifier that it shares";

  second->doRemountSelf(nullptr);
  EXPECT_EQ(config->kivNboAttrLogSa(nullptr), second);

  auto const third = config->kivNboAttrLogSaIs(0, 1, bare, nullptr);
  EXPECT_FALSE(config->kivNboAttrLogSaDel(bare)) << "there is no demultiplexer to take it out of";
  EXPECT_EQ(config->kivNboAttrLogSa(bare), third);
}

TEST(AdapterLookUp, DeletingOneUnfilesItAndCancelsWhatIsDue) {
  auto const status = Snmp::statusFactory("status");
  Sender sender;
  sender.log().publish(*status);
  sender.written();

  EXPECT_TRUE(status->kivNboAttrLogSaDel(sender.out()));
  EXPECT_FALSE(status->kivNboAttrLogSaDel(sender.out()));
  EXPECT_EQ(sender.log().reactorCount(), 0U);
  status->coldStartIs(!status->coldStart());
  EXPECT_EQ(sender.drained(), Lines{});
  EXPECT_EQ(status->entityId(sender.out()).value, 7U) << "no identifier is used twice";
}

TEST(AdapterLookUp, TheOneThatAPeerFeedsIsFoundWithoutNamingALog) {
  Support::Link const link;
  auto const replica = link.replicate(Snmp::statusFactory("status"));
  Sender onward;
  auto const outgoing = onward.settled(replica);
  auto const incoming = replica->kivNboAttrLogSa(link.far->out());

  EXPECT_EQ(replica->kivNboAttrLogSa(nullptr), incoming);
  EXPECT_EQ(replica->kivNboAttrLogSaForMsgChannel(outgoing), incoming);
  EXPECT_FALSE(replica->kivNboAttrLogSaForMsgChannel(incoming));
}

TEST(AdapterLookUp, ASiblingIsOnTheSameChannelAndOpenToItsPeer) {
  auto const channel = make<Channel>();
  auto const config = Support::sampleConfig();
  auto const view = config->view("system");
  Sender given(Access::shared(), channel);
  Sender otherChannel(Access::shared(), make<Channel>());
  Sender closedToPeer(Access::source(), channel);
  Sender sibling(Access::shared(), channel);

  for (Sender* const sender : {&given, &otherChannel, &closedToPeer}) {
    sender->settled(config);
  }
  EXPECT_FALSE(view->kivNboAttrLogSaForMsgChannel(given.adapterOf(view)));
  sibling.settled(config);
  EXPECT_EQ(view->kivNboAttrLogSaForMsgChannel(given.adapterOf(view)), sibling.adapterOf(view));
}

// Remounting.

TEST(Remounting, MovesTheWholeTreeToAnotherLog) {
  auto const config = Support::sampleConfig();
  config->sysConfigIs(nullptr);
  auto const grandchild = config->notificationConfig("link")->notification("linkUp");
  auto const channel = make<Channel>();
  Sender from(Access::source(), make<Channel>());
  Sender to(Access::shared(), channel);
  from.log().publish(*config);
  Lines const whole = from.drained();
  auto const adapter = from.adapterOf(config);
  from.roomIs(0);
  config->communityNotify("s3cret-community");

  adapter->doRemountSelf(to.out());
  EXPECT_EQ(from.log().reactorCount(), 0U);
  EXPECT_EQ(from.drained(), Lines{});
  EXPECT_EQ(to.drained(), whole);
  EXPECT_EQ(to.adapterOf(config), adapter);
  EXPECT_EQ(to.adapterOf(grandchild)->msgChannel(), channel.ptr());
  EXPECT_FALSE(to.adapterOf(grandchild)->has(Flag::readOnlyProxy));

  adapter->doRemountSelf(nullptr);
  EXPECT_EQ(to.log().reactorCount(), 0U);
  EXPECT_TRUE(grandchild->reactors().empty());
}

// The send decision.

TEST_F(Adapter, ItsFlagsCanSilenceIt) {
  struct Case {
    Flag flag;
    bool on;
    bool countsAsDone;
    bool stays;
  };
  Case const cases[] = {
      {Flag::muted, true, true, true},
      {Flag::enabled, false, true, true},
      {Flag::unconfirmed, true, true, true},
      {Flag::applyingReceived, true, true, false},
      {Flag::changingSyncMode, true, false, true},
  };
  using Class = Snmp::Config::KivNboAttrLogSa;
  config->vrfIs({}, true);
  sender.written();
  for (auto const& [flag, on, countsAsDone, stays] : cases) {
    for (auto const send : {&Class::kivHandleServiceEnabledSerialize,
                            &Class::kivHandleContactSerialize, &Class::kivHandleVrfSerializeColl}) {
      SCOPED_TRACE(flag);
      adapter->kiv_bitSet().flagIs(flag, on);
      EXPECT_EQ((*adapter.*send)(), countsAsDone);
      EXPECT_EQ(adapter->has(flag) == on, stays);
      adapter->kiv_bitSet().flagIs(flag, !on);
      EXPECT_EQ(sender.drained(), Lines{});
    }
  }
}

TEST_F(Adapter, ItCanLeaveChangesToAFlowOutAlthoughThereIsRoom) {
  adapter->kiv_bitSet().flagIs(Flag::defersEverything, true);
  config->vrfIs({}, true);
  config->vrfIs({}, false);
  EXPECT_EQ(sender.written(), Lines{});
  EXPECT_EQ(sender.drained(), Lines{"#3 vrf('') = False"});
}

TEST_F(Adapter, AReadOnlyOneRefusesLocalChangesAndNamesNoSecret) {
  auto const community = config->communityIs("s3cret");
  sender.drained();
  sender.log().accessIs(Access::replica());

  config->serviceEnabledIs(true);
  config->vrfIs({}, true);
  config->viewIs("all");
  community->aclIs("managers");
  EXPECT_EQ(sender.log().refusedMessages(), 4U);
  EXPECT_EQ(sender.log().lastError(),
            "local change to a read-only replica: acl of /snmp/community/*");
  EXPECT_EQ(community->acl(), "managers");
  EXPECT_THROW(adapter->onContact(), Kiv::ReadOnlyException);
  EXPECT_THROW(sender.log().publish(*Snmp::statusFactory("status")), Kiv::ReadOnlyException);
  EXPECT_EQ(sender.drained(), Lines{});

  sender.log().accessIs(Access::source());
  community->aclIs("operators");
  EXPECT_EQ(sender.drained(), Lines{"#7 acl = 'operators'"});
}

TEST_F(Adapter, ANotificationByNumberRunsTheAttributesHandler) {
  config->vrfIs(L3::VrfName("red"), true);
  sender.written();
  L3::VrfName const present("red");
  L3::VrfName const absent("blue");
  struct Case {
    Kiv::AttributeId id;
    void const* key;
    Lines lines;
  };
  Case const cases[] = {
      {6, nullptr, {"#3 isNondestructing = False"}}, {259, nullptr, {"#3 serviceEnabled = False"}},
      {263, nullptr, {"#3 contact = ''"}},           {279, &present, {"#3 vrf('red') = True"}},
      {-279, &present, {"#3 vrf('red') = True"}},    {279, &absent, {"#3 vrf('blue') deleted"}},
  };
  for (auto const& [id, key, lines] : cases) {
    adapter->doNotification(id, key);
    EXPECT_EQ(sender.drained(), lines) << id;
  }
  for (Kiv::AttributeId const id : {0, 5, -6, 135, 136, -259, 262, 280, 389, INT32_MIN}) {
    adapter->doNotification(id, nullptr);
    EXPECT_EQ(sender.drained(), Lines{}) << id;
  }
}

// Members.

TEST_F(Adapter, AMemberInheritsOnlyTheFlagsThatAreMeantForIt) {
  adapter->kiv_bitSet().flagIs(Flag::ownerOnly | 0x800 | 0x80, true);
  EXPECT_EQ(sender.adapterOf(config->viewIs("all"))->kiv_bitSet().word(),
            0x80 | Flag::holdsWeakly | Flag::readOnlyProxy | Flag::enabled);
}

TEST_F(Adapter, AMemberThatIsAnnouncedAgainIsSentAgainOnlyWhileSynchronizing) {
  config->viewIs("all");
  sender.drained();

  config->viewNotify("all");
  EXPECT_EQ(sender.drained(), Lines{"#3 view('all') is #7"});

  adapter->syncModeIs(Kiv::StreamAdapter::SyncMode::synchronizing);
  config->viewNotify("all");
  EXPECT_EQ(sender.drained(), (Lines{"#3 view('all') is #7", "#7 isNondestructing = False",
                                     "#7 subtree open", "#7 subtree close"}));

  adapter->syncModeIs(Kiv::StreamAdapter::SyncMode::synchronized);
  adapter->kiv_bitSet().flagIs(Flag::announcedOnce, true);
  config->viewNotify("all");
  EXPECT_EQ(sender.drained(), Lines{});
}

TEST_F(Adapter, AMemberArrivesWholeAlsoIfItsAdapterWasMadeBeforehand) {
  auto const view = config->newView("all");
  view->subtreeIs({"1", Snmp::included});
  auto const early = view->kivNboAttrLogSaIs(Flag::holdsWeakly, 1, sender.out(), nullptr);
  config->viewNotify("all");
  EXPECT_THAT(sender.drained(), Contains("#7 subtree = ('1', 'included')"));
  EXPECT_EQ(sender.adapterOf(view), early);
}

void childAttrLogIs(Kiv::KivType const* type, char const* attribute, Ptr<Kiv::Entity> const& child,
                    Sender const& sender) {
  type->childAttrLogIs(type->attr(attribute), child, sender.out());
}

TEST_F(Adapter, TheOwnersTypeObjectPutsAMemberOnTheLog) {
  auto const link = config->newNotificationConfig("link", "Link state");
  auto const linkUp = link->newNotification("up", "");
  adapter->kiv_bitSet().flagIs(Flag::ownerOnly | 0x800, true);

  childAttrLogIs(config->fwkType(), "notificationConfig", link, sender);
  EXPECT_EQ(sender.written(), Lines{"#3 notificationConfig('link', 'Link state') is #7"});
  // Weighed as any change: the member's own flow-out, which sends it whole, is open.
  childAttrLogIs(link->fwkType(), "notification", linkUp, sender);
  EXPECT_EQ(sender.written(), Lines{});
  EXPECT_THAT(sender.drained(), testing::AllOf(Contains("#7 notification('up', '') is #11"),
                                               Contains("#11 enabledDefault = False")));
  childAttrLogIs(link->fwkType(), "notification", linkUp, sender);
  EXPECT_EQ(sender.written(), Lines{"#7 notification('up', '') is #11"});
  EXPECT_EQ(sender.adapterOf(linkUp)->kiv_bitSet().word(),
            0x800 | Flag::holdsWeakly | Flag::readOnlyProxy | Flag::enabled | Flag::noFlowOut);
}

TEST_F(Adapter, TheOwnersTypeObjectRefusesWhatIsNoMemberOnThatLog) {
  Kiv::KivType const* const type = config->fwkType();
  auto const view = config->newView("all");
  EXPECT_THROW(childAttrLogIs(type, "vrf", view, sender), Kiv::UnknownAttrException);
  EXPECT_THROW(childAttrLogIs(type, "community", view, sender), Kiv::InternalException);
  EXPECT_THROW(childAttrLogIs(type, "view", make<Snmp::View>("stray"), sender),
               Kiv::InternalException);
  EXPECT_THROW(childAttrLogIs(type, "view", view, Sender()), Kiv::InternalException);
  sender.log().accessIs(Access::replica());
  EXPECT_THROW(childAttrLogIs(type, "view", view, sender), Kiv::ReadOnlyException);
  EXPECT_EQ(sender.drained(), Lines{});
  EXPECT_FALSE(sender.adapterOf(view));
}

// The operations that are named after an attribute.

TEST_F(Adapter, NamedWritersSendWhatTheyAreGiven) {
  auto const view = config->newView("all");
  config->newVrf(L3::VrfName("red"), true);

  adapter->onVrf(L3::VrfName("red"));
  EXPECT_TRUE(adapter->kivHandleVrfSerializeColl());
  adapter->kivHandleVrfSerializeSing(L3::VrfName("blue"), false, false);
  adapter->kivHandleVrfSerializeSing(L3::VrfName("red"), true, true);
  adapter->kivHandleViewSerializeSing("all", view);
  adapter->kivHandleViewSerializeSing("all", nullptr);
  EXPECT_EQ(sender.written(),
            (Lines{"#3 vrf('red') = True", "#3 vrf('red') = True", "#3 vrf('blue') = False",
                   "#3 vrf('red') deleted", "#3 view('all') is #7", "#3 view('all') deleted"}));

  config->contactIs(Support::longString('a'));
  sender.drained();
  EXPECT_FALSE(adapter->kivHandleContactSerialize());
}

TEST_F(Adapter, NamedOperationsAttachAndDetachAMembersAdapter) {
  auto const user = config->newUser({"alice", Snmp::v3});
  EXPECT_FALSE(adapter->userNboAttrLogAdapterDel(user));
  EXPECT_FALSE(adapter->userNboAttrLogAdapterDel(nullptr));

  Ptr<Snmp::User::KivNboAttrLogSa> const its =
      adapter->userNboAttrLogAdapterIs(Flag::holdsWeakly, user, 1, sender.out(), nullptr);
  EXPECT_EQ(its->notifier(), user);
  EXPECT_EQ(adapter->userNboAttrLogAdapterDel(user), its);
  user->groupIs("unheard");
  EXPECT_EQ(sender.drained(), Lines{"#3 user('alice', 'v3') is #7"});
}

TEST_F(Adapter, NamedMarksSayWhatAFlowOutSends) {
  auto const user = sender.settled(alice());
  sender.log().createFlowOut(*user, {}, Kiv::NboAttrLog::FlowOut::nothingDue);
  user->flowOut()->kivIsIsNondestructingDirtyIs(true);
  user->flowOut()->kivIsAuthTypeDirtyIs(true);
  user->flowOut()->kivIsGroupDirtyIs(true);
  EXPECT_EQ(sender.drained(),
            (Lines{"#7 isNondestructing = False", "#7 authType = 'authNone'", "#7 group = ''"}));

  sender.log().createFlowOut(*adapter, {}, 278);
  auto const flow = adapter->flowOut();
  flow->kivVrfHasSyncedIs(true);
  flow->kivIsViewDirtyIs("kept", false);
  flow->kivIsViewDirtyIs("dropped", true);
  EXPECT_TRUE(flow->kivIsViewDirtyDel("dropped"));
  EXPECT_FALSE(flow->kivIsViewDirtyDel("dropped"));
  EXPECT_FALSE(flow->kivIsUserDirtyDel({}));
  EXPECT_EQ(sender.drained(),
            (Lines{"#3 extension open", "#3 extension close", "#3 view('kept') deleted"}));
}

}  // namespace
