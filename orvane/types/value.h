// What every value type can do, written once over its list of fields.
//
// The text form of a value is
//
//     Value('Snmp::GroupSpec', ** {'name': 'admins', 'protocolVersion': 'v3'})
//
// The parser takes the fields in any order, the last of any that is repeated, and the default for
// any that is left out. A scalar's text is just its string. On the attribute log a value is its
// fields, in order, with nothing around them.

#pragma once

#include <iosfwd>
#include <tuple>

#include "orvane/framework/core/text.h"
#include "orvane/framework/log/out.h"

namespace Snmp {

/// One stored field, of type `T`, of the value type `Owner`.
template <class Owner, class T>
struct Field {
  using Type = T;

  char const* name;
  T Owner::*member;
  bool isConstructorArgument;
  bool isSettable;
};

template <class Owner, class T>
constexpr Field<Owner, T> constructorField(char const* name, T Owner::*member) {
  return {name, member, true, false};
}

template <class Owner, class T>
constexpr Field<Owner, T> settableField(char const* name, T Owner::*member) {
  return {name, member, false, true};
}

/// The one field of a scalar.
template <class Owner>
constexpr Field<Owner, Kiv::String8> scalarField(Kiv::String8 Owner::*member) {
  return {"value", member, true, true};
}

template <class T>
concept Value = requires {
  T::fields();
};

/// A value that can be the key of a collection: ordered and hashed.
template <class T>
concept KeyValue = Value<T> && requires(T const& value) {
  value.hash();
};

/// A value that is one string and nothing more.
template <class T>
concept Scalar = Value<T> && requires {
  requires T::isScalar;
};

/// Fields are numbered in order from here. A scalar takes over the built-in string's attribute.
template <Value T>
inline constexpr Kiv::AttributeId firstFieldId = Scalar<T> ? 4 : 2;

/// A key's `hash` attribute comes behind its fields.
template <KeyValue T>
inline constexpr Kiv::AttributeId hashId =
    firstFieldId<T> + std::tuple_size_v<decltype(T::fields())>;

/// Calls `visit` with each field in order until it answers true; gives whether it did.
template <Value T, class Visit>
bool findField(Visit&& visit) {
  return std::apply([&](auto... field) { return (visit(field) || ...); }, T::fields());
}

template <Value T, class Visit>
void forEachField(Visit&& visit) {
  std::apply([&](auto... field) { (visit(field), ...); }, T::fields());
}

/// The hash of a key from its one number and its strings.
template <class... Strings>
Kiv::U32 keyHash(Kiv::U32 seed, Strings const&... strings) noexcept {
  ((seed ^= strings.hash() + 0x9e3779b9 + (seed << 6) + (seed >> 2)), ...);
  return seed;
}

/// Whether it is the default value.
template <Value T>
bool operator!(T const& value) {
  return value == T{};
}

/// The first field that differs decides.
template <KeyValue T>
bool operator<(T const& a, T const& b) noexcept {
  bool less = false;
  findField<T>([&](auto field) {
    less = a.*field.member < b.*field.member;
    return !(a.*field.member == b.*field.member);
  });
  return less;
}

template <class T>
concept OrderedValue = Value<T> && requires(T const& value) {
  value < value;
};

template <OrderedValue T>
bool operator>(T const& a, T const& b) noexcept {
  return b < a;
}

template <OrderedValue T>
bool operator<=(T const& a, T const& b) noexcept {
  return !(b < a);
}

template <OrderedValue T>
bool operator>=(T const& a, T const& b) noexcept {
  return !(a < b);
}

template <Value T>
Kiv::String8 valueToStrep(T const& value) {
  using Kiv::valueToStrep;
  if constexpr (Scalar<T>) {
    return valueToStrep(value.value());
  } else {
    Kiv::String8 text = Kiv::format("Value('Snmp::%s', ** {", T::typeName);
    char const* separator = "";
    forEachField<T>([&](auto field) {
      text += Kiv::format("%s'%s': ", std::exchange(separator, ", "), field.name);
      text += valueToStrep(value.*field.member);
    });
    return text + "})";
  }
}

/// The text form; for a scalar, its bytes as they are.
template <Value T>
std::ostream& operator<<(std::ostream& stream, T const& value) {
  if constexpr (Scalar<T>) {
    return stream << value.value();
  } else {
    return stream << valueToStrep(value);
  }
}

template <Value T>
Kiv::Ptr<Kiv::NboAttrLog::Out> const& operator<<(Kiv::Ptr<Kiv::NboAttrLog::Out> const& out,
                                                 T const& value) {
  forEachField<T>([&](auto field) { out << value.*field.member; });
  return out;
}

/// Reads the text of the value type `typeName`, field by field.
class FieldParser {
 public:
  FieldParser(Kiv::TextPosition& pos, Kiv::TextPosition const& end, char const* typeName);

  /// Moves on to the next field's value. False once it has read the end of the text form.
  bool nextField();
  Kiv::String8 const& fieldName() const noexcept { return fieldName_; }
  [[noreturn]] void throwNoSuchField() const;

 private:
  Kiv::TextPosition& pos_;
  Kiv::TextPosition const& end_;
  char const* typeName_;
  bool isFirst_ = true;
  Kiv::String8 fieldName_;
};

template <Value T>
T parseValue(Kiv::TextPosition& pos, Kiv::TextPosition const& end) {
  T value;
  auto const read = [&]<class F>(Field<T, F> field, Kiv::String8 const& name) {
    value.*field.member = Kiv::deserializeAttr(pos, end, static_cast<F*>(nullptr), name);
    return true;
  };
  if constexpr (Scalar<T>) {
    read(std::get<0>(T::fields()), {});
  } else {
    for (FieldParser parser(pos, end, T::typeName); parser.nextField();) {
      Kiv::String8 const& name = parser.fieldName();
      if (!findField<T>([&](auto field) { return name == field.name && read(field, name); })) {
        parser.throwNoSuchField();
      }
    }
  }
  return value;
}

template <Value T>
T readValue(Kiv::NboAttrLog::In& in) {
  T value;
  forEachField<T>(
      [&]<class F>(Field<T, F> field) { value.*field.member = Kiv::NboAttrLog::next<F>(in); });
  return value;
}

template <class T>
class ValueInterface;

}  // namespace Snmp

/// The members by which the framework reaches the value type `T`: its constructors from text and
/// from the attribute log, which raise `Kiv::RangeException`, and its type object.
#define ORVANE_VALUE_HOOKS(T)                                                             \
  T(Kiv::TextPosition& pos, Kiv::TextPosition const& end) : T(parseValue<T>(pos, end)) {} \
  T(Kiv::NboAttrLog::In* in, Kiv::StreamBogon) : T(readValue<T>(*in)) {}                  \
  static Kiv::KivType* _fwkType();                                                        \
  Kiv::KivType* fwkType() const { return _fwkType(); }                                    \
  static constexpr char const* typeName = #T;                                             \
  using GenericIf_ = ValueInterface<T>
