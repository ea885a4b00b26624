// Every attribute of every entity class, found in the registry and reached by its name.

#include <gmock/gmock.h>

#include "orvane/model/classes.h"
#include "tests/generic/tool.h"
#include "tests/support/snapshot.h"

namespace Tool {
namespace {

using Kiv::KivAttr;
using Kiv::KivType;
using Kiv::wrap;

// Declared ahead because it and sampleArguments call each other: a constructor argument may itself
// need constructor arguments. The recursion ends at a builtin type, an enumeration or a
// constructor without arguments.
Generic sampleOf(KivType const& type);

// Keeps the order of `typeNames`, and gives an empty list, not null, for no names. Each name has
// to be a registered type, as the node found for it is dereferenced at once.
Generic sampleArguments(std::vector<Kiv::Name> const& typeNames) {
  auto const arguments = Kiv::argumentList();
  for (Kiv::Name const& name : typeNames) {
    arguments->list().enq(sampleOf(*KivType::typeNode(name)));
  }
  return arguments;
}

/// A value or an entity that no attribute has by default.
Generic sampleOf(KivType const& type) {
  // Matched by the address of the type, so integer widths stay apart: the U16 type finds 1162, the
  // U32 type 4000000000.
  for (Generic const& builtin :
       {wrap("text"), wrap(Kiv::Name("name")), wrap(true), wrap(Kiv::U16{1162}), wrap(4000000000U),
        wrap(-5), wrap(0xfedcba9876543210ULL), wrap(2.5), wrap(L3::VrfName("blue")),
        wrap(Trelm::IntfId("Ethernet3/1"))}) {
    if (builtin->type() == &type) {
      return builtin;
    }
  }
  if (type.isEnumType()) {
    Kiv::Name last;
    // Leaves the name of the last enumerator, which the quotes below turn into the text form that
    // genericIf parses, such as 'v3'.
    for (auto const& enumerator : type.attributeQ()) {
      last = enumerator->name();
    }
    return type.genericIf("'" + last + "'", false);
  }
  return type.genericIf(sampleArguments(type.constructorArgTypeQ()).ptr(), false);
}

/// One attribute of one entity, with a writable interface and a watched const one.
class AttributeCheck {
 public:
  AttributeCheck(KivType const& type, Kiv::Entity& entity, KivAttr const& attr)
      : entity_(entity),
        attr_(attr),
        name_(attr.name().view()),
        writable_(type.genericIf_(&entity, false)),
        frozen_(type.genericIf_(&entity, true)),
        watcher_(Kiv::make<Watcher>(frozen_)) {}

  void run() {
    EXPECT_EQ(writable_->attributeId(name_), attr_.id());
    EXPECT_EQ(writable_->attributeString(attr_.id()), attr_.name());
    // The null value shows that a const interface refuses before it looks at what it is given.
    EXPECT_EQ(outcome([&] { return set(frozen_, name_, nullptr); }), constRefusal);
    if (attr_.isCollection()) {
      checkCollection();
    } else if (attr_.isWritable()) {
      checkSettable();
    } else {
      checkReadOnly();
    }
  }

 private:
  /// The attribute's text, after checking the type and the const flag that it comes with.
  std::string read(Generic const& index = nullptr) const {
    Generic const value = get(frozen_, name_, index);
    if (value) {
      EXPECT_EQ(value->type(), attr_.type());
      EXPECT_TRUE(value->isConst());
      // A value read through the writable interface is writable too, except for sysConfig, which
      // stays const.
      EXPECT_EQ(get(writable_, name_, index)->isConst(), name_ == "sysConfig");
    }
    return text(value);
  }

  /// What the typed getters say of the entity.
  Support::Snapshot getters() const { return Support::snapshot(entity_); }

  void checkReadOnly() const {
    std::string const value =
        read(attr_.isFunction() ? sampleArguments(attr_.argTypeQ()) : nullptr);
    if (attr_.id() >= 258 && !attr_.isFunction()) {
      EXPECT_EQ(value, getters().at(name_));
    }
    EXPECT_EQ(outcome([&] { return set(writable_, name_, sampleOf(*attr_.type())); }),
              "OpNotSupported: " + name_ + " 128");
  }

  void checkSettable() const {
    Generic const before = get(writable_, name_);
    // The sample has to differ from the present value, or the set would change nothing: sampleOf
    // gives true for a bool, so an attribute that is already True gets false.
    Generic const sample = text(before) == "True" ? wrap(false) : sampleOf(*attr_.type());
    Support::Snapshot const untouched = getters();

    EXPECT_EQ(set(writable_, name_, sample), nullptr);
    EXPECT_EQ(read(), text(sample));
    EXPECT_NE(getters().at(name_), untouched.at(name_));
    set(writable_, name_, sample);
    // The sample has been set twice, yet one line is expected, since setting the value already
    // held is not announced. For isNondestructing neither set is.
    EXPECT_EQ(watcher_->heard(), name_ == "isNondestructing" ? Lines{} : Lines{name_});

    set(writable_, name_, before);
    EXPECT_EQ(Support::difference(untouched, getters()), "");
  }

