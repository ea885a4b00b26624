// How an entity's interface holds its entity and listens to it.

#include <gtest/gtest.h>

#include "tests/generic/tool.h"

namespace Tool {
namespace {

using Kiv::wrap;

// Members are built in the order declared, and each needs the one before it: the interface is made
// on the user, and the watcher listens to the interface, not to the entity itself.
class Attachment : public testing::Test {
 protected:
  static Kiv::Ptr<Snmp::User> newUser(char const* name) {
    return Snmp::configFactory("snmp")->userIs({name, Snmp::v3});
  }

  /// Changes an inherited attribute and an own one, and says whether the watcher heard both once.
  bool isHeard(Snmp::User& changed) const {
    // Appending to the present value makes each call a real change, so a test may ask again on the
    // same user.
    changed.engineIdIs(changed.engineId() + "x");
    changed.groupIs(changed.group() + "x");
    Lines const heard = watcher->heard();
    // Hearing only one of the two changes, or one of them twice, fails here instead of passing for
    // heard.
    EXPECT_TRUE(heard.empty() || heard == (Lines{"engineId", "group"}));
    return !heard.empty();
  }

  Kiv::Ptr<Snmp::User> user = newUser("alice");
  Kiv::Ptr<Kiv::GenericIfEntity> generic = entityInterface(wrap(user));
  Kiv::Ptr<Watcher> watcher = Kiv::make<Watcher>(generic);
};

TEST_F(Attachment, AnswersForTheEntitysClassAndItsBases) {
  for (Kiv::KivType const* type : {Snmp::User::_fwkType(), Snmp::UserBase::_fwkType(),
                                   Kiv::Entity::_fwkType(), Kiv::PtrInterface::_fwkType()}) {
    EXPECT_EQ(generic->voidPtrIs(type), user.ptr()) << type->name();
  }
  EXPECT_EQ(outcome([&] { return wrap(Kiv::unwrap<Kiv::Ptr<Snmp::RemoteUser const>>(*generic)); }),
            "Type: User");
}

TEST_F(Attachment, ACloneListensOnItsOwnAndLeavesNothingBehind) {
  Generic clone = wrap(user, true)->clone();
  EXPECT_TRUE(clone->isConst());
  // The const interface that was cloned is a temporary and already gone, so the two reactors are
  // those of generic and clone.
  EXPECT_EQ(user->reactors().size(), 2U);
  watcher->notifierIs(clone);
  generic = nullptr;
  EXPECT_TRUE(isHeard(*user));

  clone = nullptr;
  watcher = nullptr;
  EXPECT_TRUE(user->reactors().empty());
  EXPECT_EQ(user->references(), 1U);
}

TEST_F(Attachment, MovesToAnotherEntityAndLetsTheFirstOneGo) {
  auto const bob = newUser("bob");
  // The watcher stays on the interface and so follows it to bob without being attached again.
  generic->notifierIs(bob);
  EXPECT_FALSE(isHeard(*user));
  EXPECT_EQ(user->references(), 1U);
  user = nullptr;
  EXPECT_TRUE(isHeard(*bob));
  EXPECT_EQ(text(get(generic, "userName")), "'bob'");
}

TEST_F(Attachment, AnEntityOfAnotherClassDetaches) {
  auto const remote = Snmp::configFactory("snmp")->remoteUserIs({"host", 162, "bob"});
  // A RemoteUser is no User, so the interface ends up empty instead of staying with its former
  // entity.
  generic->notifierIs(remote);
  EXPECT_EQ(generic->obj(), nullptr);
  EXPECT_TRUE(remote->reactors().empty());
  EXPECT_FALSE(isHeard(*user));
}

TEST_F(Attachment, SwitchedOffItLeavesTheReactorList) {
  generic->hasNotificationActiveIs(false);
  EXPECT_TRUE(user->reactors().empty());
  generic->hasNotificationActiveIs(true);
  EXPECT_TRUE(isHeard(*user));
}

TEST_F(Attachment, MarkedForDeletionItHearsNothing) {
  generic->kivDoZombieReactors(true);
  EXPECT_TRUE(generic->kivMarkedForDeletion());
  EXPECT_FALSE(isHeard(*user));

  generic->kivDoZombieReactors(false);
  EXPECT_FALSE(generic->kivMarkedForDeletion());
  // The flag still reads false although changes arrive again, so it alone does not tell whether
  // the interface hears.
  EXPECT_FALSE(generic->hasNotificationActive());
  EXPECT_TRUE(isHeard(*user));
}

TEST_F(Attachment, AWeakHoldEndsWithTheEntity) {
  generic->isWeakReferenceIs(true);
  user = nullptr;
  EXPECT_EQ(generic->obj(), nullptr);
  EXPECT_FALSE(generic->hasNotificationActive());
  EXPECT_THROW(get(generic, "group"), Kiv::InternalException);
}

TEST_F(Attachment, AnInterfaceReleasedInMidDispatchIsNotCalled) {
  auto later = Kiv::make<Watcher>(wrap(user));
  later->thenOnce = [] { ADD_FAILURE(); };
  // The pointer later is the only owner of its watcher, which in turn keeps the interface made for
  // it. Both go while the first change is being told, before their turn comes.
  watcher->thenOnce = [&] { later = nullptr; };
  EXPECT_TRUE(isHeard(*user));
}

}  // namespace
}  // namespace Tool
