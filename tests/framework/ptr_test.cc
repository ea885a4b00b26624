/*
 * Tests reference counting on objects that share one word between count and flags. Counted records
 * its deaths and can act when its count reaches zero, which lets the tests check that an object
 * dies exactly once or is saved. One test turns on a global switch for its scope to make sharing
 * between threads possible.
 */
#include "orvane/framework/core/ptr.h"

#include <functional>
#include <thread>
#include <vector>

#include "orvane/framework/core/ptr_interface.h"
#include "tests/support/raises.h"

namespace Kiv {
namespace {

struct Counted : PtrInterface {
  explicit Counted(int& deathCount) : deaths(deathCount) {}
  ~Counted() override {
    // Raises the count from zero and back during destruction, which must not start a second
    // destruction.
    Ptr<Counted> const self = this;  // as an entity does while it announces its members' removal
    ++deaths;
  }
  void zeroReferencesIs(bool) override { atZero(); }
  U32 kivAuditErrors(U32 depth) const override { return depth + 1; }

  int& deaths;
  std::function<void()> atZero = [] {};
  Ptr<Counted> next;
};

struct Counting : testing::Test {
  int deaths = 0;
  Ptr<Counted> object = make<Counted>(deaths);
};

TEST_F(Counting, AnObjectDiesOnceWithItsLastPointer) {
  EXPECT_EQ(object->referenceWord(), 1U);
  Ptr<PtrInterface const> copy = object;
  Ptr<PtrInterface const> moved = std::move(object);
  copy.ptrAssign(moved.ptr());
  EXPECT_EQ(copy->references(), 2U);

  moved = nullptr;
  EXPECT_EQ(deaths, 0);
  copy.ptrAssign(nullptr);
  EXPECT_EQ(deaths, 1);
}

TEST_F(Counting, APointerMayBeGivenWhatOnlyItsOldTargetHolds) {
  object->next = make<Counted>(deaths);
  object->next->next = make<Counted>(deaths);
  // The pointer being assigned lives inside the object that the assignment destroys, so the new
  // target has to be secured before the old one is released.
  object = object->next;
  object.ptrAssign(object->next.ptr());
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(object->references(), 1U);
}

TEST_F(Counting, FlagsShareTheWordButKeepNothingAlive) {
  object->hasNotificationActiveIs(true);
  object->kivMarkedForDeletionIs(true);
  object->referencesInc();
  // Two flag bits at the top and a count of 2 at the bottom.
  EXPECT_EQ(object->referenceWord(), 0xa0000002);
  EXPECT_EQ(object->referencesDec(), 1U);

  object = nullptr;
  EXPECT_EQ(deaths, 1);
}

TEST_F(Counting, ANondestructingObjectOutlivesItsPointersUntilItIsCleared) {
  Counted* const raw = object.ptr();
  raw->isNondestructingIs(true);
  object = nullptr;
  ASSERT_EQ(deaths, 0);
  EXPECT_EQ(raw->referenceWord(), 0x1f000000U);

  // With no pointers left, clearing the flag destroys the object on the spot, and `raw` dangles
  // from then on.
  raw->isNondestructingIs(false);
  EXPECT_EQ(deaths, 1);
}

TEST_F(Counting, AReferenceKeptAtZeroSavesTheObject) {
  Ptr<Counted> saved;
  object->atZero = [&saved, raw = object.ptr()] { saved = raw; };
  object = nullptr;
  ASSERT_EQ(deaths, 0);
  EXPECT_EQ(saved->references(), 1U);

  // Otherwise the object would save itself again at the next release.
  saved->atZero = [] {};
  saved = nullptr;
  EXPECT_EQ(deaths, 1);
}

TEST_F(Counting, TheSwitchLetsThreadsShareAnObject) {
  ScopedValue const threadSafe(VFPtrInterface::enableThreadSafePointers, true);
  auto const copyOften = [this] {
    for (int round = 0; round < 200; ++round) {
      std::vector<Ptr<Counted>> const copies(1000, object);
      // Flags and count share a word, so both threads' flag writes compete with the counting.
      // Round 199 is odd and clears the flag, which leaves exactly 1 after the join.
      object->kivMarkedForDeletionIs(round % 2 == 0);
    }
  };
  std::thread other(copyOften);
  copyOften();
  other.join();
  EXPECT_EQ(object->referenceWord(), 1U);
}

TEST_F(Counting, AValidPtrRefusesNull) {
  EXPECT_EQ(ValidPtr<Counted>(object).ptr(), object.ptr());
  EXPECT_THAT([] { return ValidPtr<Counted>(nullptr); }, Support::raisesRange("null ValidPtr"));
}

TEST_F(Counting, AnAuditStopsAtANegativeDepth) {
  EXPECT_EQ(object->auditErrors(2), 3U);
  // As a signed number this depth is negative, so the override, which would give 0x80000001, is
  // not reached.
  EXPECT_EQ(object->auditErrors(0x80000000), 0U);
}

}  // namespace
}  // namespace Kiv
