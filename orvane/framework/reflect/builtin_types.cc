// The type objects of the framework's own types.

#include "orvane/framework/reflect/argument_list.h"
#include "orvane/framework/reflect/generic_if_value.h"

namespace Kiv {
namespace {

constexpr AttributeId stringValueId = 4;

// A type without a specialization gets a null name. String8 has none because newType() names it in
// a branch of its own.
template <class T>
constexpr char const* builtinName = nullptr;
template <>
constexpr char const* builtinName<bool> = "bool";
template <>
constexpr char const* builtinName<U16> = "U16";
template <>
constexpr char const* builtinName<U32> = "U32";
template <>
constexpr char const* builtinName<S32> = "S32";
template <>
constexpr char const* builtinName<U64> = "U64";
template <>
constexpr char const* builtinName<double> = "double";

// The local Ptr lets go on return, so the raw pointer handed back relies on the owner still
// holding the attribute.
KivAttr* defineAttr(KivType* owner, Name name, KivType* type, AttrKind kind, AttributeId id) {
  Ptr<KivAttr> const attr = owner->descriptor().attrIs(name, type, nullptr, kind.flags, id);
  attr->introspectionFlagsIs(kind.introspection);
  owner->attributeQEnq(attr);
  return attr.ptr();
}

template <class T>
KivType* newType() {
  if constexpr (std::same_as<T, String8>) {
    KivType* const type = newBuiltinType<String8>("String", "Kiv::String");
    // The attribute's type is the string type itself, so the type must exist first. The local
    // pointer is used because type_ is set only after newType() returns.
    type->valAttrIs(defineAttr(type, "value", type, AttrKinds::settableField, stringValueId));
    return type;
  } else {
    return newBuiltinType<T>(builtinName<T>, builtinName<T>);
  }
}

KivType* newEntityType() {
  // Fetching the base creates it if need be, so the order in which types are asked for does not
  // matter. This runs inside the initializer of the static in Entity::_fwkType() and must not call
  // that function again.
  KivType* const base = PtrInterface::_fwkType();
  KivType* const type = installType(new KivType("Entity", nullptr, base, {}), "Kiv::Entity");
  base->derivedTypeQEnq(type);
  type->sizeIs(sizeof(Entity));
  type->isEntityIs(true);
  defineAttr(type, "name", Name::_fwkType(), AttrKinds::readOnly, FwkAttr::name);
  return type;
}

}  // namespace

KivType* installType(KivType* type, char const* fullName) {
  type->isNondestructingIs(true);
  KivType::typeNodeIs(type, fullName);
  return type;
}

template <class T>
KivType* Builtin<T>::type_ = nullptr;

// There is no check for an earlier install: a second call would run newType() again and replace
// type_.
template <class T>
KivType* Builtin<T>::install() {
  return type_ = newType<T>();
}

// The member definitions are visible only in this source file, so another type served by Builtin
// needs a line here as well as a name above, or linking fails.
template class Builtin<String8>;
template class Builtin<bool>;
template class Builtin<U16>;
template class Builtin<U32>;
template class Builtin<S32>;
template class Builtin<U64>;
template class Builtin<double>;

// A local static is built once, on the first call, even if several threads arrive together. That
// lets initializers elsewhere use the type early.
KivType* Name::_fwkType() {
  static KivType* const type = newBuiltinType<Name>("Name", "Kiv::Name");
  return type;
}

KivType* PtrInterface::_fwkType() {
  static KivType* const type =
      installType(new KivType("PtrInterface", nullptr, nullptr, {}), "Kiv::PtrInterface");
  return type;
}

KivType* Entity::_fwkType() {
  static KivType* const type = newEntityType();
  return type;
}

// List_::voidPtrIs() compares type pointers, which works because this gives the same object each
// time.
KivType* GenericIf::List::_fwkType() {
  static KivType* const type =
      installType(new KivType("List", nullptr, nullptr, {}), "Kiv::GenericIf::List");
  return type;
}

namespace {

// All of them exist once the library has loaded, so the type tree is only read from then on.
[[maybe_unused]] KivType* const builtinTypes[] = {
    typeOf<String8>(), typeOf<Name>(),
    typeOf<bool>(),    typeOf<U16>(),
    typeOf<U32>(),     typeOf<S32>(),
    typeOf<U64>(),     typeOf<double>(),
    typeOf<Entity>(),  typeOf<GenericIf::List>(),
};

}  // namespace
}  // namespace Kiv
