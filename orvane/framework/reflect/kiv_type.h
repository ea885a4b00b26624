#pragma once

#include <type_traits>
#include <vector>

#include "orvane/framework/collections/link_queue.h"
#include "orvane/framework/entity/entity.h"
#include "orvane/framework/reflect/kiv_attr.h"

namespace Kiv {

class Dir;
class GenericIf;
namespace NboAttrLog {
class In;
}

/// A type object: what a program knows of a type that it was not compiled against.
///
/// There is one for each type, so types are compared by address. It is made and filled while its
/// library loads, is only read afterwards, and is never destroyed. An operation that makes no
/// sense for the type raises `TypeException`.
class KivType : public Entity {
 public:
  struct KivTypeFlags {
    U32 w0;
    U32 w1;
  };
  using KivAttributeQ = LinkQueue<KivAttr>;

  KivType(Name name, KivType* scope, KivType* base, KivTypeFlags flags);

  // The type tree.

  /// Files `type` under its full name, such as "Snmp::Config".
  static void typeNodeIs(KivType* type, Name const& fullName);
  /// The type filed under that name, or null.
  static KivType* typeNode(Name const& fullName);

  /// The name in the type tree. `name()` is the short one.
  String8 fullName() const override { return fullName_.empty() ? name() : fullName_; }

  KivType* scope() const noexcept { return scope_; }
  KivType* base() const noexcept { return base_; }
  bool isDerivedFrom(KivType const* other) const noexcept;
  LinkQueue<KivType> const& derivedTypeQ() const noexcept { return derivedTypes_; }
  void derivedTypeQEnq(Ptr<KivType> const& type) { derivedTypes_.enq(type); }

  // What registration says of it.

  KivTypeFlags typeFlags() const noexcept { return flags_; }
  bool isValue() const noexcept { return (flags_.w0 & valueBit) != 0; }
  bool isEnumType() const noexcept { return (flags_.w0 & enumBit) != 0; }
  bool isEntity() const noexcept { return (flags_.w1 & entityBit) != 0; }
  bool hasGenericIfSupport() const noexcept { return (flags_.w1 & genericIfBit) != 0; }
  void isValueIs(bool on) { flagIs(flags_.w0, valueBit, on); }
  void isEnumTypeIs(bool on) { flagIs(flags_.w0, enumBit, on); }
  void isEntityIs(bool on) { flagIs(flags_.w1, entityBit, on); }
  void hasGenericIfSupportIs(bool on) { flagIs(flags_.w1, genericIfBit, on); }

  U32 size() const noexcept { return size_; }
  void sizeIs(U32 size) noexcept { size_ = size; }

  std::vector<Name> const& constructorArgNameQ() const noexcept { return argNames_; }
  std::vector<Name> const& constructorArgTypeQ() const noexcept { return argTypes_; }
  void constructorArgNameQEnq(Name name) { argNames_.push_back(std::move(name)); }
  void constructorArgTypeQEnq(Name typeName) { argTypes_.push_back(std::move(typeName)); }

  /// The attributes in the order of registration, inherited ones first. An enumeration's are its
  /// enumerators.
  KivAttributeQ const& attributeQ() const noexcept { return attributes_; }
  /// Appends `attr`, dropping an earlier attribute of the same name.
  void attributeQEnq(Ptr<KivAttr> const& attr);

  /// The descriptor whose members are the attributes.
  KivAttr& descriptor() noexcept { return descriptor_; }
  KivAttr const& descriptor() const noexcept { return descriptor_; }
  /// The attribute with that name or identifier, or null.
  KivAttr const* attr(Name const& name) const noexcept { return descriptor_.attr(name).ptr(); }
  KivAttr const* attrWithId(AttributeId id) const noexcept;

  /// The attribute that holds a scalar's whole value, or null.
  KivAttr* valAttr() const noexcept { return valAttr_; }
  void valAttrIs(KivAttr* attr) noexcept { valAttr_ = attr; }

  // What it can make.

