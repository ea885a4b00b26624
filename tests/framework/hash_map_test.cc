/*
 * Tests the intrusive hash map and the value map built on it, above all iterators that stay usable
 * while members come and go. The main test applies random operations both to a map and to a
 * std::map that predicts its order, and compares each answer. The smaller tests fix single rules:
 * equal keys, ownership, changes during clear(), failed growth and modification counts.
 */
#include "orvane/framework/collections/hash_map.h"

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "orvane/framework/collections/value_map.h"
#include "orvane/framework/core/string.h"
#include "tests/support/heap.h"

namespace Kiv {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

/// Three neighbours share each hash, so that the keys' own order matters too. It cannot be copied,
/// which shows that the map never does so.
struct Key {
  Key(U32 value = 0) : number(value) {}
  Key(Key const&) = delete;

  // The division puts 0, 1 and 2 at hash 0 and 3, 4 and 5 at 0x9e3779b1, so ties within a chain
  // are common.
  U32 hash() const { return number / 3 * 0x9e3779b1; }
  auto operator<=>(Key const&) const = default;

  U32 number;
};

struct Member : PtrInterface {
  explicit Member(U32 number) : key(number) {}
  ~Member() override { atDeath(); }
  Key const& fwkKey() const { return key; }

  Key key;
  // Lets a test count deaths, or change the map from inside a member's destructor.
  std::function<void()> atDeath = [] {};
  HashMapLink fwkHmNext;
};

using Map = HashMap<Member, Key>;

// The map holds the only reference once this returns, so the result is valid only until the member
// is removed and no iterator stands on it.
Member* insert(Map& map, U32 number) {
  auto const member = make<Member>(number);
  map.insert(member.ptr());
  return member.ptr();
}

std::vector<Member const*> walk(Map const& map) {
  std::vector<Member const*> members;
  for (Ptr<Member> const& member : map) {
    members.push_back(member.ptr());
  }
  return members;
}

/// Does everything to a map and to an ordered tree of the same members, and compares the answers.
class MapAgainstOracle : public testing::TestWithParam<U32> {
 protected:
  U32 below(U32 limit) { return static_cast<U32>(random_() % limit); }

  void addOrRemove(U32 number, bool add) {
    // Null when the key is absent, which is also what the map's lookup and erase must then give. A
    // key already present is not inserted again, because the oracle has room for one member per
    // key.
    Member const* const known = at(oracle_.find(placeOf(number)));
    ASSERT_EQ(map_[number], known);
    if (!add) {
      ASSERT_EQ(map_.erase(number).ptr(), known);
      oracle_.erase(placeOf(number));
    } else if (!known) {
      oracle_[placeOf(number)] = insert(map_, number);
    }
    ASSERT_EQ(map_.size(), oracle_.size());
  }

  /// Starts a walk anew, steps it, or takes its member away from under it.
  void disturb(Map::Iterator& walker) {
    if (!walker) {
      walker = map_.begin();
      ASSERT_EQ(walker.ptr(), at(oracle_.begin()));
      return;
    }
    U32 const number = walker.key().number;
    switch (below(12)) {
      case 0:  // a pause: only the key survives as a bookmark
        walker = Map::Iterator(nullptr);
        addOrRemove(number, below(2) == 0);
        // Built from the key alone, the iterator stands on that key if it is there and otherwise
        // on the next one, hence lower_bound.
        walker = Map::Iterator(&map_, number);
        ASSERT_EQ(walker.ptr(), at(oracle_.lower_bound(placeOf(number))));
        break;
      case 1:  // the walk must not meet the same key again
        // The walker stays on the removed member. If the key comes back as a new member, the next
        // advance must still go past it, hence upper_bound below.
        addOrRemove(number, false);
        addOrRemove(number, below(2) == 0);
        break;
      default: walker.advance(); ASSERT_EQ(walker.ptr(), at(oracle_.upper_bound(placeOf(number))));
    }
  }

  void compareWhole() {
    std::vector<Member const*> expected;
    for (auto const& [place, member] : oracle_) {
      expected.push_back(member);
    }
    ASSERT_THAT(walk(map_), ElementsAreArray(expected));
  }

  Map map_;

 private:
  using Place = std::pair<U32, U32>;
  using Oracle = std::map<Place, Member const*>;

  // The map walks in the order of the bit-reversed hash and then of the key. Key 2 has the place
  // {0, 2} and key 3, whose hash is 0x9e3779b1, the place {0x8d9eec79, 3}.
  static Place placeOf(U32 number) { return {bitReverse(Key(number).hash()), number}; }
  Member const* at(Oracle::iterator it) const { return it != oracle_.end() ? it->second : nullptr; }

