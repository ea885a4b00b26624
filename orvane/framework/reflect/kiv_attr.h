#pragma once

#include <optional>
#include <vector>

#include "orvane/framework/collections/hash_map.h"
#include "orvane/framework/core/string.h"

namespace Kiv {

/// Describes one attribute of a type. A type's own descriptor has its attributes as members.
///
/// Type objects live for ever, so a descriptor refers to them by plain pointer.
class KivAttr : public PtrInterface {
 public:
  struct AttrFlags {
    U32 w0 = 0;
    U32 w1 = 0;

    bool operator==(AttrFlags const&) const = default;
  };
  using KivAttrIntrospectionFlags = U32;

  KivAttr(KivType* owner, Name name, KivType* type, AttrFlags flags, AttributeId id) noexcept
      : owner_(owner), name_(std::move(name)), type_(type), flags_(flags), id_(id) {}

  KivType* owner() const noexcept { return owner_; }
  Name name() const noexcept { return name_; }
  AttributeId id() const noexcept { return id_; }
  /// The type of the value, of a collection's members, or of a function's result.
  KivType* type() const noexcept { return type_; }
  AttrFlags flags() const noexcept { return flags_; }

  KivAttrIntrospectionFlags introspectionFlags() const noexcept { return introspectionFlags_; }
  void introspectionFlagsIs(KivAttrIntrospectionFlags flags) { introspectionFlags_ = flags; }

  /// Whether the generic set operation applies.
  bool isWritable() const noexcept { return (flags_.w0 & writableBit) != 0; }
  bool isCollection() const noexcept { return keyType_ != nullptr; }
  /// Whether it is read by a call, with an argument list as the index.
  bool isFunction() const noexcept { return (introspectionFlags_ & functionBit) != 0; }

  /// Null unless it is a collection.
  KivType* keyType() const noexcept { return keyType_; }
  void keyTypeIs(KivType* type) noexcept { keyType_ = type; }
  /// The field of a member that is its key; empty if the key is kept beside the member.
  Name keyName() const noexcept { return keyName_; }
  void keyNameIs(Name name) noexcept { keyName_ = std::move(name); }
  /// The owner's attribute of the key's name, if it has one.
  Ptr<KivAttr> keyAttr() const noexcept { return keyAttr_; }

  /// Set exactly for a collection that makes its members itself.
  std::optional<U32> instantiation() const noexcept { return instantiation_; }
  void instantiationIs(U32 setting) noexcept { instantiation_ = setting; }

  /// The arguments of a function, or of the constructor of a collection's members.
  std::vector<Name> const& argNameQ() const noexcept { return argNames_; }
  std::vector<Name> const& argTypeQ() const noexcept { return argTypes_; }
  void argNameQEnq(Name name) { argNames_.push_back(std::move(name)); }
  void argTypeQEnq(Name typeName) { argTypes_.push_back(std::move(typeName)); }

  /// The member of that name, or null.
  Ptr<KivAttr> attr(Name const& name) const noexcept { return members_[name]; }
  Ptr<KivAttr> attrDel(Name const& name) noexcept { return members_.erase(name); }
  /// Makes a member, in place of any other of that name.
  Ptr<KivAttr> attrIs(Name name, KivType* type, Ptr<KivAttr> keyAttr, AttrFlags flags,
                      AttributeId id);

  /// A copy that is a member of `type`'s descriptor.
  Ptr<KivAttr> cloneFor(KivType* type) const;

  Name const& fwkKey() const noexcept { return name_; }
  HashMapLink fwkHmNext;

 private:
  static constexpr U32 writableBit = 0x2;
  static constexpr U32 functionBit = 0x8;

  KivType* owner_;
  Name name_;
  KivType* type_;
  AttrFlags flags_;
  AttributeId id_;
  KivAttrIntrospectionFlags introspectionFlags_ = 0;
  KivType* keyType_ = nullptr;
  Name keyName_;
  Ptr<KivAttr> keyAttr_;
  std::optional<U32> instantiation_;
  std::vector<Name> argNames_;
  std::vector<Name> argTypes_;
  HashMap<KivAttr, Name> members_;
};

/// The flag words with which one kind of attribute is registered.
struct AttrKind {
  KivAttr::AttrFlags flags;
  KivAttr::KivAttrIntrospectionFlags introspection;

  bool operator==(AttrKind const&) const = default;
};

/// Tools compare these words, so they are fixed.
namespace AttrKinds {
// clang-format off
inline constexpr AttrKind enumerator          {{  0x20001, 0x40200400},    0};
inline constexpr AttrKind constructorArgument {{ 0x220109, 0x40000400},    2};
inline constexpr AttrKind settableField       {{ 0x220107,      0x400},    2};
inline constexpr AttrKind keyCopy             {{ 0x220001, 0x40000400},    0};
inline constexpr AttrKind readOnly            {{ 0x220001,      0x400},    0};
inline constexpr AttrKind constant            {{ 0x220001, 0x40000410},    0};
inline constexpr AttrKind settable            {{ 0x220143,  0x1000400},    2};
inline constexpr AttrKind overridable         {{ 0x222143,  0x1000400},    2};
inline constexpr AttrKind reference           {{0x8220143,  0x1000400},    2};
inline constexpr AttrKind valueMap            {{0x1a20143,  0x1000400},    2};
inline constexpr AttrKind selfKeyedValues     {{0x1a20143,  0x1000400}, 0x22};
inline constexpr AttrKind members             {{0x9a20143, 0x11000400}, 0x22};
inline constexpr AttrKind function            {{  0x20001,      0x400},    8};
inline constexpr AttrKind key                 {{ 0x200001,      0x400},    0};
inline constexpr AttrKind nondestructing      {{   0x2043,  0x1000000},    0};
inline constexpr AttrKind logInterface        {{  0x22001,      0x400},    8};
// clang-format on
}  // namespace AttrKinds

}  // namespace Kiv
