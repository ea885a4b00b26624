/*
 * Reads and changes entities through their generic interfaces, by attribute number or by name, and
 * compares each result or refusal as text. Most cases are rows for expectOutcomes: interface,
 * attribute, operation, index, value and expected outcome. The refusals all run on one sample
 * configuration, whose snapshots before and after must agree. The other tests cover absent
 * members, a function attribute, an interface that holds no entity, and writes that travel over a
 * link to a replica.
 */
#include <gmock/gmock.h>

#include "tests/generic/tool.h"
#include "tests/support/link.h"
#include "tests/support/sample.h"
#include "tests/support/snapshot.h"

namespace Tool {
namespace {

using Kiv::argumentList;
using Kiv::Name;
using Kiv::wrap;

// Tools keep these numbers, so they are spelled out.
constexpr Kiv::AttributeId sysConfig = 258, chassisId = 262, contact = 263, sysServices = 265,
                           view = 270, user = 271, notificationConfig = 276, remoteEngineId = 277,
                           extension = 278, vrf = 279, notificationStatus = 280;

TEST(EntityOperations, RefuseWithTheFirstFaultAndChangeNothing) {
  auto const config = Support::sampleConfig();
  // Must be taken before the first operation, since the comparison at the end covers the whole
  // table and the duplicate name after it.
  Support::Snapshot const before = Support::snapshot(*config);
  Generic const root = wrap(config);
  // A const interface to the same entity as root. It refuses a write before it looks at the
  // attribute: 999 exists nowhere, yet the answer is the const refusal and not UnknownAttr.
  Generic const frozen = wrap(config, true);
  Generic const x = wrap("x");
  Generic const blue = wrap(L3::VrfName("blue"));
  Name const name("new");

  // Where a row has several faults, its text fixes which is reported. Counting contact with an
  // index gives BadIndex, and without one OpNotSupported, so the index is checked before the
  // operation. Setting vrf with neither index nor value names the index, and with the index blue
  // it names the value. Setting view takes no index, because the new member's key comes in the
  // argument list.
  expectOutcomes({
      {frozen, 999, Op::set, {}, x, constRefusal},
      {frozen, sysServices, Op::lastWrite, x, {}, constRefusal},
      {frozen, contact, Op::equal, {}, {}, "OpNotSupported: contact 256"},
      {root, 281, Op::get, {}, {}, "UnknownAttr: Config has no such attribute: 281"},
      {root, -view, Op::del, x, {}, "UnknownAttr: Config has no such attribute: -270"},

      {root, contact, Op::count, x, {}, "BadIndex: contact"},
      {root, contact, Op::count, {}, {}, "OpNotSupported: contact 1"},
      {root, contact, Op::set, {}, {}, "Type: contact"},
      {root, contact, Op::set, {}, wrap(name), "Type: BuiltinType"},
      {root, chassisId, Op::set, x, x, "BadIndex: chassisId"},
      {root, sysConfig, Op::set, x, {}, "BadIndex: sysConfig"},
      {root, sysConfig, Op::del, {}, {}, "OpNotSupported: sysConfig 129"},
      {root, sysConfig, Op::set, {}, root, "Type: Config"},

      {root, view, 130, {}, {}, "OpNotSupported: view 130"},
      {root, view, Op::get, {}, {}, "Type: name"},
      {root, user, Op::contains, {}, {}, "Type: spec"},
      {root, remoteEngineId, Op::get, {}, {}, "Type: spec"},
      {root, extension, Op::del, {}, {}, "Type: oid"},
      {root, vrf, Op::contains, {}, {}, "Type: kiv_index"},
      {root, user, Op::del, wrap(Snmp::GroupSpec("alice", Snmp::v3)), {}, "Type: GroupSpec"},

      {root, vrf, Op::set, {}, {}, "Type: kiv_index"},
      {root, vrf, Op::set, x, {}, "Type: BuiltinType"},
      {root, vrf, Op::set, blue, {}, "Type: vrf"},
      {root, vrf, Op::set, blue, wrap(Snmp::rw), "Type: AccessType"},
      {root, extension, Op::set, x, {}, "BadIndex: extension"},
      {root, extension, Op::set, {}, {}, "Type: extension"},

      {root, view, Op::set, x, {}, "BadIndex: view"},
      {root, view, Op::set, {}, {}, notAList},
      {root, view, Op::set, {}, wrap(name), notAList},
      {root, view, Op::set, {}, argumentList(), "Type: name"},
      {root, user, Op::set, {}, argumentList(nullptr, name), "Type: spec"},
      {root, view, Op::set, {}, argumentList(name, nullptr), "UnknownArg: view"},
      {root, notificationConfig, Op::set, {}, argumentList(name), "Type: description"},

      {root, notificationStatus, Op::contains, {}, {}, "OpNotSupported: notificationStatus 3"},
      {root, notificationStatus, Op::get, {}, argumentList("a", "b"), notAList},
      {root, notificationStatus, Op::get, argumentList(), {}, "Type: type"},
      {root, notificationStatus, Op::get, argumentList("a"), {}, "Type: name"},
      {root,
       notificationStatus,
       Op::get,
       argumentList("a", "b", "c"),
       {},
       "UnknownArg: notificationStatus"},

      {wrap(config->view("system")), 259, Op::del, {}, {}, "Type: root"},
      {wrap(*config->remoteUserMap().begin()),
       388,
       Op::get,
       {},
       {},
       "UnknownAttr: RemoteUser has no such attribute: 388"},
  });
  EXPECT_EQ(outcome([&] { return get(root, "colour"); }),
            "UnknownAttr: Config has no such attribute: colour");
  // This list is well formed, so the refusal comes from the model: link is already there with
  // another description.
  EXPECT_THROW(set(root, "notificationConfig", argumentList(Name("link"), "Another description")),
               Kiv::NameInUseException);
  EXPECT_EQ(Support::difference(before, Support::snapshot(*config)), "");
}

TEST(EntityOperations, AnAbsentEntityIsNullAndAnAbsentValueIsTheDefault) {
  Generic const root = wrap(Snmp::configFactory("snmp"));
  // The kind of member decides what absence looks like: sysConfig and view hold entities and give
  // null, extension holds a value and gives a default one, and vrf gives False.
  expectOutcomes({
      {root, sysConfig, Op::get, {}, {}, "null"},
      {root, view, Op::get, wrap(Name("v")), {}, "null"},
      {root, extension, Op::get, wrap("1.3"), {}, text(wrap(Snmp::Extension()))},
      {root, vrf, Op::get, wrap(L3::VrfName("blue")), {}, "False"},
  });
}

TEST(EntityOperations, AFunctionTakesItsArgumentsInOrder) {
  auto const config = Support::sampleConfig();
  // The arguments travel in the place of the index. As the refusals above show, the first is type
  // and the second name, so link is the type and linkUp the name.
  Generic const status = get(wrap(config), "notificationStatus", argumentList("link", "linkUp"));
  EXPECT_EQ(Kiv::unwrap<Snmp::NotificationStatus>(*status), Snmp::NotificationStatus(false, "No"));
}

TEST(EntityOperations, AnInterfaceWithoutAnEntityRaises) {
  // Made from a null object, the interface knows its class but has no entity.
  Generic const empty = Snmp::Config::_fwkType()->genericIf_(nullptr, false);
  expectOutcomes({
      {empty, sysServices, Op::get, {}, {}, "Internal: the generic interface has no entity"},
      {empty, contact, Op::set, {}, wrap("x"), "Internal: the generic interface has no entity"},
  });
  // An iterator already raises when it is started, not at its first step.
  EXPECT_THROW(empty->attributeIteratorConst(view), Kiv::InternalException);
  EXPECT_THROW(empty->attributeIteratorKeyConst(view, wrap(Name("v"))), Kiv::InternalException);
  // Asking for the address, cloning and printing work without an entity; they answer null or None
  // instead of raising.
  EXPECT_EQ(empty->voidPtrIs(empty->type()), nullptr);
  EXPECT_EQ(text(empty->clone()), "None");
}

TEST(EntityOperations, AWriteArrivesAtAReplicaAndItsObservers) {
  auto const config = Support::sampleConfig();
  Support::Link const link;
  auto const replica = link.replicate(config);
  ASSERT_TRUE(replica);
  // Attached after the replica is made, so the initial contents are not among what it hears. A
  // const interface is enough for listening.
  auto const watcher = Kiv::make<Watcher>(wrap(replica, true));

  Generic const root = wrap(config);
  set(root, "location", wrap("Rack 4"));
  set(set(root, "community", argumentList(Name("c"))), "access", wrap(Snmp::rw));
  apply(root, "view", Op::del, wrap(Name("system")));
  link.drain();

  EXPECT_EQ(Support::difference(*config, *replica), "");
  // The access set on the new community is not listed, because the watcher listens to the
  // configuration and not to its members. The order of arrival is left open.
  EXPECT_THAT(watcher->heard(),
              testing::UnorderedElementsAre("location", "community['c']", "view['system']"));
}

}  // namespace
}  // namespace Tool