  std::mt19937 random_{GetParam()};
  Oracle oracle_;
};

TEST_P(MapAgainstOracle, AgreesWhileMembersComeAndGoUnderLiveIterators) {
  U32 const keys = GetParam();
  std::vector<Map::Iterator> walkers(4, map_.begin());
  // The parameter is both the random seed and the number of keys. Each tide makes four steps per
  // key, seven in eight of them additions, and then removes everything: 3 keys get 3333 tides and
  // 5000 keys get 2.
  for (int tide = 0; tide < 40'000 / static_cast<int>(keys * 4); ++tide) {
    for (U32 step = 0; step < keys * 4 && !HasFailure(); ++step) {
      addOrRemove(below(keys), below(8) != 0);
      for (U32 turns = below(6); turns > 0; --turns) {
        disturb(walkers[below(4)]);
      }
    }
    compareWhole();
    // Asks for at least one bucket per member, but lets up to four members share a smaller table.
    ASSERT_GE(std::max(map_.bucketCount(), 4U), map_.size()) << "it has not grown";

    for (U32 number = 0; number < keys && !HasFailure(); ++number) {
      addOrRemove(number, false);
      disturb(walkers[below(4)]);
    }
    compareWhole();
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, MapAgainstOracle, testing::Values(3, 8, 40, 300, 5000),
                         testing::PrintToStringParamName());

TEST(HashMap, AnEqualKeyGoesBehindAndIsFoundOnceTheFirstHasGone) {
  Map map;
  Member* const first = insert(map, 7);
  Member* const second = insert(map, 7);
  EXPECT_THAT(walk(map), ElementsAre(first, second));
  EXPECT_EQ(map.erase(7), first);
  EXPECT_EQ(map[7], second);
}

TEST(HashMap, RemovingAStrangerChangesNothing) {
  Map map;
  Map other;
  Member* const own = insert(map, 1);
  // The stranger's key equals that of `own`, so removal has to go by the member and not by its
  // key. Neither refused call counts as a modification.
  EXPECT_FALSE(map.remove(insert(other, 1)));
  EXPECT_FALSE(map.remove(nullptr));
  EXPECT_THAT(walk(map), ElementsAre(own));
  EXPECT_EQ(map.modificationCount(), 1U);
}

TEST(HashMap, OnlyAnIteratorKeepsARemovedMemberAlive) {
  int deaths = 0;
  std::optional<Map> map(std::in_place);
  for (U32 number = 0; number < 20; ++number) {
    insert(*map, number)->atDeath = [&deaths] { ++deaths; };
  }
  {
    Map::Iterator walker = map->begin();
    Map::Iterator copy = walker;
    // Both iterators still hold the member. It dies when the second of them moves on, and both
    // then stand on the same successor.
    map->remove(walker.ptr());
    walker.advance();
    EXPECT_EQ(deaths, 0);
    copy.advance();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(copy.ptr(), walker.ptr());
  }
  map.reset();
  EXPECT_EQ(deaths, 20);
}

TEST(HashMap, ADyingMemberMayChangeTheMapThatIsBeingCleared) {
  Map map;
  for (U32 number = 0; number < 40; ++number) {
    insert(map, number)->atDeath = [&map, number] {
      // The neighbour's death runs inside this one: 6 takes 7 with it and leaves 106, 206 and so
      // on up to 1006. The heirs have no action of their own, so clearing comes to an end.
      map.erase(number ^ 1);
      for (U32 heir = 1; heir <= 10; ++heir) {
        insert(map, 100 * heir + number);
      }
    };
  }
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.begin());
}

TEST(HashMap, KeepsWorkingWhenItCannotGrow) {
  Map roomy;
  Map starved;
  for (U32 number = 0; number < 50; ++number) {
    insert(roomy, number);
    // Made before the shortage starts, so that the failing allocation is the map's own.
    auto const member = make<Member>(number);
    Support::Shortage shortage(Support::Shortage::Kind::once, 0);
    Support::Shortage::Scope const scope(shortage);
    starved.insert(member.ptr());
  }
  EXPECT_EQ(starved.bucketCount(), 1U);
  auto const sameKey = [](Member const* a, Member const* b) { return a->key == b->key; };
  // One chain of 50 members walks in the same order as a table that could grow, so the order does
  // not depend on the bucket count.
  EXPECT_TRUE(std::ranges::equal(walk(starved), walk(roomy), sameKey));
}

TEST(HashMap, OnlyAKeyOtherThanTheDefaultIsABookmark) {
  ValueMap<Name, bool> map;
  using Iterator = ValueMap<Name, bool>::IteratorConst;
  EXPECT_FALSE(Iterator(&map).hasBookmark());
  map.valueIs("", true);
  map.valueIs("a", true);
  EXPECT_FALSE(Iterator(&map, "").hasBookmark());
  EXPECT_TRUE(Iterator(&map, "a").hasBookmark());
}

TEST(HashMap, TheKeyTableOfNumbersHashesAndOrdersThemAsTheyAre) {
  auto const* const table = ValueMap<AttributeId, bool>::kivVTable();
  auto const one = make<ValueEntry<AttributeId, bool>>(1, true);
  AttributeId const negative = -1;
  EXPECT_EQ(table->hash(one.ptr()), 0x80000000);
  // Compared as unsigned, -1 would come after 1.
  EXPECT_TRUE(table->keyLessThan(&negative, one.ptr()));
  EXPECT_TRUE(table->keyLessThan(nullptr, one.ptr()));
}

TEST(HashMapDeathTest, InsertingALinkedMemberStopsTheProcess) {
  Map map;
  Member* const first = insert(map, 0);
  // Keys 0 and 1 share a hash, so the second member gives the first a successor. The check looks
  // at that link and would not notice a member without one.
  insert(map, 1);
  EXPECT_DEATH(map.insert(first), R"(Kiv/HashMap:333: .*t->fwkHmNext\(\) == 0)");
}

TEST(ValueMap, OverwritesInPlaceAndSaysWhetherAnythingChanged) {
  ValueMap<Name, int> map;
  EXPECT_EQ(map.value("a"), 0);
  // An absent key reads as 0, but storing 0 still adds an entry and so counts as a change.
  // Overwriting that entry later does not raise the modification count.
  EXPECT_TRUE(map.valueIs("a", 0));
  auto const walker = map.begin();
  EXPECT_FALSE(map.valueIs("a", 0));
  EXPECT_TRUE(map.valueIs("a", 2));
  EXPECT_EQ(walker->value(), 2);
  EXPECT_EQ(map.modificationCount(), 1U);
}

}  // namespace
}  // namespace Kiv
