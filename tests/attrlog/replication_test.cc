/*
 * Replicates a sample tree over a linked pair of ends and compares the two copies before, during
 * and after later changes.
 */
#include <gtest/gtest.h>

#include "tests/support/link.h"
#include "tests/support/raw_peer.h"
#include "tests/support/sample.h"
#include "tests/support/snapshot.h"

namespace {

TEST(Replication, AReplicaGetsTheTreeAndThenItsChanges) {
  auto const config = Support::sampleConfig();
  Support::Link const link;
  auto const replica = link.replicate(config);
  ASSERT_TRUE(replica) << link.far->lastError();
  EXPECT_EQ(Support::difference(*config, *replica), "");

  config->locationIs(std::string(200'000, 'x'));
  config->communityDelAll();
  config->viewIs("all")->subtreeIs({"1", Snmp::included});
  // Nothing has been carried across since the changes, so the replica still has the old tree.
  EXPECT_NE(Support::difference(*config, *replica), "");
  link.drain();
  EXPECT_EQ(Support::difference(*config, *replica), "");
  EXPECT_EQ(link.far->lastError(), "");
}

}  // namespace
