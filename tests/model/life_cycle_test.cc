// What keeps an entity alive, and what its reactors hear when it dies.

#include "tests/model/recorder.h"
#include "tests/support/sample.h"

namespace Snmp::Testing {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

class LifeCycle : public testing::Test {
 protected:
  // Declared first so that it is destroyed last: recorders keep a plain reference to it and may
  // still write while an entity dies.
  Journal journal;
  Kiv::Ptr<Config> config = configFactory("snmp");
};

TEST_F(LifeCycle, ATreeDiesWithItsLastReferenceAnnouncingItsMembersButNotItsValues) {
  config = Support::sampleConfig();
  // `type`, `leaf`, `view` and `root` are recorders and not entities, so none of them keeps its
  // part of the tree alive.
  auto const type = watchWeakly(config->notificationConfig("link"), journal, "type: ");
  auto const leaf = watchWeakly(type->notifier()->notification("linkUp"), journal, "leaf: ");
  auto const view = watchWeakly(config->view("system"), journal, "view: ");
  auto const root = watchWeakly(config, journal);
  auto const system = config->sysConfig();

  config = nullptr;
  EXPECT_THAT(
      journal.take(),
      ElementsAre("zeroReferences", "view['system']", "view: zeroReferences", StartsWith("user["),
                  StartsWith("remoteUser["), StartsWith("group["), StartsWith("community["),
                  StartsWith("notificationSink["), "notificationConfig['link']",
                  "type: zeroReferences", "type: notification['linkUp']", "leaf: zeroReferences"));
  EXPECT_FALSE(root->notifier() || view->notifier() || type->notifier() || leaf->notifier());
  EXPECT_EQ(system->references(), 1U);
}

TEST_F(LifeCycle, AMemberOutlivesItsParentWithItsOwnMembers) {
  auto const type = config->notificationConfigIs("link", "Link state");
  auto const notification = type->notificationIs("linkUp", "");
  EXPECT_EQ(notification->fullName(), "/snmp/notificationConfig/link/notification/linkUp");

  config = nullptr;
  EXPECT_FALSE(type->parent());
  // Once the parent is gone the member is a root itself, so the full name of its own member now
  // begins at "/link".
  EXPECT_EQ(notification->fullName(), "/link/notification/linkUp");
}

TEST_F(LifeCycle, AMemberThatAReactorMakesInADyingEntityIsLeftWithoutAParent) {
  config->communityIs("public");
  auto const recorder = watchWeakly(config, journal);
  Kiv::Ptr<View> straggler;
  recorder->reaction = [&] {
    // The callback for zeroReferences still finds "public" in the map and does nothing. The one
    // for the removal of "public" finds the map empty, and views are emptied before communities,
    // so "late" comes too late to be removed with the others.
    if (auto const dying = recorder->notifier(); dying->communityMap().empty()) {
      straggler = dying->viewIs("late");  // the views have been emptied by now
    }
  };

  config = nullptr;
  ASSERT_TRUE(straggler);
  EXPECT_FALSE(straggler->parent());
  EXPECT_EQ(straggler->references(), 1U);
}

TEST_F(LifeCycle, ADyingSysConfigCannotReachTheDyingEntityThatReferredToIt) {
  config->sysConfigIs(sysConfigFactory("system"));
  auto const root = watchWeakly(config, journal);
  // The class is spelled out because a raw pointer gives the template nothing to deduce it from.
  // The cast is needed because sysConfig() hands out a pointer to const.
  auto const system = watchWeakly<SysConfig>(const_cast<SysConfig*>(config->sysConfig().ptr()),
                                             journal, "system: ");
  system->reaction = [&] { journal.add(root->notifier() ? "reachable" : "gone"); };

  config = nullptr;
  EXPECT_THAT(journal.take(), ElementsAre("zeroReferences", "system: zeroReferences", "gone"));
}

TEST_F(LifeCycle, AReactorKeepsItsEntityAliveUnlessItsHoldIsWeak) {
  auto const recorder = watch(config, journal);
  config = nullptr;
  EXPECT_THAT(journal.take(), IsEmpty());

  // Making the hold weak gives up the last reference, so the entity dies inside this call.
  recorder->isWeakReferenceIs(true);
  EXPECT_THAT(journal.take(), ElementsAre("zeroReferences"));
  EXPECT_FALSE(recorder->notifier());
}

TEST_F(LifeCycle, ANondestructingEntityOutlivesItsReferences) {
  auto const recorder = watchWeakly(config, journal);
  recorder->reaction = fail;
  // The flag starts out false, so of these three calls only the middle one changes it and is
  // announced.
  config->isNondestructingIs(false);
  config->isNondestructingIs(true);
  config->isNondestructingIs(true);
  // The exchanged Ptr is a temporary that drops the last reference at the end of this statement.
  // The raw pointer stays valid only because the flag is set.
  Config* const pinned = std::exchange(config, nullptr).ptr();
  EXPECT_THAT(journal.take(), ElementsAre("isNondestructing", failed(6)));

  // With no references left, clearing the flag destroys the entity, so `pinned` must not be used
  // after this call.
  pinned->isNondestructingIs(false);
  EXPECT_THAT(journal.take(),
              ElementsAre("isNondestructing", failed(6), "zeroReferences", failed(5)));
  EXPECT_FALSE(recorder->notifier());
}

TEST_F(LifeCycle, AFailureHandlerThatRaisesWhereNobodyCanHearItIsDroppedAndTheOthersAreTold) {
  auto const failTwice = [](auto const& recorder) {
    recorder->reaction = fail;
    recorder->reactionToFailure = fail;
  };
  config->viewIs("v");
  auto const first = watchWeakly(config->view("v"), journal, "1: ");
  auto const second = watchWeakly(config->view("v"), journal, "2: ");
  failTwice(first);
  // Here there is a caller to hear it: the handler's exception comes out of this call, and
  // `second` is not told.
  EXPECT_THROW(first->notifier()->zeroReferencesIs(true), std::runtime_error);
  EXPECT_THAT(journal.take(), ElementsAre("1: zeroReferences", "1: failed 5"));

  config->viewDel("v");  // its last release
  // This time the same exception goes nowhere, so the round continues to `second`.
  EXPECT_THAT(journal.take(), ElementsAre("1: zeroReferences", "1: failed 5", "2: zeroReferences"));
  EXPECT_FALSE(first->notifier() || second->notifier());

  // A tree that dies tells of each member, and each member of its own end.
  config->viewIs("v");
  config->communityIs("c");
  auto const failing = watchWeakly(config, journal, "1: ");
  auto const root = watchWeakly(config, journal, "2: ");
  failTwice(failing);
  auto const member = watchWeakly(config->view("v"), journal, "v: ");
  failTwice(member);
  config = nullptr;
  EXPECT_THAT(journal.take(),
              ElementsAre("1: zeroReferences", "1: failed 5", "2: zeroReferences", "1: view['v']",
                          "1: failed 270", "2: view['v']", "v: zeroReferences", "v: failed 5",
                          "1: community['c']", "1: failed 274", "2: community['c']"));
  EXPECT_FALSE(failing->notifier() || root->notifier() || member->notifier());
}

TEST_F(LifeCycle, AChangeThatAReactorMakesAsItsEntityDiesHasACallerThatHearsOfFailures) {
  config->viewIs("v");
  auto const changer = watchWeakly(config, journal, "s: ");
  auto const failing = watchWeakly(config, journal, "t: ");
  failing->reaction = fail;
  failing->reactionToFailure = fail;
  int caught = 0;
  bool isChanging = false;
  // A raw pointer, because a copied Ptr would count as a reference and the entity would not die.
  changer->reaction = [&, dying = config.ptr()] {
    // contactIs calls this reaction again, and the flag stops that inner call from making a
    // further change.
    if (!std::exchange(isChanging, true)) {
      try {
        dying->contactIs(dying->contact() + "x");
      } catch (std::runtime_error const&) {
        ++caught;
      }
      isChanging = false;
    }
  };

  config = nullptr;
  // Once for zeroReferences and once for the removal of the view, each time from the handler of
  // `failing`.
  EXPECT_EQ(caught, 2);
  EXPECT_THAT(journal.take(),
              ElementsAre("s: zeroReferences", "s: contact", "t: contact", "t: failed 263",
                          "t: zeroReferences", "t: failed 5", "s: view['v']", "s: contact",
                          "t: contact", "t: failed 263", "t: view['v']", "t: failed 270"));
}

TEST_F(LifeCycle, TheZeroReferencesEventIsPassedOnWhateverItsArgument) {
  auto const recorder = watch(config->userIs({}), journal);
  recorder->notifier()->zeroReferencesIs(false);
  recorder->notifier()->zeroReferencesIs(true);
  EXPECT_THAT(journal.take(), ElementsAre("zeroReferences", "zeroReferences"));
}

}  // namespace
}  // namespace Snmp::Testing
