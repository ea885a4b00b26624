// A class is a list of attributes, and each algorithm is written once over that list.
//
// Beside each entity class lies its list, a macro with one row for each attribute:
//
//     FIXED(     id, name, Name, Type, kind)           a getter only; `kind` is in Kiv::AttrKinds
//     SETTABLE(  id, name, Name, Type[, overridable])  a getter, `nameIs`, `onName`, field `name_`
//     COLLECTION(id, name, Name, Key, Type)            values or member entities, in `name_`
//     FUNCTION(  id, name, Name, Type, arguments...)   a const member function
//
// `ORVANE_SCHEMA` turns each row into a type, `Schema<Class>::NameAttr`, that says what the
// attribute is and forwards to the class's own members. Notifying, registering, replicating and
// reflecting are ordinary templates over those types. The macros make names and nothing else.

#pragma once

#include <array>
#include <tuple>
#include <type_traits>

#include "orvane/framework/entity/mutators.h"
#include "orvane/framework/entity/relay.h"
#include "orvane/framework/reflect/kiv_attr.h"
#include "orvane/types/value.h"

namespace Snmp {

enum class Shape { fixed, settable, collection, function };

/// How the model passes a `T`: handles and small numbers by value, the rest by reference.
template <class T>
using Argument =
    std::conditional_t<Value<T> || Kiv::isPtr<T> || (std::is_arithmetic_v<T> && sizeof(T) > 4),
                       T const&, T>;

template <class E, Kiv::AttributeId attributeId, class T, Shape attributeShape>
struct Attribute {
  using Owner = E;
  using Type = T;
  static constexpr Kiv::AttributeId id = attributeId;
  static constexpr Shape shape = attributeShape;
};

template <class E, Kiv::AttributeId id, class K, class T>
struct CollectionAttribute : Attribute<E, id, T, Shape::collection> {
  static constexpr bool ofEntities = std::derived_from<T, Kiv::Entity>;

  using Key = K;
  using Map = std::conditional_t<ofEntities, Kiv::EntityMap<T, K>, Kiv::ValueMap<K, T>>;
  /// What a look-up or a removal gives.
  using Result = std::conditional_t<ofEntities, Kiv::Ptr<T>, T>;

  static constexpr Kiv::AttrKind kind = ofEntities          ? Kiv::AttrKinds::members
                                        : Kiv::SelfKeyed<T> ? Kiv::AttrKinds::selfKeyedValues
                                                            : Kiv::AttrKinds::valueMap;