  /// A new root entity. It is not entered in `dir`, which may be null.
  virtual Ptr<Entity> newEntity(Name const& name, Dir* dir) const;
  /// A new entity from the constructor arguments at which `in` stands.
  virtual Ptr<Entity> newEntity(Ptr<NboAttrLog::In> const& in, ReactorFlags flags, U32 word,
                                PtrInterface* channel) const;
  /// Whether two entities of this type were made from equal constructor arguments.
  virtual bool constructedAlike(Entity const& a, Entity const& b) const;

  /// Puts `child`, a member of the collection `attr` of an entity of this type, on that entity's
  /// log `out`.
  virtual void childAttrLogIs(Ptr<KivAttr const> const& attr, Ptr<PtrInterface> const& child,
                              Ptr<NboAttrLog::Out> const& out) const;

  /// An interface of a copy of the value at `value`; for null, of a value that is all zeros or
  /// defaults.
  virtual Ptr<GenericIf> genericIf(void const* value, bool isConst) const;
  /// A writable interface of a new value or root, made from an argument list.
  virtual Ptr<GenericIf> genericIf(GenericIf const* arguments, bool isConst) const;
  /// An interface of the value, or of the existing entity, that `text` denotes.
  virtual Ptr<GenericIf> genericIf(String8 const& text, bool isConst) const;
  /// Without this, a string literal would be taken for the address of a value.
  Ptr<GenericIf> genericIf(char const* text, bool isConst) const;
  /// An interface of `object`; one without an entity if it is null or of another class.
  virtual Ptr<GenericIf> genericIf_(PtrInterface* object, bool isConst) const;

  /// An interface of `object` by its own class. Null for null.
  static Ptr<GenericIf> genericIf(PtrInterface* object, bool isConst);
  /// The same, and const.
  static Ptr<GenericIf> genericIf(PtrInterface const* object);

 protected:
  /// Called after each change of a flag, to keep the flags consistent.
  virtual void typeFlagsDoEmbeddedWriteConstraints();

 private:
  static constexpr U32 valueBit = 0x1;
  static constexpr U32 enumBit = 0x10;
  static constexpr U32 entityBit = 0x8000000;
  static constexpr U32 genericIfBit = 0x20000000;

  void flagIs(U32& word, U32 bit, bool on);
  [[noreturn]] void throwCannot(char const* what) const;

  KivType* scope_;
  KivType* base_;
  KivTypeFlags flags_;
  U32 size_ = 0;
  Name fullName_;
  std::vector<Name> argNames_;
  std::vector<Name> argTypes_;
  KivAttr descriptor_;
  KivAttributeQ attributes_;
  KivAttr* valAttr_ = nullptr;
  LinkQueue<KivType> derivedTypes_;
};

/// The type objects of `String8`, `bool`, `U16`, `U32`, `S32`, `U64` and `double`.
template <class T>
class Builtin {
 public:
  /// Inline, since every generic get and set asks.
  static KivType* _fwkType() { return type_ ? type_ : install(); }

 private:
  static KivType* install();
  static KivType* type_;  // set while the runtime loads, and only read from then on
};

extern template class Builtin<String8>;
extern template class Builtin<bool>;
extern template class Builtin<U16>;
extern template class Builtin<U32>;
extern template class Builtin<S32>;
extern template class Builtin<U64>;
extern template class Builtin<double>;

/// The type object of `T`; for a `Ptr`, that of the class it points to. An enumeration supplies
/// a function `fwkTypeOf(E)` in its own namespace.
template <class T>
KivType* typeOf() {
  if constexpr (isPtr<T>) {
    return std::remove_pointer_t<decltype(std::declval<T>().ptr())>::_fwkType();
  } else if constexpr (std::is_enum_v<T>) {
    return fwkTypeOf(T{});
  } else if constexpr (requires { T::_fwkType(); }) {
    return T::_fwkType();
  } else {
    return Builtin<T>::_fwkType();
  }
}

}  // namespace Kiv
