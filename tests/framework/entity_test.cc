/*
 * Checks how entities are found, by serial number and through a directory's names. The directory
 * tests also fix who owns whom: a Dir holds its roots, whereas a root's parent link does not keep
 * the Dir alive.
 */
#include <gmock/gmock.h>

#include "orvane/framework/entity/dir.h"
#include "orvane/model/status.h"
#include "tests/framework/gauge.h"

namespace Kiv {
namespace {

TEST(Serial, FindsAnEntityOnlyWhileItLivesAndIsNeverReused) {
  auto gauge = make<Gauge>();
  U64 const serial = gauge->serial();
  EXPECT_EQ(gauge->serial(), serial);
  EXPECT_EQ(Entity::withSerial(serial), gauge);

  gauge = nullptr;
  gauge = make<Gauge>();  // very likely at the same address
  EXPECT_NE(gauge->serial(), serial);
  EXPECT_FALSE(Entity::withSerial(serial));
}

TEST(Dir, HoldsOneRootForEachNameAndClass) {
  auto const dir = make<Dir>("top");
  auto const gauge = make<Gauge>("snmp");
  auto const displaced = Snmp::statusFactory("snmp");
  auto const status = Snmp::statusFactory("snmp");
  dir->entityIs(gauge);
  // Same name but another class than the gauge, so both stay. `status` then matches in name and
  // class and takes this one's place, and adding it twice changes nothing, which leaves two
  // entries.
  dir->entityIs(displaced);
  dir->entityIs(status);
  dir->entityIs(status);

  EXPECT_EQ(dir->size(), 2U);
  EXPECT_EQ(dir->entity<Snmp::Status>("snmp"), status);
  EXPECT_TRUE(dir->entry("snmp"));
  EXPECT_FALSE(dir->entry("snm"));
  EXPECT_EQ(status->fullName(), "/top/snmp");
  EXPECT_FALSE(displaced->parent());
}

TEST(Dir, GivesUpOnlyTheRootsWhoseParentItIs) {
  auto const gauge = make<Gauge>();
  auto first = make<Dir>();
  first->entityIs(gauge);
  // This temporary Dir dies at the end of the statement. It must leave the parent alone, which is
  // still `first`.
  make<Dir>()->entityIs(gauge);
  EXPECT_EQ(gauge->parent(), first);

  first = nullptr;
  EXPECT_FALSE(gauge->parent());
  EXPECT_EQ(gauge->references(), 1U);
}

}  // namespace
}  // namespace Kiv
