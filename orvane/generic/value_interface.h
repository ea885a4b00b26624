// The generic interfaces of enumerations and value types.

#pragma once

#include "orvane/framework/reflect/generic_if_value.h"
#include "orvane/generic/request.h"
#include "orvane/types/enumerations.h"
#include "orvane/types/value.h"

namespace Snmp {

/// Holds one enumerator. Its one attribute is "value", and every operation on that gives a
/// writable copy: it is changed through `valIs` alone.
template <Enumeration E>
class EnumerationInterface final : public Kiv::GenericIfValue<EnumerationInterface<E>, E> {
 public:
  static constexpr Kiv::AttributeId valueId = 1;

  EnumerationInterface(E value, bool isConst)
      : EnumerationInterface::GenericIfValue(value, isConst) {
    this->isRegisteredNotifieeIs(true);
  }

  static Kiv::Ptr<EnumerationInterface> RowStatus_GenericIf_Is(
      E value, bool isConst) requires std::same_as<E, RowStatus> {
    return EnumerationInterface::GenericIf_Is(value, isConst);
  }

  Kiv::AttributeId attributeId(Kiv::String8 name) const override {
    if (name != "value") {
      // Not looked up: the type's registered attributes are its enumerators.
      Kiv::GenericIf::throwUnknownAttrException(EnumerationOf<E>::list.typeName);
    }
    return valueId;
  }

  Kiv::String8 attributeString(Kiv::AttributeId id) const override {
    return id == valueId ? "value" : "";
  }

  Kiv::Ptr<Kiv::GenericIf> attributeOp(Request::Op const& op, Kiv::Ptr<Kiv::GenericIf const> const&,
                                       Kiv::Ptr<Kiv::GenericIf> const&) override {
    if (op.attributeId != valueId) {
      Kiv::GenericIf::throwUnknownAttrException(EnumerationOf<E>::list.typeName);
    }
    return this->GenericIf_Is(this->val_, false);
  }
};

/// Holds a copy of one value. Its attributes are the fields and, for a key, the function `hash`;
/// attribute 0 takes the comparisons.
template <class T>
class ValueInterface final : public Kiv::GenericIfValue<ValueInterface<T>, T> {
  using Op = Request::Op;
  using Result = Kiv::Ptr<Kiv::GenericIf>;

 public:
  ValueInterface(T value, bool isConst)
      : ValueInterface::GenericIfValue(std::move(value), isConst) {
    this->isRegisteredNotifieeIs(true);
  }

  /// A writable value from its constructor's arguments, or the default one from none.
  static Result genericIfListConstructor(Kiv::Ptr<Kiv::GenericIf const> const& list) {
    Kiv::ArgumentReader arguments(list.ptr());
    T value;
    if (!arguments.atEnd()) {
      forEachField<T>([&]<class F>(Field<T, F> field) {
        if (field.isConstructorArgument) {
          value.*field.member = arguments.next<F>(field.name);
        }
      });
      arguments.finish(T::typeName);
    }
    return Kiv::make<ValueInterface>(std::move(value), false);
  }

  Result attributeOp(Op const& op, Kiv::Ptr<Kiv::GenericIf const> const& index,
                     Result const& value) override {
    this->refuseWriteIfConst(op);
    Request request{nullptr, op.opId, index.ptr(), value.ptr(), this->isConst()};
    if (op.attributeId == Kiv::FwkAttr::fwkKey && isComparison(op.opId)) {
      return request.answer(compare(request));
    }
    if constexpr (KeyValue<T>) {
      if (op.attributeId == hashId<T>) {
        request.name = "hash";
        request.callArguments().finish(request.name);
        return request.answer(this->val_.hash());
      }
    }
    Result result;
    Kiv::AttributeId id = firstFieldId<T>;
    bool const isField = findField<T>([&](auto field) {
      if (id++ != op.attributeId) {
        return false;
      }
      request.name = field.name;
      result = operateOn(field, request);
      return true;
    });
    return isField ? result : Kiv::GenericIf::attributeOp(op, index, value);
  }

 private:
  static constexpr bool isOrdered = OrderedValue<T> || Scalar<T>;

  static bool isComparison(Kiv::U32 opId) {
    return opId == Op::equal || opId == Op::notEqual || opId == Op::isDefault ||
           (isOrdered && opId >= Op::greater && opId <= Op::lessOrEqual);
  }

  /// A scalar without an order of its own has that of its string.
  static bool less(T const& a, T const& b) {
    if constexpr (OrderedValue<T>) {
      return a < b;
    } else if constexpr (Scalar<T>) {
      return a.value() < b.value();
    } else {
      return false;
    }
  }

  bool compare(Request const& request) const {
    T const& own = this->val_;
    if (request.opId == Op::isDefault) {
      return !own;
    }
    T const other = Kiv::unwrapOperand<T>(request.index, "kivOpArg");
    switch (request.opId) {
      case Op::equal: return own == other;
      case Op::notEqual: return own != other;
      case Op::greater: return less(other, own);
      case Op::less: return less(own, other);
      case Op::greaterOrEqual: return !less(own, other);
      default: return !less(other, own);
    }
  }

  template <class F>
  Result operateOn(Field<T, F> field, Request const& request) {
    if (request.isPlainGet(field.isSettable)) {
      return request.answer(this->val_.*field.member);
    }
    this->val_.*field.member = Kiv::unwrapOperand<F>(request.value, field.name);
    return nullptr;
  }
};

}  // namespace Snmp
