#pragma once

#include "orvane/framework/core/text.h"
#include "orvane/framework/reflect/generic_if.h"

namespace Kiv {

/// What every generic interface `Self` that holds a copy of a `T` has in common.
template <class Self, class T>
class GenericIfValue : public GenericIf {
 public:
  using Value = T;

  GenericIfValue(T value, bool isConst) noexcept : GenericIf(isConst), val_(std::move(value)) {}

  static Ptr<Self> GenericIf_Is(T const& value, bool isConst) { return make<Self>(value, isConst); }

  T const& val() const noexcept { return val_; }
  /// Tells nobody, and does not ask whether the interface is const.
  void valIs(T const& value) { val_ = value; }

  KivType* type() const final { return typeOf<T>(); }
  String8 strRep() const final { return valueToStrep(val_); }

  Ptr<GenericIf> clone() final { return GenericIf_Is(val_, isConst()); }
  using GenericIf::clone;

  /// Only the exact type will do.
  void const* voidPtrIs(KivType const* type) const final {
    if (type != typeOf<T>()) {
      throwTypeException(typeErrorText().charPtr());
    }
    return &val_;
  }
  using GenericIf::voidPtrIs;

 protected:
  virtual String8 typeErrorText() const { return type()->name(); }

  T val_;
};

/// The generic interface of a built-in value. Its one attribute, "val", reads as a copy of it.
template <class T>
class GenericIfBuiltin final : public GenericIfValue<GenericIfBuiltin<T>, T> {
 public:
  static constexpr AttributeId valId = 262;

  using GenericIfValue<GenericIfBuiltin, T>::GenericIfValue;

  AttributeId attributeId(String8 name) const override {
    if (name != "val") {
      GenericIf::throwUnknownAttrException("Builtin_GenericIf");
    }
    return valId;
  }

  String8 attributeString(AttributeId id) const override { return id == valId ? "val" : ""; }

  Ptr<GenericIf> attributeOp(GenericIf::AttributeOp const& op, Ptr<GenericIf const> const& index,
                             Ptr<GenericIf> const& value) override {
    if (op.attributeId != valId) {
      return GenericIf::attributeOp(op, index, value);
    }
    this->refuseWriteIfConst(op);
    if (index) {
      GenericIf::throwBadIndexAttrException("val");
    }
    if (op.opId != GenericIf::AttributeOp::get) {
      GenericIf::throwOpNotSupportedException("val", op.opId);
    }
    return this->clone();
  }

 private:
  String8 typeErrorText() const override { return "BuiltinType"; }
};

/// The type object of the values that `Interface` holds.
template <class Interface>
class KIV_HIDDEN ValueType final : public KivType {
  using T = typename Interface::Value;

 public:
  explicit ValueType(Name name, KivType* base = nullptr)
      : KivType(std::move(name), nullptr, base, {}) {}

  using KivType::genericIf;

  Ptr<GenericIf> genericIf(void const* value, bool isConst) const override {
    return make<Interface>(value ? *static_cast<T const*>(value) : T{}, isConst);
  }

  Ptr<GenericIf> genericIf(GenericIf const* arguments, bool isConst) const override {
    if constexpr (requires { Interface::genericIfListConstructor(arguments); }) {
      return Interface::genericIfListConstructor(arguments);
    } else {
      return KivType::genericIf(arguments, isConst);
    }
  }

  Ptr<GenericIf> genericIf(String8 const& text, bool isConst) const override {
    return make<Interface>(strepToValue<T>(text), isConst);
  }
};

/// Makes `type` immortal and files it under `fullName`.
KivType* installType(KivType* type, char const* fullName);

/// Makes the type object of a value type that needs no registration. Called once for each type.
template <class T>
KivType* newBuiltinType(char const* name, char const* fullName) {
  KivType* const type = installType(new ValueType<GenericIfBuiltin<T>>(name), fullName);
  type->sizeIs(sizeof(T));
  type->isValueIs(true);
  type->hasGenericIfSupportIs(true);
  return type;
}

}  // namespace Kiv
