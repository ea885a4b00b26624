// The thirteen collections: each through all of its operations, then the corners on one of them.

#include "tests/model/recorder.h"

namespace Snmp::Testing {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::StrEq;
using testing::ThrowsMessage;

// clang-format off
/// The operations of one collection of `*owner`, under names that every collection shares.
#define OPERATIONS(owner, attr, Name)                                                 \
  Operations{owner, #attr, owner->attr##Map(),                                        \
             [&](auto const& key) { return owner->attr(key); },                       \
             [&](auto const&... what) { return owner->attr##Is(what...); },           \
             [&](auto const&... what) { return owner->new##Name(what...); },          \
             [&](auto& keyOrIterator) { return owner->attr##Del(keyOrIterator); },    \
             [&] { owner->attr##DelAll(); },                                          \
             [&](auto const& key) { owner->attr##Notify(key); }}
// clang-format on

template <class E, class Map, class Find, class Is, class New, class Del, class DelAll,
          class Notify>
struct Operations {
  // Holds a reference to the owner, which keeps `map` below valid. The functions capture the
  // caller's variable by reference, though, so this object must not outlive the scope in which
  // `OPERATIONS` was used.
  Kiv::Ptr<E> owner;
  char const* name;
  Map const& map;
  Find find;
  Is is;
  New createSilently;
  // Takes a key or an iterator, by a reference that is not const, so that an iterator is passed on
  // as the caller's own object and not as a copy.
  Del del;
  DelAll delAll;
  Notify notify;
};

// The six functions are lambdas, whose types cannot be written out. This guide deduces them as a
// pack and hands them on in the order of the fields.
template <class E, class Map, class... Functions>
Operations(Kiv::Ptr<E>, char const*, Map const&, Functions...) -> Operations<E, Map, Functions...>;

/// A reactor that raises, so that each announcement shows the identifier that it runs under.
class Announcements {
 public:
  template <class Operations>
  Announcements(Operations const& collection, Kiv::AttributeId id)
      : name_(collection.name), id_(id) {
    // The local variable keeps the full type, which is needed to set the reaction. The member
    // holds only the common base, so this class need not be a template over the owner.
    auto const recorder = watch(collection.owner, journal_);
    recorder->reaction = fail;
    recorder_ = recorder;
    EXPECT_EQ(collection.owner->attributeString(id), collection.name);
  }

  /// Since the last call `key` has been announced once, and nothing else has.
  template <class Key>
  void expect(Key const& key, char const* after) {
    // For the view called "name" this expects "view['name']" followed by the failure under 270.
    expectEntry(keyed(name_, key), after);
  }

 private:
  void expectEntry(std::string const& entry, char const* after) {
    EXPECT_THAT(journal_.take(), ElementsAre(entry, failed(id_))) << "after " << after;
  }

  std::string name_;
  Kiv::AttributeId id_;
  // Stands before the recorder, which writes to it, so that it is destroyed after the recorder's
  // reference is released.
  Journal journal_;
  Kiv::Ptr<Kiv::PtrInterface> recorder_;
};

/// The removals that both kinds of collection have. `fill` silently adds a member under `key` and
/// gives what its removal must return; `absent` is what stands for no member.
template <class Key, class Result>
void checkRemovals(auto const& collection, Announcements& announcements, Key const& key,
                   Result const& absent, auto const& fill) {
  Result const first = fill();
  // The operands of && run from left to right: the first call removes the member and returns it,
  // the second finds nothing. The single announcement below shows that the second call was silent.
  EXPECT_TRUE(collection.del(key) == first && collection.del(key) == absent);
  announcements.expect(key, "removal by key");

  Result const second = fill();
  auto it = collection.map.begin();
  // After the removal the iterator still stands at its place and can be advanced. With one member,
  // that takes it to the end, where a removal gives `absent` and announces nothing.
  EXPECT_TRUE(collection.del(it) == second && collection.del(++it) == absent);
  announcements.expect(key, "removal by iterator");

  fill();
  // The second call meets an empty collection and must not announce anything.
  collection.delAll();
  collection.delAll();
  announcements.expect(key, "removal of all");
  EXPECT_TRUE(collection.map.empty() && collection.find(key) == absent);

  // Notifying does not look the key up: it is announced although the collection is empty by now.
  collection.notify(key);
  announcements.expect(key, "notifying an absent key");
}

template <class Key, class... Description>
void checkEntityCollection(Kiv::AttributeId id, auto const& collection, Key const& key,
                           Description const&... description) {
  SCOPED_TRACE(collection.name);
  Announcements announcements(collection, id);

  auto const member = collection.is(key, description...);
  // Asking again with the same key and description gives the member that exists, without a second
  // announcement.
  EXPECT_TRUE(collection.is(key, description...) == member && collection.find(key) == member);
  announcements.expect(key, "creation");
  // Most collections pass no description; the fold over an empty pack is then true, and
  // `description()` is not required of the member.
  EXPECT_TRUE(member->fwkKey() == key && ((member->description() == description) && ...));
  EXPECT_TRUE(member->parent() == collection.owner && member->parentAttrId() == id);

  collection.del(key);
  announcements.expect(key, "removal");
  // A removed member loses its parent but keeps the identifier of the attribute that it was in.
  // The count of 1 is the local `member`, so neither the collection nor the dispatch still holds
  // it.
  EXPECT_TRUE(!member->parent() && member->parentAttrId() == id && member->references() == 1);

  checkRemovals(collection, announcements, key, decltype(member)(),
                [&] { return collection.createSilently(key, description...); });
}

template <class Key, class Value>
void checkValueCollection(Kiv::AttributeId id, auto const& collection, Key const& key,
                          Value const& first, Value const& second, Value const& absent) {
  SCOPED_TRACE(collection.name);
  Announcements announcements(collection, id);
  // A value that carries its own key is passed alone; others, such as the bool of a VRF, go with
  // the key. The value is returned because `checkRemovals` compares it with what the removal gives
  // back.
  auto const store = [&](auto const& operation, Value const& value) {
    if constexpr (Kiv::SelfKeyed<Value>) {
      operation(value);
    } else {
      operation(key, value);
    }
    return value;
  };

  // Each value is stored twice, and the repeat must be silent. The second value replaces the first
  // under the same key, which is announced while the size stays 1.
  for (Value const& value : {first, second}) {
    store(collection.is, value);
    store(collection.is, value);
    announcements.expect(key, "storing");
    EXPECT_TRUE(collection.find(key) == value && collection.map.size() == 1);
  }
  collection.del(key);
  announcements.expect(key, "removal");

  // Fills with `second`, because for a VRF `first` is false, which is also what stands for no
  // member; a removal that found nothing would look like a success.
  checkRemovals(collection, announcements, key, absent,
                [&] { return store(collection.createSilently, second); });
}

TEST(EntityCollections, EveryOperationOfEach) {
  auto const config = configFactory("snmp");
  auto const type = Kiv::make<NotificationConfig>("link", "Link state");
  Kiv::Name const name("name");
  checkEntityCollection(270, OPERATIONS(config, view, View), name);
  checkEntityCollection(271, OPERATIONS(config, user, User), UserSpec("alice", v3));
  checkEntityCollection(272, OPERATIONS(config, remoteUser, RemoteUser),
                        RemoteUserSpec("192.0.2.1", 162, "bob"));
  checkEntityCollection(273, OPERATIONS(config, group, Group), GroupSpec("admins", v2c));
  checkEntityCollection(274, OPERATIONS(config, community, Community), name);
  checkEntityCollection(275, OPERATIONS(config, notificationSink, NotificationSink),
                        NotificationSinkSpec("192.0.2.1", L3::VrfName("red"), 162, "alice"));
  checkEntityCollection(276, OPERATIONS(config, notificationConfig, NotificationConfig), name,
                        "description");
  // This collection belongs to a notification type, not to the configuration, so its identifier
  // 261 is counted within another class.
  checkEntityCollection(261, OPERATIONS(type, notification, Notification), name, "description");
}

TEST(ValueCollections, EveryOperationOfEach) {
  auto const config = configFactory("snmp");
  auto const view = Kiv::make<View>("all");
  L3::VrfName const vrf("red");
  Kiv::String8 const oid("1.3.6.1");
  RemoteEngineIdSpec const host("192.0.2.1", 162);
  // Same key as the plain value, but with an engine identifier added, so that storing it replaces
  // that value instead of adding a second one.
  RemoteEngineId identified(host);
  identified.engineIdIs("80001f88");
  Extension oneShot(oid);
  oneShot.oneShotIs(true);

  checkValueCollection(269, OPERATIONS(config, notificationSourceIntf, NotificationSourceIntf), vrf,
                       Trelm::IntfId("Ethernet3/1"), Trelm::IntfId("Vlan7"), Trelm::IntfId(""));
  checkValueCollection(277, OPERATIONS(config, remoteEngineId, RemoteEngineId), host,
                       RemoteEngineId(host), identified, RemoteEngineId({"", 0}));
  checkValueCollection(278, OPERATIONS(config, extension, Extension), oid, Extension(oid), oneShot,
                       Extension(""));
  // The first value is the default one, which must be stored and announced like any other.
  checkValueCollection(279, OPERATIONS(config, vrf, Vrf), vrf, false, true, false);
  checkValueCollection(259, OPERATIONS(view, subtree, Subtree), oid, ViewSubtree(oid, included),
                       ViewSubtree(oid, excluded), ViewSubtree("", included));
}

class Collections : public testing::Test {
 protected:
  /// Makes some views, and gives the journal's entries for them in map order.
  std::vector<std::string> addViews() {
    // Created silently, so the journal is still empty when the test proper begins.
    for (char const* const name : {"a", "b", "c", "d", "e", "f"}) {
      config->newView(name);
    }
    // The expected entries are read from the map itself, since its order need not be that of
    // creation.
    std::vector<std::string> entries;
    for (auto const& view : config->viewMap()) {
      entries.push_back(keyed("view", view->name()));
    }
    return entries;
  }

  Journal journal;
  Kiv::Ptr<Config> config = configFactory("snmp");
  Kiv::Ptr<Recorder<Config>> recorder = watch(config, journal);
};

TEST_F(Collections, AReactorSeesTheCollectionAlreadyChanged) {
  Kiv::Ptr<View> view;
  recorder->reaction = [&] {
    // Keeps the view from the first callback, as it can no longer be looked up when its removal is
    // announced.
    view = view ? view : config->view("all");
    journal.add(config->view("all") ? "linked" : "unlinked");
    journal.add(view->parent() ? "with a parent" : "without");
  };
  config->viewIs("all");
  EXPECT_THAT(journal.take(), ElementsAre("view['all']", "linked", "with a parent"));
  config->viewDel("all");
  EXPECT_THAT(journal.take(), ElementsAre("view['all']", "unlinked", "without"));
}

TEST_F(Collections, OverwritingAValueLeavesTheMapUnmodified) {
  config->vrfIs(L3::VrfName("red"), true);
  Kiv::U32 const before = config->vrfMap().modificationCount();
  config->vrfIs(L3::VrfName("red"), false);
  EXPECT_EQ(config->vrfMap().modificationCount(), before);
}

TEST_F(Collections, AnotherDescriptionIsRefusedAndChangesNothing) {
  auto const type = config->notificationConfigIs("link", "old");
  auto const notification = type->notificationIs("link", "old");
  // A refused notification would be announced by the type, not by the configuration, so the type
  // needs a recorder too. The journal is then emptied of what the setup left.
  auto const typeRecorder = watch(type, journal);
  journal.take();

  auto const isRefused = ThrowsMessage<Kiv::NameInUseException>(
      StrEq("Reinstantiating the entity with name 'link' where constructor parameter attribute "
            "_description has a different value of 'new' than the current value of 'old' not "
            "allowed"));
  EXPECT_THAT([&] { config->notificationConfigIs("link", "new"); }, isRefused);
  EXPECT_THAT([&] { type->notificationIs("link", "new"); }, isRefused);
  EXPECT_TRUE(config->notificationConfig("link") == type);
  EXPECT_TRUE(type->notification("link") == notification);
  EXPECT_THAT(journal.take(), IsEmpty());
}

TEST_F(Collections, SilentCreationLinksASecondMemberBehindAnEqualKey) {
  auto const first = config->newView("all");
  // Silent creation does not look for an equal key. Removal by key then takes the first member,
  // and the second becomes the one that is found.
  auto const second = config->newView("all");
  EXPECT_EQ(config->viewMap().size(), 2U);
  EXPECT_TRUE(config->viewDel("all") == first);
  EXPECT_TRUE(config->view("all") == second);
}

TEST_F(Collections, AnIteratorWalksOnFromTheMemberThatItRemoved) {
  auto const inMapOrder = addViews();
  for (auto it = config->viewMap().begin(); it; ++it) {
    EXPECT_TRUE(config->viewDel(it) == it.ptr());
    // The iterator stands on a member that is already gone, so a second removal gives null; the
    // loop's increment must still reach the next member.
    EXPECT_FALSE(config->viewDel(it));
  }
  EXPECT_THAT(journal.take(), ElementsAreArray(inMapOrder));
}

TEST_F(Collections, RemovingAllAnnouncesEachOnceInMapOrderThoughAReactorRemovesSome) {
  auto const inMapOrder = addViews();
  recorder->reaction = [&] {
    // Removes one more whenever an odd number is left: when the first of six goes, five remain and
    // the reactor takes the next, leaving four. That nested removal runs this reaction again,
    // which then sees an even number and stops.
    if (auto next = config->viewMap().begin(); config->viewMap().size() % 2 == 1) {
      config->viewDel(next);
    }
  };
  config->viewDelAll();
  EXPECT_THAT(journal.take(), ElementsAreArray(inMapOrder));
}

TEST_F(Collections, RemovingAllEndsThoughAReactorRecreatesEachMember) {
  addViews();
  // Recreating a view is itself announced and brings the reactor back here, but the view then
  // exists, so `viewIs` is silent and the recursion ends.
  struct Restorer : Config::Notifiee {
    void onView(Kiv::Name name) override { notifier()->viewIs(name); }
  };
  auto const restorer = Kiv::make<Restorer>();
  restorer->notifierIs(config);
  restorer->isRegisteredNotifieeIs(true);

  config->viewDelAll();
  EXPECT_EQ(config->viewMap().size(), 6U);
  // Six removals and six creations; a removal that also went after the recreated views would not
  // end.
  EXPECT_EQ(journal.take().size(), 12U);
}

TEST_F(Collections, AMemberThatAReactorRemovesAtOnceIsStillReturned) {
  // The removal is announced as well and runs this reaction again, but then there is no user left
  // to remove.
  recorder->reaction = [&] { config->userDel({"alice", v3}); };
  auto const user = config->userIs({"alice", v3});
  EXPECT_EQ(user->userName(), "alice");
  EXPECT_FALSE(user->parent());
  EXPECT_TRUE(config->userMap().empty());
}

TEST_F(Collections, ARemovalOutlivesAReactorThatLetsGoOfTheOwner) {
  // A reactor that holds its notifier weakly removes the owner from its own collection.
  struct LetsGo : NotificationConfig::Notifiee {
    void onNotification(Kiv::Name) override { config->notificationConfigDel("link"); }
    Kiv::Ptr<Config> config;
  };
  auto const letsGo = Kiv::make<LetsGo>();
  letsGo->config = config;
  // A plain pointer, so that the test holds no reference and the configuration's collection alone
  // keeps the owner alive.
  auto* const owner = config->notificationConfigIs("link", "Link state").ptr();
  // Must come before the reactor is registered, or this creation would already remove the owner.
  owner->notificationIs("up", "");
  letsGo->isWeakReferenceIs(true);
  letsGo->notifierIs(owner);
  letsGo->isRegisteredNotifieeIs(true);
  EXPECT_TRUE(owner->notificationDel("up"));  // the owner dies as its reactor is told
  EXPECT_FALSE(config->notificationConfig("link"));
}

TEST_F(Collections, TheAnnouncedKeyOutlivesTheValueThatItCameFrom) {
  auto engine = std::make_unique<RemoteEngineId>(RemoteEngineIdSpec("192.0.2.1", 162));
  // The text is made now, since the value is gone by the time the journal is compared.
  std::string const entry = keyed("remoteEngineId", engine->spec());
  // Registered after the fixture's recorder, so it is told once the reaction below has destroyed
  // the value. Its entry shows that the key was still intact.
  auto const later = watch(config, journal);
  recorder->reaction = [&] { engine = nullptr; };

  config->remoteEngineIdIs(*engine);
  EXPECT_THAT(journal.take(), ElementsAre(entry, entry));
}

TEST_F(Collections, TheKeylessCallbackOfNotificationIsTheReactorBasesSlotAndNoCatchAll) {
  auto const type = config->newNotificationConfig("link", "Link state");
  auto const typeRecorder = watch(type, journal);
  type->enabledIs(notifEnabled);
  type->notificationIs("linkUp", "");
  EXPECT_THAT(journal.take(), ElementsAre("enabled", "notification['linkUp']"));

  // The call goes through the base type to reach the overload without a key. The changes above, to
  // an attribute and to a member, did not set it off.
  static_cast<Kiv::PtrInterface::NotifieeConst&>(*typeRecorder).onNotification();
  EXPECT_THAT(journal.take(), ElementsAre("notification as a whole"));
}

}  // namespace
}  // namespace Snmp::Testing
