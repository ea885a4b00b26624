// SNMP's own scalars, for code that builds on the model. No attribute here uses them.

#pragma once

#include "orvane/types/value.h"

namespace Snmp {

/// An octet string.
class String {
 public:
  String() = default;
  explicit String(Kiv::String8 value) : value_(std::move(value)) {}

  Kiv::String8 value() const { return value_; }

  bool operator==(String const&) const = default;
  /// The shorter comes first, as in the index of an SNMP table: "zz" before "aaa".
  bool operator<(String const& other) const noexcept {
    return value_.size() != other.value_.size() ? value_.size() < other.value_.size()
                                                : value_ < other.value_;
  }

  static constexpr bool isScalar = true;
  static constexpr auto fields() { return std::tuple(scalarField(&String::value_)); }
  ORVANE_VALUE_HOOKS(String);

 private:
  Kiv::String8 value_;
};

/// An object identifier as text, such as "1.3.6.1". Its form is not checked.
class ObjectIdentifier {
 public:
  ObjectIdentifier() = default;
  explicit ObjectIdentifier(Kiv::String8 value) : value_(std::move(value)) {}

  Kiv::String8 value() const { return value_; }

  bool operator==(ObjectIdentifier const&) const = default;

  static constexpr bool isScalar = true;
  static constexpr auto fields() { return std::tuple(scalarField(&ObjectIdentifier::value_)); }
  ORVANE_VALUE_HOOKS(ObjectIdentifier);

 private:
  Kiv::String8 value_;
};

}  // namespace Snmp
