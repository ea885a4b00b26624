/*
 * Checks bit reversal, bounded bit sets, the masking of reactor flags and the identifiers that
 * exception classes carry. The tests share no state of their own, but an Expect object affects the
 * exceptions made while it is in scope. The death tests match the text of the failed condition, so
 * rewording that breaks them.
 */
#include <gmock/gmock.h>

#include "orvane/framework/core/bit_set.h"
#include "orvane/framework/core/exception.h"
#include "orvane/framework/entity/reactor_flags.h"

namespace Kiv {
namespace {

TEST(BitReverse, MirrorsEveryBit) {
  for (int bit = 0; bit < 32; ++bit) {
    EXPECT_EQ(bitReverse(1U << bit), 0x80000000 >> bit);
  }
  EXPECT_EQ(bitReverse(0x12345678), 0x1e6a2c48U);
}

TEST(BitSetDeathTest, APositionOutsideTheSetStopsTheProcess) {
  BitSet<29, U32> bits;
  bits.set(0);
  bits.set(28);
  bits.reset(0);
  EXPECT_FALSE(bits.test(0));
  EXPECT_TRUE(bits.test(28));
  // Position 29 would still fit a 32-bit word. The declared size sets the limit, so 28 is the last
  // valid position.
  EXPECT_DEATH(bits.set(29), "Kiv/BitSet:37: .*pos>=0 && pos<bits");
  EXPECT_DEATH(bits.reset(-1), "Kiv/BitSet:43: .*pos>=0 && pos<bits");
}

TEST(ReactorFlags, NotificationFlagsLeaveTheRuntimesOwnAlone) {
  // 0x05700000 and 0xfa8fffff are complements: the bits of the first survive a write of zeros and
  // stay clear after a write of ones.
  ReactorFlags flags = 0xffffffff;
  flags.notificationFlagsIs(0);
  EXPECT_EQ(flags.word(), 0x05700000U);
  flags = 0;
  flags.notificationFlagsIs(0xffffffff);
  EXPECT_EQ(flags.word(), 0xfa8fffff);
}

TEST(Exception, EachClassAddsItsIdentifierToThoseGiven) {
  auto const given = Exception::IdBitArray().add(Exception::internalId);
  std::pair<Exception, int> const cases[] = {{UnknownAttrException("why", given), 3},
                                             {RangeException("why", given), 12},
                                             {TypeException("why", given), 33},
                                             {AttrLogEntityException("why", given), 42}};
  for (auto const& [exception, own] : cases) {
    EXPECT_STREQ(static_cast<std::exception const&>(exception).what(), "why");
    for (int id = 0; id < 64; ++id) {
      EXPECT_EQ(exception.ids().has(Exception::Id{id}), id == own || id == Exception::internalId);
    }
  }
}

TEST(Expect, CoversItsIdentifierForItsScope) {
  {
    Expect const outer(Exception::rangeId);
    EXPECT_FALSE(TypeException("").wasExpected());
    {
      // Scopes add up: type errors become expected here while range errors stay covered by the
      // outer object.
      Expect const inner(Exception::typeId);
      EXPECT_TRUE(TypeException("").wasExpected());
      EXPECT_TRUE(RangeException("").wasExpected());
    }
    EXPECT_FALSE(TypeException("").wasExpected());
  }
  EXPECT_FALSE(RangeException("").wasExpected());
}

}  // namespace
}  // namespace Kiv
