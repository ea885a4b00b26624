#pragma once

#include "orvane/framework/reflect/argument_list.h"

namespace Snmp {

/// One generic operation on one attribute, of a value or of an entity.
struct Request {
  using Op = Kiv::GenericIf::AttributeOp;

  char const* name;  ///< of the attribute, for errors
  Kiv::U32 opId;
  Kiv::GenericIf const* index;
  Kiv::GenericIf const* value;
  bool isConst;  ///< of the interface, and so of the result

  [[noreturn]] void refuse() const { Kiv::GenericIf::throwOpNotSupportedException(name, opId); }

  void requireNoIndex() const {
    if (index) {
      Kiv::GenericIf::throwBadIndexAttrException(name);
    }
  }

  /// The rule of an attribute that holds one value: true for a get, false for a set that it takes,
  /// and an exception for anything else.
  bool isPlainGet(bool isSettable) const {
    requireNoIndex();
    if (opId != Op::get && !(isSettable && opId == Op::set)) {
      refuse();
    }
    return opId == Op::get;
  }

  /// The rule of an attribute that is read by a call: its arguments, which are in the index.
  Kiv::ArgumentReader callArguments() const {
    if (opId != Op::get) {
      refuse();
    }
    return Kiv::ArgumentReader(index);
  }

  template <class T>
  Kiv::Ptr<Kiv::GenericIf> answer(T const& result) const {
    return Kiv::wrap(result, isConst);
  }
};

}  // namespace Snmp
