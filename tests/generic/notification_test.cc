/*
 * Checks what observers of a configuration's interface hear, both at once and after deferring.
 * With deferring on, changes gather in the interface until drained() replays them to the watcher.
 * A single change comes back with its attribute and key, repeated changes of one collection come
 * back without a key, and changes to several attributes replay every scalar followed by the
 * collections that changed. Observers may raise, let go or make further changes while they are
 * being told.
 */
#include <gmock/gmock.h>

#include <stdexcept>

#include "tests/generic/tool.h"

namespace Tool {
namespace {

using Kiv::wrap;

class Observers : public testing::Test {
 protected:
  Kiv::Ptr<Snmp::Config> config = Snmp::configFactory("snmp");
  Kiv::Ptr<Kiv::GenericIfEntity> root = entityInterface(wrap(config));
  Kiv::Ptr<Watcher> watcher = Kiv::make<Watcher>(root);
};

TEST_F(Observers, OneThatIgnoresKeysHearsOfTheCollection) {
  struct Keyless : Kiv::GenericIf::Observer {
    using Observer::onAttribute;
    // Only the overload without a key is overridden, yet the new view, a keyed change, must arrive
    // through it.
    void onAttribute(Kiv::AttributeId id) override { ids.push_back(id); }
    std::vector<Kiv::AttributeId> ids;
  };
  auto const keyless = Kiv::make<Keyless>();
  keyless->notifierIs(root);
  keyless->isRegisteredNotifieeIs(true);
  config->viewIs("a");
  EXPECT_THAT(keyless->ids, testing::ElementsAre(270));
}

TEST_F(Observers, OneThatRaisesStopsNeitherTheChangeNorTheOthers) {
  auto const second = Kiv::make<Watcher>(root);
  watcher->thenOnce = [] { throw std::runtime_error("refused"); };
  set(root, "contact", wrap("x"));
  EXPECT_EQ(config->contact(), "x");
  EXPECT_EQ(second->heard(), Lines{"contact"});
}

TEST_F(Observers, OneMayReleaseEverythingFromItsCallback) {
  for (bool const defers : {false, true}) {
    auto const leaving = Kiv::make<Watcher>(wrap(Snmp::configFactory("other")));
    // Plain references, so that they hold nothing: the watcher keeps the interface and the
    // interface its configuration, and letting go in the callback releases both.
    auto& generic = const_cast<Kiv::GenericIfEntity&>(*leaving->notifier());
    auto& entity = static_cast<Snmp::Config&>(*generic.obj());
    leaving->thenOnce = [&] { leaving->notifierIs(nullptr); };
    generic.isDeferringIs(defers);
    entity.viewIs("a");
    if (defers) {
      // A second attribute turns the drain into a full replay. It begins with sysConfig, where the
      // watcher leaves, so nothing after that is heard.
      entity.contactIs("x");
      generic.drainNotifications();
    }
    EXPECT_EQ(leaving->heard(), Lines{defers ? "sysConfig" : "view['a']"});
  }
}

class Deferring : public Observers {
 protected:
  Deferring() { root->isDeferringIs(true); }

  Lines drained() const {
    // Nothing may have been told before the drain. Reading also empties the record, so what is
    // returned comes from the drain alone.
    EXPECT_EQ(watcher->heard(), Lines{});
    root->drainNotifications();
    EXPECT_FALSE(root->hasPendingNotification());
    return watcher->heard();
  }

