// Who hears of a change, in which order, and what a reactor may do meanwhile.

#include "tests/model/recorder.h"
#include "tests/support/link.h"

namespace Snmp::Testing {
namespace {

using testing::ElementsAre;

/// A configuration with three reactors, registered in the order a, b, c.
class Reactors : public testing::Test {
 protected:
  /// Makes one change and gives all that it led to.
  std::vector<std::string> change() {
    // The text grows by one "+" so that each call really changes the value, since setting an equal
    // one is not announced. The first call stores "+".
    config->contactIs(config->contact() + "+");
    return journal.take();
  }

  // Members are built in this order and destroyed in reverse: the recorders need both `journal`
  // and `config` when they are made, and `journal` must outlast them.
  Journal journal;
  Kiv::Ptr<Config> config = configFactory("snmp");
  Kiv::Ptr<Recorder<Config>> a = watch(config, journal, "a: ");
  Kiv::Ptr<Recorder<Config>> b = watch(config, journal, "b: ");
  Kiv::Ptr<Recorder<Config>> c = watch(config, journal, "c: ");
};

TEST_F(Reactors, AreCalledInTheOrderOfTheirLastRegistration) {
  // `a` is already registered and attached, so neither call moves it to the end.
  a->isRegisteredNotifieeIs(true);
  a->notifierIs(config);
  EXPECT_THAT(change(), ElementsAre("a: contact", "b: contact", "c: contact"));

  a->isRegisteredNotifieeIs(false);
  b->hasNotificationActiveIs(false);
  EXPECT_THAT(change(), ElementsAre("c: contact"));

  b->hasNotificationActiveIs(true);
  // Both had left the list, each in its own way, and each comes back at the end, `b` before `a`.
  a->isRegisteredNotifieeIs(true);
  EXPECT_THAT(change(), ElementsAre("c: contact", "b: contact", "a: contact"));
}

TEST_F(Reactors, FollowTheirNotifierAndAreDetachedByOneOfAnotherClass) {
  auto const other = configFactory("other");
  auto const status = statusFactory("status");
  a->notifierIs(other);
  // A Status is no Config, so `b` ends up with no notifier and hears nothing from either.
  b->notifierIs(status);
  EXPECT_EQ(a->name(), "other");
  EXPECT_EQ(b->name(), "");
  EXPECT_THAT(change(), ElementsAre("c: contact"));

  other->locationIs("rack 7");
  status->initializedIs(true);
  EXPECT_THAT(journal.take(), ElementsAre("a: location"));

  b->notifierIs(config);  // it has stayed registered
  EXPECT_THAT(change(), ElementsAre("c: contact", "b: contact"));
}

TEST_F(Reactors, OneThatRaisesIsToldSoAndStopsNobody) {
  a->reaction = [] { throw 42; };
  b->reaction = [] { Kiv::throwRangeException("out of range"); };
  b->reactionToFailure = [&] {
    try {
      // Rethrowing works only because the callback runs while the exception is being handled;
      // outside a handler, `throw;` ends the program.
      throw;
    } catch (Kiv::RangeException const& error) {
      journal.add(error.wasExpected() ? error.what() : "unguarded");
    }
  };
  EXPECT_THAT(change(), ElementsAre("a: contact", "a: failed 263", "b: contact", "b: failed 263",
                                    "out of range", "c: contact"));
}

TEST_F(Reactors, WhatTheFailureCallbackRaisesReachesTheCallerWithTheValueStored) {
  b->reaction = fail;
  b->reactionToFailure = fail;
  EXPECT_THROW(config->contactIs("noc"), std::runtime_error);
  EXPECT_EQ(config->contact(), "noc");
  EXPECT_THAT(journal.take(), ElementsAre("a: contact", "b: contact", "b: failed 263"));
  EXPECT_EQ(c->references(), 1U);
}

TEST_F(Reactors, AChangeFromInsideACallbackIsAnnouncedBeforeTheOuterOneGoesOn) {
  // When `b` hears of the location it runs this again, but then sets an equal value, which ends
  // the recursion.
  b->reaction = [&] { config->locationIs(config->contact()); };
  EXPECT_THAT(change(), ElementsAre("a: contact", "b: contact", "a: location", "b: location",
                                    "c: location", "c: contact"));
  EXPECT_EQ(config->location(), "+");
}

TEST_F(Reactors, OneMayOverrideTheChangeThatItIsToldOf) {
  // The inner change is a full round of its own, so `b` and `c` hear twice, and both times
  // contact() is already "fixed".
  a->reaction = [&] { config->contactIs("fixed"); };
  EXPECT_THAT(change(), ElementsAre("a: contact", "a: contact", "b: contact", "c: contact",
                                    "b: contact", "c: contact"));
  EXPECT_EQ(config->contact(), "fixed");
}

TEST_F(Reactors, ThoseListedAtTheChangeAreCalledUnlessTheirLastOwnerHasGone) {
  Kiv::Ptr<Recorder<Config>> late;
  a->reaction = [&] {
    // `b` loses its only owner here and is skipped. `c` still hears this round although it is no
    // longer registered, and `late` has to wait for the next one.
    b = nullptr;
    c->isRegisteredNotifieeIs(false);
    late = late ? late : watch(config, journal, "late: ");
  };
  EXPECT_THAT(change(), ElementsAre("a: contact", "c: contact"));
  EXPECT_THAT(change(), ElementsAre("a: contact", "late: contact"));
}

TEST_F(Reactors, OneMayDropItselfAndTheEntityFromInsideItsCallback) {
  // `b` would hold the entity strongly, as would `c` without the next line, and then the entity
  // could not die below.
  b = nullptr;
  c->isWeakReferenceIs(true);
  a->reaction = [&] {
    a = nullptr;
    config = nullptr;
  };
  config->contactIs("noc");
  EXPECT_THAT(journal.take(), ElementsAre("a: contact", "c: contact", "c: zeroReferences"));
}

TEST_F(Reactors, TheAttributeLogHearsFirstSoAReplicaSeesCauseBeforeEffect) {
  Support::Link const link;
  Journal farJournal;
  auto const farRecorder = watch(link.replicate(config), farJournal);
  // `a` changes the location while the contact is still being announced. If the log were told
  // after `a`, the far side would see the location first.
  a->reaction = [&] { config->locationIs(config->contact()); };

  change();
  link.drain();
  EXPECT_THAT(farJournal.take(), ElementsAre("contact", "location"));
}

TEST(UserReactors, ShareOneListButOnlyALocalUsersHearsOfTheGroup) {
  Journal journal;
  auto const user = Kiv::make<User>(UserSpec("alice", v3));
  auto const base = watch<UserBase>(user, journal, "base: ");
  auto const remote = watch(Kiv::make<RemoteUser>(RemoteUserSpec()), journal, "remote: ");
  // A User is no RemoteUser, so notifier() is null at the end, yet both share UserBase and
  // `remote` goes on hearing of its attributes.
  remote->notifierIs(user);
  auto const local = watch(user, journal, "local: ");

  user->authTypeIs(authSha);
  EXPECT_THAT(journal.take(), ElementsAre("base: authType", "remote: authType", "local: authType"));
  user->groupIs("admins");
  EXPECT_THAT(journal.take(), ElementsAre("local: group"));
  EXPECT_FALSE(remote->notifier());
}

}  // namespace
}  // namespace Snmp::Testing
