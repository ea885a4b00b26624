// The generic operations, once for each kind of attribute, and the table that they make of a class.

#pragma once

#include <algorithm>
#include <span>

#include "orvane/framework/reflect/generic_if_value.h"
#include "orvane/generic/request.h"
#include "orvane/model/schema.h"

namespace Snmp {

using GenericPtr = Kiv::Ptr<Kiv::GenericIf>;
using IteratorStatePtr = std::unique_ptr<Kiv::GenericIf::IteratorState>;

/// What a collection can do besides its operations.
struct CollectionAccess {
  // The functions of this table cast the entity to the attribute's owner class without a check, so
  // the caller must pass an entity of the class that the table was made for.
  IteratorStatePtr (*begin)(Kiv::Entity const& entity);
  /// Null if no member has that key.
  IteratorStatePtr (*find)(Kiv::Entity const& entity, Kiv::GenericIf const* key);
  /// An interface of a copy of the key at `key`, or of the default key for null.
  GenericPtr (*wrapKey)(void const* key, bool isConst);
  /// Overwrites the key in an interface that `wrapKey` has made.
  void (*storeKey)(Kiv::GenericIf& wrapped, void const* key);
};

/// One attribute of an entity class, with its type erased.
struct AttributeAccess {
  Kiv::AttributeId id;
  char const* name;
  bool changes;
  GenericPtr (*operate)(Kiv::Entity& entity, Request const& request);
  CollectionAccess const* collection;  ///< null for any other attribute
};

// Turns an argument list into the values that a constructor of E takes, reading each by its type
// and name. The reader is finished only after the last one has been taken, and nothing has been
// constructed by then.
template <class E>
auto takeConstructorArguments(Kiv::GenericIf const* list, char const* callee) {
  Kiv::ArgumentReader reader(list);
  auto arguments = collectArguments<E>(
      [&]<class Attr>(Attr) { return reader.next<typename Attr::Type>(Attr::name); });
  reader.finish(callee);
  return arguments;
}

template <class Attr>
GenericPtr operateOnSingle(typename Attr::Owner& owner, Request const& request) {
  using T = typename Attr::Type;
  // A get is answered here. What remains for a settable attribute is a write, which returns null.
  if (request.isPlainGet(Attr::shape == Shape::settable)) {
    return request.answer(Attr::get(owner));
  }
  // The branch is compiled for settable attributes only, so an attribute of another shape needs no
  // set function.
  if constexpr (Attr::shape == Shape::settable) {
    // A missing value means an empty reference if the attribute is a pointer. For any other type
    // the null goes to unwrapOperand.
    bool const clearsReference = Kiv::isPtr<T> && !request.value;
    Attr::set(owner, clearsReference ? T() : Kiv::unwrapOperand<T>(request.value, Attr::name));
  }
  return nullptr;
}

// Default-constructs a tuple of all arguments, fills it from the request, and then calls the
// member function with it. Argument types must therefore be default constructible and assignable.
template <class Attr>
GenericPtr callFunction(typename Attr::Owner const& owner, Request const& request) {
  Kiv::ArgumentReader reader = request.callArguments();
  FunctionArguments<Attr> arguments;
  [[maybe_unused]] auto name = Attr::argumentNames.begin();
  // The fold over the comma operator runs from left to right, which keeps types and names in step:
  // the first argument is read with the first name, the second with the second. Without arguments
  // the fold is empty and the name stays unused.
  std::apply([&]<class... Ts>(Ts&... each) { ((each = reader.next<Ts>(*name++)), ...); },
             arguments);
  reader.finish(Attr::name);
  return request.answer(
      std::apply([&](auto const&... each) { return (owner.*Attr::function)(each...); }, arguments));
}

template <class Attr>
typename Attr::Key unwrapKey(Kiv::GenericIf const* key) {
  return Kiv::unwrapOperand<typename Attr::Key>(key, keyNameOf<Attr>());
}

template <class Attr>
GenericPtr addToCollection(typename Attr::Owner& owner, Request const& request) {
  using T = typename Attr::Type;
  // For a collection of entities the value is an argument list, from which the collection makes
  // the member itself. This is the one kind of addition that answers with something, namely what
  // add returns.
  if constexpr (Attr::ofEntities) {
    request.requireNoIndex();
    return request.answer(std::apply([&](auto const&... each) { return Attr::add(owner, each...); },
                                     takeConstructorArguments<T>(request.value, Attr::name)));
  } else if constexpr (Kiv::SelfKeyed<T>) {
    // The value carries its own key, so an index beside it could only contradict it.
    request.requireNoIndex();
    Attr::add(owner, Kiv::unwrapOperand<T>(request.value, Attr::name));
    return nullptr;
  } else {
    // Key and value are both unwrapped before add runs, so an operand that cannot be converted
    // leaves the collection unchanged.
    auto const key = unwrapKey<Attr>(request.index);
    Attr::add(owner, key, Kiv::unwrapOperand<T>(request.value, Attr::name));
    return nullptr;
  }
}

template <class Attr>
GenericPtr operateOnCollection(typename Attr::Owner& owner, Request const& request) {
  using Op = Request::Op;
  // Reading operations use the map directly, whereas deletion and insertion go through the
  // attribute's own functions on the owner.
  auto const& map = Attr::map(owner);
  switch (request.opId) {
    case Op::count: return request.answer(map.size());
    case Op::modificationCount: return request.answer(map.modificationCount());
    case Op::contains: return request.answer(map.contains(unwrapKey<Attr>(request.index)));
    case Op::get: return request.answer(Attr::resultOf(map[unwrapKey<Attr>(request.index)]));
    case Op::del: return request.answer(Attr::del(owner, unwrapKey<Attr>(request.index)));
    case Op::set: return addToCollection<Attr>(owner, request);
    // No return follows, so refuse has to leave by raising.
    default: request.refuse();
  }
}

// One position in a collection, with the iterator's type hidden behind the virtual interface. Keys
// are handed out as const, while the constness of a member's interface is up to the caller.
template <class Attr>
class KIV_HIDDEN CollectionWalk final : public Kiv::GenericIf::IteratorState {
 public:
  using Iterator = typename Attr::Map::Iterator;