  static Result resultOf(typename Map::Member* member) {
    if constexpr (ofEntities) {
      return member;
    } else {
      return member ? member->value() : T{};
    }
  }
};

/// The mutators of the collection `Attr` of `owner`, whose map is `map`.
template <class Attr>
auto collection(typename Attr::Owner& owner, typename Attr::Map& map) {
  using Map = typename Attr::Map;
  return std::conditional_t<Attr::ofEntities, Kiv::EntityCollection<Attr, Map>,
                            Kiv::ValueCollection<Attr, Map>>(owner, map);
}

template <class T>
constexpr Kiv::AttrKind settableKind(Kiv::AttrKind plain = Kiv::AttrKinds::settable) {
  return Kiv::isPtr<T> ? Kiv::AttrKinds::reference : plain;
}

/// `Base`, `typeName`, one type for each attribute, and `attributes()`, a tuple of those.
template <class E>
struct Schema;

template <>
struct Schema<Kiv::Entity> {
  template <class Relay>
  using Callbacks = Relay;
};

template <class E>
inline constexpr bool derivesFromEntityDirectly =
    std::same_as<typename Schema<E>::Base, Kiv::Entity>;

/// The reactor that hands every change of an `E` to its owner by number.
template <class E>
using RelayOf = typename Schema<E>::template Callbacks<Kiv::Relay<E>>;

// The framework's attributes that behave like a class's own.

template <class E>
struct NondestructingAttr : Attribute<E, Kiv::FwkAttr::isNondestructing, bool, Shape::settable> {
  static constexpr char const* name = "isNondestructing";
  static constexpr Kiv::AttrKind kind = Kiv::AttrKinds::nondestructing;
  static bool get(E const& owner) { return owner.isNondestructing(); }
  static void set(E& owner, bool value) { owner.isNondestructingIs(value); }
};

template <class E>
struct NameAttr : Attribute<E, Kiv::FwkAttr::name, Kiv::Name, Shape::fixed> {
  static constexpr char const* name = "name";
  static Kiv::Name get(E const& owner) { return owner.name(); }
};

struct LogInterfaceAttr
    : Attribute<Kiv::Entity, Kiv::FwkAttr::kivHasAttrLogInterface, bool, Shape::function> {
  static constexpr char const* name = "kivHasAttrLogInterface";
  static constexpr Kiv::AttrKind kind = Kiv::AttrKinds::logInterface;
  static constexpr auto function = &Kiv::Entity::kivHasAttrLogInterface;
  static constexpr std::array<char const*, 0> argumentNames{};
};

/// A class whose entities can be members of a collection.
template <class E>
concept Keyed = requires(E const& entity) {
  entity.fwkKey();
};

template <Keyed E>
struct KeyAttr
    : Attribute<E, Kiv::FwkAttr::fwkKey, std::remove_cvref_t<decltype(std::declval<E>().fwkKey())>,
                Shape::fixed> {
  static constexpr char const* name = "fwkKey";
  static constexpr Kiv::AttrKind kind = Kiv::AttrKinds::key;
  static auto get(E const& owner) { return owner.fwkKey(); }
};

template <class E>
concept KeyedByName = std::same_as<typename KeyAttr<E>::Type, Kiv::Name>;

/// A class whose entities stand on their own, made from a name.
template <class E>
concept Root =
    std::derived_from<E, Kiv::Entity> && std::constructible_from<E, Kiv::Name> && !Keyed<E>;

// Lists of attributes, as tuples.

template <class... Attrs, class Visit>
constexpr void forEach(std::tuple<Attrs...> const& /*attributes*/, [[maybe_unused]] Visit&& visit) {
  (visit(Attrs{}), ...);
}

/// Those of `attributes` for which `Keep` answers true.
template <class... Attrs, class Keep>
constexpr auto select(std::tuple<Attrs...> /*attributes*/, Keep /*keep*/) {
  return std::tuple_cat(std::conditional_t<Keep{}(Attrs{}), std::tuple<Attrs>, std::tuple<>>()...);
}

/// Whether an attribute changes, and so is announced and replicated.
inline constexpr auto changes = [](auto attribute) {
  return attribute.shape == Shape::settable || attribute.shape == Shape::collection;
};

/// The attributes that `E` adds to its base, in the order of their identifiers.
template <class E>
constexpr auto declaredAttributes() {
  if constexpr (derivesFromEntityDirectly<E>) {
    return std::tuple_cat(std::tuple<NondestructingAttr<E>>(), Schema<E>::attributes());
  } else {
    return Schema<E>::attributes();
  }
}

/// The same with those of its bases in front.
template <class E>
constexpr auto allAttributes() {
  if constexpr (derivesFromEntityDirectly<E>) {
    return declaredAttributes<E>();
  } else {
    return std::tuple_cat(allAttributes<typename Schema<E>::Base>(), declaredAttributes<E>());
  }
}

/// What `E` is made from: its name, unless a spec is its key, and its constructor attributes.
template <class E>
constexpr auto constructorArguments() {
  auto const attributes = select(Schema<E>::attributes(), [](auto attribute) {
    return attribute.kind == Kiv::AttrKinds::constructorArgument;
  });
  if constexpr (Root<E> || KeyedByName<E>) {
    return std::tuple_cat(std::tuple<NameAttr<E>>(), attributes);
  } else {
    return attributes;
  }
}

/// Calls `read` for each constructor argument of `E`, in order, and gives a tuple of the results.
template <class E, class Read>
auto collectArguments(Read&& read) {
  return std::apply(
      [&]<class... Attrs>(Attrs... argument) {
        return std::tuple<typename Attrs::Type...>{read(argument)...};  // braces keep the order
      },
      constructorArguments<E>());
}

template <class E>
auto readConstructorArguments(Kiv::NboAttrLog::In& in) {
  return collectArguments<E>(
      [&]<class Attr>(Attr) { return Kiv::NboAttrLog::next<typename Attr::Type>(in); });
}

/// The types of a function attribute's arguments, as a tuple.
template <class Result, class E, class... Arguments>
std::tuple<std::remove_cvref_t<Arguments>...> argumentsOf(Result (E::*)(Arguments...) const);

template <class Attr>
using FunctionArguments = decltype(argumentsOf(Attr::function));

/// What a collection calls its key.
template <class Attr>
constexpr char const* keyNameOf() {
  if constexpr (Attr::ofEntities) {
    return std::get<0>(constructorArguments<typename Attr::Type>()).name;
  } else if constexpr (Kiv::SelfKeyed<typename Attr::Type>) {
    return std::get<0>(Attr::Type::fields()).name;
  } else {
    return "kiv_index";
  }
}

/// The name of one of `E`'s own attributes; null for any other identifier.
template <class E>
char const* ownAttributeName(Kiv::AttributeId id) {
  char const* name = nullptr;
  forEach(Schema<E>::attributes(),
          [&](auto attribute) { name = attribute.id == id ? attribute.name : name; });
  return name;
}

/// Whether the identifiers count up from the start of `E`'s block, as peers rely on.
template <class E>
constexpr bool isNumberedInOrder() {
  Kiv::AttributeId expected = derivesFromEntityDirectly<E> ? 258 : 386;
  bool inOrder = true;
  forEach(Schema<E>::attributes(), [&](auto attribute) { inOrder &= attribute.id == expected++; });
  return inOrder;
}

}  // namespace Snmp