  /// What a replay of everything tells, given what it tells of the collections.
  static Lines everyScalarAnd(Lines const& collections) {
    Lines all{"sysConfig", "serviceEnabled", "updateCountersFreq", "configuredChassisId",
              "contact",   "location",       "configuredEngineId", "notificationsGlobalEnabled"};
    all.insert(all.end(), collections.begin(), collections.end());
    return all;
  }
};

TEST_F(Deferring, OneChangedAttributeIsToldAloneAndOnce) {
  config->contactIs("x");
  config->contactIs("y");
  EXPECT_TRUE(root->hasPendingNotification());
  EXPECT_EQ(drained(), Lines{"contact"});
  EXPECT_EQ(drained(), Lines{});

  config->isNondestructingIs(true);
  config->isNondestructingIs(false);
  EXPECT_EQ(drained(), Lines{});
}

TEST_F(Deferring, OneKeyedChangeKeepsItsKeyAndAnyMoreTellTheWholeCollection) {
  // 255, 256 and 257 lie around the limit of a byte: a count that wrapped would take 257 for 1 and
  // report a key. The final 1 shows that a drain starts the count afresh.
  for (int const changes : {1, 2, 255, 256, 257, 1}) {
    for (int i = 0; i < changes; ++i) {
      // Adding and deleting in turn makes each pass a real change.
      config->view("a") ? config->viewDel("a") : config->viewIs("a");
    }
    EXPECT_EQ(drained(), Lines{changes == 1 ? "view['a']" : "view"}) << changes;
  }
}

TEST_F(Deferring, AKeyThatAnObserverKeepsIsNotOverwritten) {
  config->viewIs("a");
  drained();
  // The watcher still holds the key of the first change, so the interface must not write the new
  // key into that object.
  config->viewIs("b");
  EXPECT_EQ(text(watcher->lastKey), "'a'");
}

TEST_F(Deferring, SeveralAttributesReplayEveryScalarAndTheChangedCollections) {
  Snmp::UserSpec const alice("alice", Snmp::v3);
  config->communityIs("c1");
  config->communityIs("c2");
  config->userIs(alice);
  // The user changed once and keeps its key, while two changes of community give the whole
  // collection.
  EXPECT_EQ(drained(), everyScalarAnd({"user[" + text(wrap(alice)) + "]", "community"}));

  config->contactIs("x");
  config->locationIs("y");
  EXPECT_EQ(drained(), everyScalarAnd({}));
}

TEST_F(Deferring, AFullReplayTellsEveryCollectionWholeInTheOrderOfIdentifiers) {
  auto const link = config->notificationConfigIs("link", "Link state");
  root = entityInterface(wrap(link));
  watcher->notifierIs(root);
  root->isDeferringIs(true);
  for (bool const hasChanged : {false, true}) {
    root->pendingAttributeIs(Kiv::GenericIfEntity::everythingPendingUnkeyed);
    if (hasChanged) {
      link->notificationIs("linkUp", "A link came up");
    }
    // In this forced replay the collection takes its place among the scalars, before strip, and a
    // real change pending as well adds neither a key nor a second telling.
    EXPECT_EQ(drained(), (Lines{"enabledDefault", "enabled", "notification", "strip"}));
  }
}

TEST_F(Deferring, AChangeMadeDuringAReplayIsToldAtOnceAndDisplacesNoPendingKey) {
  config->contactIs("x");
  config->viewIs("pending");
  watcher->thenOnce = [&] {
    config->viewIs("nested");
    root->drainNotifications();
  };
  Lines expected = everyScalarAnd({"view['pending']"});
  // The nested view is told right after sysConfig, whose callback made it, and the key that was
  // pending still arrives at the end.
  expected.insert(expected.begin() + 1, "view['nested']");
  EXPECT_EQ(drained(), expected);
}

TEST_F(Deferring, WhatIsPendingOutlastsTheEndOfDeferringAndOfListening) {
  config->contactIs("x");
  config->viewIs("a");
  root->isDeferringIs(false);
  config->viewIs("b");
  EXPECT_EQ(watcher->heard(), Lines{"view['b']"});
  root->hasNotificationActiveIs(false);
  // Turning deferring off did not release what was pending. View b was told at once and did not
  // count as a second change, so view keeps the key a, and the change of contact makes it a full
  // replay.
  EXPECT_EQ(drained(), everyScalarAnd({"view['a']"}));
}

}  // namespace
}  // namespace Tool