  CollectionWalk(Kiv::Entity const& owner, Iterator it) : owner_(&owner), it_(std::move(it)) {}

  bool atEnd() const override { return !it_; }
  void advance() override { ++it_; }
  Kiv::Ptr<Kiv::GenericIf const> key() const override { return Kiv::wrap(it_.key(), true); }
  GenericPtr obj(bool isConst) const override {
    return Kiv::wrap(Attr::resultOf(it_.ptr()), isConst);
  }
  // The copy has its own iterator and its own reference to the owner, so it does not depend on the
  // life of this walk.
  IteratorStatePtr clone() const override { return std::make_unique<CollectionWalk>(*this); }

 private:
  // Declared before the iterator and so destroyed after it, which keeps the map's owner alive as
  // long as the iterator.
  Kiv::Ptr<Kiv::Entity const> owner_;  // the interface may move on to another entity
  Iterator it_;
};

template <class Attr>
KIV_HIDDEN inline constexpr CollectionAccess collectionAccess{
    .begin = [](Kiv::Entity const& entity) -> IteratorStatePtr {
      auto const& map = Attr::map(static_cast<typename Attr::Owner const&>(entity));
      return std::make_unique<CollectionWalk<Attr>>(entity, map.begin());
    },
    .find = [](Kiv::Entity const& entity, Kiv::GenericIf const* wrapped) -> IteratorStatePtr {
      auto const key = unwrapKey<Attr>(wrapped);
      typename Attr::Map::Iterator it(&Attr::map(static_cast<typename Attr::Owner const&>(entity)),
                                      key);
      // An iterator that stands on some member is not yet a hit. Its key must also equal the one
      // asked for.
      return it && it.key() == key ? std::make_unique<CollectionWalk<Attr>>(entity, it) : nullptr;
    },
    .wrapKey =
        [](void const* key, bool isConst) {
          // The pointer's static type selects the overload that copies a value, and for null that
          // overload wraps a default key.
          return Kiv::typeOf<typename Attr::Key>()->genericIf(key, isConst);
        },
    .storeKey =
        [](Kiv::GenericIf& wrapped, void const* key) {
          using Key = typename Attr::Key;
          *static_cast<Key*>(const_cast<void*>(wrapped.voidPtrIs(Kiv::typeOf<Key>()))) =
              *static_cast<Key const*>(key);
        },
};

template <class Attr>
constexpr AttributeAccess accessTo(Attr attribute) {
  // The lambda captures nothing, so it converts to the plain function pointer that the table
  // holds. Only the branch for the attribute's shape is compiled into it.
  auto const operate = [](Kiv::Entity& entity, Request const& request) {
    auto& owner = static_cast<typename Attr::Owner&>(entity);
    if constexpr (Attr::shape == Shape::collection) {
      return operateOnCollection<Attr>(owner, request);
    } else if constexpr (Attr::shape == Shape::function) {
      return callFunction<Attr>(owner, request);
    } else {
      return operateOnSingle<Attr>(owner, request);
    }
  };
  AttributeAccess access{Attr::id, Attr::name, changes(attribute), operate, nullptr};
  // Other shapes have no map or key type, so collectionAccess must not be instantiated for them.
  if constexpr (Attr::shape == Shape::collection) {
    access.collection = &collectionAccess<Attr>;
  }
  return access;
}

/// Every attribute of `E`, the framework's included, by ascending identifier.
template <class E>
KIV_HIDDEN inline constexpr auto accessTable = [] {
  auto const attributes = [] {
    auto const common =
        std::tuple_cat(std::tuple<NameAttr<Kiv::Entity>, LogInterfaceAttr>(), allAttributes<E>());
    // Only a class with a key gets a key attribute. With five attributes from allAttributes, a
    // keyed class has eight entries and any other has seven.
    if constexpr (Keyed<E>) {
      return std::tuple_cat(std::tuple<KeyAttr<E>>(), common);
    } else {
      return common;
    }
  }();
  // The array takes its length from the number of attributes. It cannot be empty, since the name
  // and the log interface are in it for every class.
  auto table = std::apply([](auto... each) { return std::array{accessTo(each)...}; }, attributes);
  // The tuple's order need not follow the identifiers, so the entries are sorted here, while the
  // constant is being evaluated and not at run time.
  std::ranges::sort(table, {}, &AttributeAccess::id);
  return table;
}();

}  // namespace Snmp