#define ORVANE_SKIP(...)

// clang-format off

#define ORVANE_FIXED_ATTR(id, attr, Name, T, attrKind)                                       \
  struct Name##Attr : Attribute<Self, id, T, Shape::fixed> {                                 \
    static constexpr char const* name = #attr;                                               \
    static constexpr Kiv::AttrKind kind = Kiv::AttrKinds::attrKind;                          \
    static T get(Self const& owner) { return owner.attr(); }                                 \
  };

#define ORVANE_SETTABLE_ATTR(id, attr, Name, T, ...)                                         \
  struct Name##Attr : Attribute<Self, id, T, Shape::settable> {                              \
    static constexpr char const* name = #attr;                                               \
    static constexpr auto kind = settableKind<T>(__VA_OPT__(Kiv::AttrKinds::__VA_ARGS__));   \
    static T get(Self const& owner) { return owner.attr(); }                                 \
    static void set(Self& owner, T value) { owner.attr##Is(std::move(value)); }              \
    static void tell(Self::NotifieeConst& reactor) { reactor.on##Name(); }                   \
  };

#define ORVANE_COLLECTION_ATTR(id, attr, Name, K, T)                                         \
  struct Name##Attr : CollectionAttribute<Self, id, K, T> {                                  \
    static constexpr char const* name = #attr;                                               \
    static Map const& map(Self const& owner) { return owner.attr##Map(); }                   \
    static auto add(Self& owner, auto const&... what) { return owner.attr##Is(what...); }    \
    static Result del(Self& owner, K const& key) { return owner.attr##Del(key); }            \
    static void delAll(Self& owner) { owner.attr##DelAll(); }                                \
    static void tell(Self::NotifieeConst& reactor, K const& key) { reactor.on##Name(key); }  \
  };

#define ORVANE_FUNCTION_ATTR(id, attr, Name, T, ...)                                         \
  struct Name##Attr : Attribute<Self, id, T, Shape::function> {                              \
    static constexpr char const* name = #attr;                                               \
    static constexpr Kiv::AttrKind kind = Kiv::AttrKinds::function;                          \
    static constexpr auto function = &Self::attr;                                            \
    static constexpr std::array argumentNames{__VA_ARGS__};                                  \
  };

#define ORVANE_LIST_ATTR(id, attr, Name, ...) Name##Attr{},

#define ORVANE_RELAY_SETTABLE(id, attr, Name, ...)                                           \
  void on##Name() override { this->forward(id); }

#define ORVANE_RELAY_COLLECTION(id, attr, Name, K, T)                                        \
  void on##Name(Argument<K> key) override { this->forward(id, &key); }                       \
  void on##Name() override { this->forward(id); }

/// Stands behind the list `ORVANE_ATTRIBUTES_Class`.
#define ORVANE_SCHEMA(Class, BaseClass)                                                      \
  template <>                                                                                \
  struct Schema<Class> {                                                                     \
    using Self = Class;                                                                      \
    using Base = BaseClass;                                                                  \
    static constexpr char const* typeName = #Class;                                          \
    ORVANE_ATTRIBUTES_##Class(ORVANE_FIXED_ATTR, ORVANE_SETTABLE_ATTR,                       \
                              ORVANE_COLLECTION_ATTR, ORVANE_FUNCTION_ATTR)                  \
    static constexpr auto attributes() {                                                     \
      return std::tuple{ORVANE_ATTRIBUTES_##Class(ORVANE_LIST_ATTR, ORVANE_LIST_ATTR,        \
                                                  ORVANE_LIST_ATTR, ORVANE_LIST_ATTR)};      \
    }                                                                                        \
    template <class Relay>                                                                   \
    struct KIV_HIDDEN Callbacks : Schema<Base>::template Callbacks<Relay> {                  \
      ORVANE_ATTRIBUTES_##Class(ORVANE_SKIP, ORVANE_RELAY_SETTABLE,                          \
                                ORVANE_RELAY_COLLECTION, ORVANE_SKIP)                        \
    };                                                                                       \
  };                                                                                         \
  static_assert(isNumberedInOrder<Class>())

#define ORVANE_DEFINE_SETTER(id, attr, Name, T, ...)                                         \
  void Self::attr##Is(Argument<T> attr) {                                                    \
    Kiv::assign<Attr::Name##Attr, T>(*this, attr##_, std::forward<Argument<T>>(attr));       \
  }