  /// Gives what is then to be found under `key`.
  Generic insert(Generic const& key) const {
    // An entity member is created from constructor arguments, and set returns it. It is found
    // under `key` because sampleOf builds both that key and these arguments.
    if (attr_.type()->isEntity()) {
      return set(writable_, name_, sampleArguments(attr_.argTypeQ()));
    }
    Generic const value = sampleOf(*attr_.type());
    EXPECT_EQ(apply(writable_, name_, Op::set, attr_.keyName().empty() ? key : nullptr, value),
              nullptr);
    return value;
  }

  void checkCollection() const {
    Generic const key = sampleOf(*attr_.keyType());
    auto const ask = [&](Kiv::U32 opId) { return apply(frozen_, name_, opId, key); };
    // Takes a count of 0 or 1. As heard() empties the watcher's list, a call proves a single
    // notification since the last one, although two insertions or two deletions precede it: the
    // repeat is silent.
    auto const expectMembers = [&](Kiv::U32 count) {
      EXPECT_EQ(Kiv::unwrap<Kiv::U32>(*ask(Op::count)), count);
      EXPECT_EQ(Kiv::unwrap<bool>(*ask(Op::contains)), count == 1);
      EXPECT_EQ(watcher_->heard(), Lines{name_ + "[" + text(key) + "]"});
    };
    // Noted before the first insertion, because the second deletion below has to give the same
    // text as reading a missing key.
    std::string const absent = read(key);
    auto const changes = Kiv::unwrap<Kiv::U32>(*ask(Op::modificationCount));

    std::string const member = text(insert(key));
    EXPECT_EQ(text(insert(key)), member);
    expectMembers(1);
    EXPECT_EQ(read(key), member);
    EXPECT_TRUE(getters().contains(name_ + "[" + text(key) + "]"));
    EXPECT_NE(Kiv::unwrap<Kiv::U32>(*ask(Op::modificationCount)), changes);
    checkIterators(key, member);

    EXPECT_EQ(outcome([&] { return ask(Op::del); }), constRefusal);
    EXPECT_EQ(text(apply(writable_, name_, Op::del, key)), member);
    EXPECT_EQ(text(apply(writable_, name_, Op::del, key)), absent);
    expectMembers(0);
  }

  // Expects `key` to be the sole member, so that both ways of starting an iterator give the same
  // entry and one step ends it.
  void checkIterators(Generic const& key, std::string const& member) const {
    for (Generic const& owner : {writable_, frozen_}) {
      for (auto it : {owner->attributeIteratorConst(attr_.id()),
                      owner->attributeIteratorKeyConst(attr_.id(), key)}) {
        ASSERT_TRUE(it);
        EXPECT_EQ(text(it.key()), text(key));
        EXPECT_TRUE(it.key()->isConst());
        EXPECT_EQ(text(it.obj()), member);
        EXPECT_EQ(it.obj()->isConst(), owner->isConst());
        EXPECT_FALSE(++it);
      }
    }
  }

  Kiv::Entity& entity_;
  KivAttr const& attr_;
  std::string name_;
  Generic writable_;
  Generic frozen_;
  // Declared after frozen_ because it is built from it, and members are initialised in the order
  // of declaration.
  Kiv::Ptr<Watcher> watcher_;
};

/// Checks `entity` as its own class and as each base, and then a new member of each collection.
void walk(Generic const& generic, Lines& visited) {
  Kiv::Entity& entity = *entityInterface(generic)->obj();
  for (KivType const* type = generic->type(); type != Kiv::Entity::_fwkType();
       type = type->base()) {
    // Bases are recorded too, so a class that is not built itself counts as visited through a
    // derived one.
    visited.emplace_back(type->name().view());
    for (auto const& attr : type->attributeQ()) {
      SCOPED_TRACE(type->name() + "." + attr->name());
      AttributeCheck(*type, entity, *attr).run();
      if (attr->instantiation()) {
        // run() has deleted the member that it inserted, so a new one is made here for the walk to
        // go down into.
        walk(set(generic, attr->name(), sampleArguments(attr->argTypeQ())), visited);
      }
    }
  }
}

TEST(RegistryWalk, EveryAttributeOfEveryClassIsReadWrittenGuardedAndObserved) {
  Lines visited;
  for (auto const& type : Kiv::Entity::_fwkType()->derivedTypeQ()) {
    // A class with a fwkKey is left to the walk of the entity that holds it, and one without
    // constructor arguments to the walks of derived classes. The check below fails for a class
    // that neither reaches.
    bool const isRoot = !type->attr("fwkKey") && !type->constructorArgTypeQ().empty();
    if (isRoot) {
      walk(sampleOf(*type), visited);
    }
  }
#define EXPECT_VISITED(Class) EXPECT_THAT(visited, testing::Contains(#Class));
  ORVANE_FOR_EACH_ENTITY_CLASS(EXPECT_VISITED)
#undef EXPECT_VISITED
}

}  // namespace
}  // namespace Tool
