/*
 * Checks how values compare and hash: equality over each field, ordering of the keys, and the way
 * a hash is built. The helpers take a list whose first element is the default value and compare
 * each element with each, using positions in the vector as the expected answer, so the order of a
 * list is part of the test.
 */
#include <gmock/gmock.h>

#include <vector>

#include "tests/types/samples.h"

namespace Snmp {
namespace {

using Kiv::String8;
using Kiv::U32;

/// The first is the default value, and all differ.
template <class T>
void expectDistinct(std::vector<T> const& values) {
  EXPECT_EQ(values[0], T());
  for (T const& a : values) {
    // `!a` has to hold for the default value alone, which is the first element.
    EXPECT_EQ(!a, &a == &values[0]) << a;
    for (T const& b : values) {
      // `T(b)` is a copy, so equality has to come from the contents and not from the address.
      EXPECT_EQ(a == T(b), &a == &b) << a << " and " << b;
    }
  }
}

template <class T>
void expectAscending(std::vector<T> const& values) {
  expectDistinct(values);
  for (T const& a : values) {
    for (T const& b : values) {
      // The elements of a vector lie in ascending addresses, so comparing `&a` with `&b` gives the
      // result that the values themselves must give.
      EXPECT_EQ((std::array{a<b, a <= b, a> b, a >= b}),
                (std::array{&a<&b, &a <= &b, &a> & b, &a >= &b}))
          << a << " and " << b;
    }
  }
}

TEST(Value, KeysOrderFieldByField) {
  // -1 sorts before `v3`, so the version compares as a signed number; as an unsigned one it would
  // come last.
  expectAscending<GroupSpec>(
      {{"", v1}, {"", v2c}, {"a", ProtocolVersion{-1}}, {"a", v3}, {"b", v1}});
  // "aa" before "b" shows that length does not decide here, and "\xe9" after "b" that bytes
  // compare as unsigned.
  expectAscending<UserSpec>({{"", v1}, {"", v3}, {"aa", v3}, {"b", v1}, {"\xe9", v1}});
  expectAscending<RemoteEngineIdSpec>({{"", 0}, {"", 1}, {"", 65535}, {"a", 0}});
  expectAscending<RemoteUserSpec>({{"", 0, ""}, {"", 0, "z"}, {"", 65535, ""}, {"a", 0, ""}});
  expectAscending<NotificationSinkSpec>(
      {{"", "", 0, ""}, {"", "", 0, "z"}, {"", "", 9, ""}, {"", "v", 0, ""}, {"a", "", 0, ""}});
}

TEST(Value, AnOctetStringOrdersByLengthFirst) {
  expectAscending<String>({String(""), String("b"), String("\xe9"), String("zz"), String("aaa")});
}

TEST(Value, EveryFieldOfARecordTakesPartInEquality) {
  expectDistinct<ViewSubtree>({{"", included}, {"", excluded}, {"1", included}});
  expectDistinct<NotificationStatus>({{false, ""}, {false, "r"}, {true, ""}});
  expectDistinct<RemoteEngineId>(
      {RemoteEngineId({"", 0}), RemoteEngineId({"", 1}), remoteEngineId({}, "e")});
  expectDistinct<Extension>(
      {Extension(""), Extension("1"), extension("", "h", false), extension("", "", true)});
}

// These types have equality but no order, which is why the test above uses `expectDistinct` for
// them.
static_assert(!OrderedValue<ViewSubtree> && !OrderedValue<RemoteEngineId> &&
              !OrderedValue<ObjectIdentifier>);

TEST(Value, AKeysHashFoldsItsStringsIntoItsNumber) {
  auto const folded = [](U32 hash, std::initializer_list<String8> strings) {
    for (String8 const& string : strings) {
      // The hash starts as the number and takes in one string at a time, so the order of the
      // strings matters. For a default `GroupSpec` it starts as `v1`, which is 1: 1 << 6 is 64 and
      // 1 >> 2 is 0, hence the 64 in the first expectation.
      hash ^= string.hash() + 0x9e3779b9 + (hash << 6) + (hash >> 2);
    }
    return hash;
  };
  EXPECT_EQ(GroupSpec().hash(), 1 ^ (String8().hash() + 0x9e3779b9 + 64));
  EXPECT_EQ(GroupSpec("g", v3).hash(), folded(3, {"g"}));
  EXPECT_EQ(UserSpec("u", v2c).hash(), folded(2, {"u"}));
  EXPECT_EQ(RemoteEngineIdSpec("h", 65535).hash(), folded(65535, {"h"}));
  EXPECT_EQ(RemoteUserSpec("h", 161, "u").hash(), folded(161, {"h", "u"}));
  // The vrf is folded in before the host name, unlike the order of the fields.
  EXPECT_EQ(NotificationSinkSpec("h", "v", 162, "s").hash(), folded(162, {"v", "h", "s"}));
}

}  // namespace
}  // namespace Snmp