#define ORVANE_DEFINE_COLLECTION(id, attr, Name, K, T)                                       \
  Attr::Name##Attr::Result Self::attr(Argument<K> key) const {                               \
    return Attr::Name##Attr::resultOf(attr##_[key]);                                         \
  }                                                                                          \
  Attr::Name##Attr::Result Self::attr##Del(Argument<K> key) {                                \
    return collection<Attr::Name##Attr>(*this, attr##_).remove(attr##_[key]);                \
  }                                                                                          \
  Attr::Name##Attr::Result Self::attr##Del(Attr::Name##Attr::Map::Iterator& it) {            \
    return collection<Attr::Name##Attr>(*this, attr##_).remove(it.ptr());                    \
  }                                                                                          \
  void Self::attr##DelAll() { collection<Attr::Name##Attr>(*this, attr##_).removeAll(); }    \
  void Self::attr##Notify(Argument<K> key) {                                                 \
    collection<Attr::Name##Attr>(*this, attr##_).notify(std::forward<Argument<K>>(key));     \
  }

/// Stands once in the class's source file. It defines the setters, the collection operations that
/// take only a key, `fwkType` and `attributeString`, and names the schema `Attr` for the rest of
/// the file.
#define ORVANE_DEFINE_ENTITY(Class)                                                          \
  using Self = Class;                                                                        \
  using Attr = Schema<Class>;                                                                \
  ORVANE_ATTRIBUTES_##Class(ORVANE_SKIP, ORVANE_DEFINE_SETTER,                               \
                            ORVANE_DEFINE_COLLECTION, ORVANE_SKIP)                           \
  Kiv::KivType* Class::fwkType() const { return _fwkType(); }                                \
  Kiv::String8 Class::attributeString(Kiv::AttributeId id) const {                           \
    char const* const own = ownAttributeName<Class>(id);                                     \
    return own ? own : Attr::Base::attributeString(id);                                      \
  }                                                                                          \
  static_assert(true)

// clang-format on
