// The registry's own classes, on types that no library has.

#include <gmock/gmock.h>

#include "orvane/framework/core/exception.h"
#include "orvane/framework/reflect/introspection.h"
#include "tests/registry/names_of.h"

namespace Snmp::Testing {
namespace {

using testing::ElementsAre;

struct Shape : Kiv::KivType {
  explicit Shape(KivTypeFlags flags = {}) : KivType("Shape", nullptr, nullptr, flags) {}

  // Creating an attribute through the descriptor and putting it in the type's queue are separate
  // steps, and the tests need both.
  Kiv::Ptr<Kiv::KivAttr> declare(char const* attribute, Kiv::AttributeId id) {
    auto declared = descriptor().attrIs(attribute, Kiv::typeOf<bool>(), nullptr, {1, 2}, id);
    attributeQEnq(declared);
    return declared;
  }

  // The setters call this hook when the flags change, which makes the count a measure of reported
  // changes.
  void typeFlagsDoEmbeddedWriteConstraints() override { ++flagChanges; }
  int flagChanges = 0;
};

TEST(TypeObject, AFlagSetterTouchesItsOwnBitAndReportsOnlyAChange) {
  // The value bit, 0x1, is set and the entity bit, 0x8000000, is clear, so the first two calls
  // change nothing. The bits 0x100 and 0x2 belong to neither setter and must survive: 0x101
  // becomes 0x100, and 0x2 becomes 0x8000002.
  auto const shape = Kiv::make<Shape>(Kiv::KivType::KivTypeFlags{0x101, 0x2});
  shape->isValueIs(true);
  shape->isEntityIs(false);
  EXPECT_EQ(shape->flagChanges, 0);

  shape->isValueIs(false);
  shape->isEntityIs(true);
  EXPECT_EQ(shape->flagChanges, 2);
  EXPECT_EQ(shape->typeFlags().w0, 0x100U);
  EXPECT_EQ(shape->typeFlags().w1, 0x8000002U);
}

TEST(TypeObject, AnAttributeDeclaredAgainReplacesTheFirstEvenUnderAnIterator) {
  auto const shape = Kiv::make<Shape>();
  shape->declare("round", 2);
  shape->declare("filled", 3);
  // The iterator stands on the first `round` as that one is replaced. It must still lead on to
  // `filled`, then to the new `round` at the end of the queue, and then become false.
  auto it = shape->attributeQ().begin();

  auto const again = shape->declare("round", 4);
  EXPECT_THAT(namesOf(shape->attributeQ()), ElementsAre("filled", "round"));
  EXPECT_TRUE(again == shape->attr("round"));
  EXPECT_EQ(shape->attrWithId(2), nullptr);
  EXPECT_EQ((*++it)->name(), "filled");
  EXPECT_TRUE(*++it == again);
  EXPECT_FALSE(++it);
}

TEST(Descriptor, ACloneHasEverySettingButBelongsToTheOtherType) {
  auto const base = Kiv::make<Shape>();
  auto const derived = Kiv::make<Shape>();
  auto const corners = base->declare("corner", 258);
  corners->keyTypeIs(Kiv::typeOf<Kiv::Name>());
  corners->keyNameIs("name");
  corners->argNameQEnq("name");
  corners->argTypeQEnq("Kiv::Name");
  corners->instantiationIs(0);
  corners->introspectionFlagsIs(0x22);
  // Everything but the owner, which is the one thing that a clone must not share.
  auto const settings = [](Kiv::KivAttr const& a) {
    return std::tuple(a.name(), a.id(), a.type(), a.flags(), a.keyType(), a.keyName(), a.argNameQ(),
                      a.argTypeQ(), a.instantiation(), a.introspectionFlags());
  };

  auto const clone = corners->cloneFor(derived.ptr());
  EXPECT_TRUE(settings(*clone) == settings(*corners));
  EXPECT_TRUE(clone->owner() == derived.ptr() && clone == derived->attr("corner"));
  // Deleting hands back the removed attribute, and the base type's own `corner` must not go with
  // it.
  EXPECT_TRUE(derived->descriptor().attrDel("corner") == clone);
  EXPECT_TRUE(!derived->attr("corner") && corners == base->attr("corner"));
}

TEST(IntrospectionReactor, RefusesAStepOutsideItsScopeAndRecordsNothingOfIt) {
  auto const reactor = Kiv::IntrospectionReactor::global();
  // The reactor is shared by the whole process and may hold registrations already, so the test
  // compares counts and does not expect an empty list.
  auto const registered = reactor->registrations().size();
  auto const shape = Kiv::make<Shape>();

  // This also shows that loading has closed every scope that it opened.
  EXPECT_THROW(reactor->handleType(shape, nullptr), Kiv::InternalException);
  // The argument is evaluated first: `shape` does get its attribute, and only the report of it is
  // refused.
  EXPECT_THROW(reactor->handleAttr(shape->declare("round", 2)), Kiv::InternalException);
  EXPECT_THROW(reactor->handleAttrContextExit(), Kiv::InternalException);
  EXPECT_THROW(reactor->handleScopeExit(), Kiv::InternalException);
  EXPECT_EQ(reactor->registrations().size(), registered);
}

}  // namespace
}  // namespace Snmp::Testing
