/*
 * Walks an entity's keyed collection through the generic iterator and checks its order, its end,
 * its lifetime and the keys it refuses. The fixture prepares 200 view names sorted as the map
 * sorts them but adds no views. Each test adds those it needs and compares the keys it meets with
 * a slice of the sorted names, so a position in names is also a position in the walk.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "tests/generic/tool.h"

namespace Tool {
namespace {

using Iterator = Kiv::GenericIf::AttributeIteratorConst;
using Kiv::Name;
using Kiv::wrap;
using Names = std::vector<Name>;

constexpr Kiv::AttributeId view = 270;

Name keyOf(Iterator const& it) { return Kiv::unwrap<Name>(*it.key()); }

/// The keys from `it` on. It walks a copy.
Names rest(Iterator it) {
  Names keys;
  for (; it; ++it) {
    keys.push_back(keyOf(it));
  }
  return keys;
}

class AttributeIterator : public testing::Test {
 protected:
  /// Leaves `names` in map order, and makes no view.
  AttributeIterator() {
    for (int i = 0; i < 200; ++i) {
      names.emplace_back(Kiv::format("view%d", i));
    }
    // The map orders by the bit-reversed hash, which does not depend on the size of the table. A
    // test that relied on insertion or alphabetical order would fail.
    std::ranges::sort(names, {}, [](Name const& name) { return Kiv::bitReverse(name.hash()); });
  }

  void add(Names const& views) const {
    for (Name const& name : views) {
      config->viewIs(name);
    }
  }

  Names namesFrom(std::ptrdiff_t first) const { return {names.begin() + first, names.end()}; }
  Iterator at(Name const& name) const { return root->attributeIteratorKeyConst(view, wrap(name)); }

  Names names;
  Kiv::Ptr<Snmp::Config> config = Snmp::configFactory("snmp");
  Generic root = wrap(config);
};

TEST_F(AttributeIterator, WalksInMapOrderFromTheStartOrFromAKey) {
  add(names);
  Iterator const start = root->attributeIteratorConst(view);
  EXPECT_EQ(rest(start), names);
  EXPECT_EQ(keyOf(start), names[0]);
  EXPECT_EQ(rest(at(names[120])), namesFrom(120));
}

TEST_F(AttributeIterator, StaysAtTheEnd) {
  // Started while the collection is empty, it must stay at its end although views are added next.
  Iterator const ofNothing = root->attributeIteratorConst(view);
  add({names[1], names[2]});
  Iterator const freed = at(names[1]);
  root->attributeIterator_iterDel(freed);

  // Four ways to be at the end: nothing to walk, a key that is absent, a step past the last
  // member, and an iterator given back. An absent key does not start at the next one present.
  for (Iterator it : {ofNothing, at(names[0]), ++at(names[2]), freed}) {
    EXPECT_FALSE(it);
    EXPECT_FALSE(++it);
    EXPECT_EQ(it.key(), nullptr);
    EXPECT_EQ(it.obj(), nullptr);
  }
}

TEST_F(AttributeIterator, MeetsExactlyTheMembersAheadWhileOthersComeAndGo) {
  add({names[50], names[100], names[101]});
  Iterator it = at(names[100]);
  add(names);  // the map grows several times
  config->viewDel(names[100]);
  config->viewDel(names[101]);

  // The member under the iterator has been deleted, yet its key and object can still be read.
  EXPECT_EQ(keyOf(it), names[100]);
  EXPECT_EQ(Kiv::unwrap<Name>(*get(it.obj(), "viewName")), names[100]);
  Names met;
  while (++it) {
    met.push_back(keyOf(it));
    apply(root, "view", Op::del, it.key());
  }
  // Deleting 101 ahead of the iterator skips it, and the views added ahead are met, which leaves
  // 102 to 199. Those 98 are deleted on the way, so 200 less 2 less 98 gives the 100 left behind.
  EXPECT_EQ(met, namesFrom(102));
  EXPECT_EQ(config->viewMap().size(), 100U);
}

TEST_F(AttributeIterator, KeepsItsCollectionAlive) {
  add(names);
  Iterator const it = root->attributeIteratorConst(view);
  // With the interface moved away and both pointers dropped, the iterator is the last hold on the
  // views.
  root->notifierIs(Snmp::configFactory("other"));
  root = nullptr;
  config = nullptr;
  EXPECT_EQ(rest(it), names);
}

TEST_F(AttributeIterator, StartsOnlyOnACollectionAndWithItsKindOfKey) {
  auto const start = [&](Generic const& owner, Kiv::AttributeId id, Generic const& key) {
    return outcome([&] { return owner->attributeIteratorKeyConst(id, key).key(); });
  };
  EXPECT_EQ(start(root, view, nullptr), "Type: name");
  EXPECT_EQ(start(root, view, wrap(Snmp::UserSpec())), "Type: UserSpec");
  EXPECT_EQ(start(root, 263, wrap("x")), "UnknownAttr: Config has no such collection: 263");
  EXPECT_THROW(root->attributeIteratorConst(999), Kiv::UnknownAttrException);
  EXPECT_THROW(wrap(Snmp::UserSpec())->attributeIteratorConst(2), Kiv::UnknownAttrException);
}

}  // namespace
}  // namespace Tool
