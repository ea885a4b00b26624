// Describes one type to the introspection reactor, from the list that defines the type.

#pragma once

#include "orvane/framework/reflect/introspection.h"
#include "orvane/model/schema.h"
#include "orvane/types/enumeration.h"

namespace Snmp {

/// The name of `T` in the type tree. Our own types are described before they are filed there.
template <class T>
KIV_HIDDEN Kiv::Name treeNameOf() {
  Kiv::KivType const* const type = Kiv::typeOf<T>();
  bool const isOurs = Value<T> || Enumeration<T> || std::derived_from<T, Kiv::Entity>;
  return isOurs ? "Snmp::" + type->name() : type->fullName();
}

/// The steps of describing one type, between the opening and the closing of its scope.
class KIV_HIDDEN TypeDescription {
 public:
  TypeDescription(Kiv::IntrospectionReactor& reactor, Kiv::KivType* type, Kiv::U32 size);

  void constructorArgument(char const* name, Kiv::Name typeName);
  /// Re-declares the attributes of the base type.
  void inherit();
  /// An attribute that its flags and types describe completely.
  void attribute(Kiv::Name name, Kiv::AttributeId id, Kiv::AttrKind kind, Kiv::KivType* type,
                 Kiv::KivType* keyType = nullptr);

  /// Begins an attribute that needs more settings; `keyName` is null unless it is a collection.
  Kiv::Ptr<Kiv::KivAttr> beginAttribute(char const* name, Kiv::AttributeId id, Kiv::AttrKind kind,
                                        Kiv::KivType* type, char const* keyName);
  void endAttribute(Kiv::Ptr<Kiv::KivAttr> const& attr);

  void nameValueAttribute();
  void finish() { reactor_.handleScopeExit(); }

 private:
  Kiv::IntrospectionReactor& reactor_;
  Kiv::KivType* type_;
};

template <Enumeration E>
void describe(TypeDescription& description) {
  Kiv::KivType* const type = Kiv::typeOf<E>();
  type->isValueIs(true);
  type->isEnumTypeIs(true);
  for (Enumerator const& enumerator : EnumerationOf<E>::enumerators) {
    description.attribute(enumerator.name, enumerator.value, Kiv::AttrKinds::enumerator, type);
  }
  description.nameValueAttribute();
}

template <Value T>
void describe(TypeDescription& description) {
  T::_fwkType()->isValueIs(true);
  forEachField<T>([&]<class F>(Field<T, F> field) {
    if (field.isConstructorArgument) {
      description.constructorArgument(field.name, treeNameOf<F>());
    }
  });
  if constexpr (Scalar<T>) {
    description.inherit();
    description.nameValueAttribute();
  } else {
    Kiv::AttributeId id = firstFieldId<T>;
    forEachField<T>([&]<class F>(Field<T, F> field) {
      auto const kind =
          field.isSettable ? Kiv::AttrKinds::settableField : Kiv::AttrKinds::constructorArgument;
      description.attribute(field.name, id++, kind, Kiv::typeOf<F>());
    });
  }
  if constexpr (KeyValue<T>) {
    description.attribute("hash", hashId<T>, Kiv::AttrKinds::function, Kiv::typeOf<Kiv::U32>());
  }
}

template <class Attr>
void describeKeyedCollection(TypeDescription& description) {
  using T = typename Attr::Type;
  auto const attr = description.beginAttribute(Attr::name, Attr::id, Attr::kind, Kiv::typeOf<T>(),
                                               keyNameOf<Attr>());
  attr->keyTypeIs(Kiv::typeOf<typename Attr::Key>());
  attr->keyNameIs(keyNameOf<Attr>());
  if constexpr (Attr::ofEntities) {
    forEach(constructorArguments<T>(), [&]<class Argument>(Argument) {
      attr->argNameQEnq(Argument::name);
      attr->argTypeQEnq(treeNameOf<typename Argument::Type>());
    });
    attr->instantiationIs(0);
  }
  description.endAttribute(attr);
}

template <class Attr>
void describeFunction(TypeDescription& description) {
  auto const attr = description.beginAttribute(Attr::name, Attr::id, Attr::kind,
                                               Kiv::typeOf<typename Attr::Type>(), nullptr);
  for (char const* const name : Attr::argumentNames) {
    attr->argNameQEnq(name);
  }
  forEach(FunctionArguments<Attr>(),
          [&]<class T>(T const&) { attr->argTypeQEnq(treeNameOf<T>()); });
  description.endAttribute(attr);
}

template <class Attr>
void describeAttribute(TypeDescription& description) {
  Kiv::KivType* const type = Kiv::typeOf<typename Attr::Type>();
  if constexpr (Attr::kind == Kiv::AttrKinds::valueMap) {
    description.attribute(Attr::name, Attr::id, Attr::kind, type,
                          Kiv::typeOf<typename Attr::Key>());
  } else if constexpr (Attr::shape == Shape::collection) {
    describeKeyedCollection<Attr>(description);
  } else if constexpr (Attr::kind == Kiv::AttrKinds::function) {
    describeFunction<Attr>(description);
  } else {
    description.attribute(Attr::name, Attr::id, Attr::kind, type);
  }
}

template <std::derived_from<Kiv::Entity> E>
void describe(TypeDescription& description) {
  E::_fwkType()->isEntityIs(true);
  forEach(constructorArguments<E>(), [&]<class Argument>(Argument) {
    description.constructorArgument(Argument::name, treeNameOf<typename Argument::Type>());
  });
  description.inherit();
  if constexpr (derivesFromEntityDirectly<E>) {
    describeAttribute<NondestructingAttr<E>>(description);
  }
  describeAttribute<LogInterfaceAttr>(description);
  forEach(Schema<E>::attributes(), [&]<class Attr>(Attr) { describeAttribute<Attr>(description); });
  if constexpr (Keyed<E>) {
    describeAttribute<KeyAttr<E>>(description);
  }
}

}  // namespace Snmp
