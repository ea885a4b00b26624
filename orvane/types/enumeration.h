// What every enumeration can do, written once over its list of enumerators.

#pragma once

#include <array>
#include <iosfwd>
#include <span>

#include "orvane/framework/core/text.h"

namespace Snmp {

struct Enumerator {
  std::string_view name;
  Kiv::S32 value;
};

/// An enumeration's short name and its enumerators, in declaration order.
struct EnumeratorList {
  char const* typeName;
  std::span<Enumerator const> enumerators;

  bool contains(Kiv::S32 value) const;
  /// The enumerator's name; for any other number, the like of "ViewType(7)".
  Kiv::String8 nameOf(Kiv::S32 value) const;
  // Both raise `Kiv::RangeException`, with the short name, for what is not in the list.
  Kiv::S32 checked(Kiv::S32 value) const;
  Kiv::S32 valueOf(std::string_view name) const;
};

/// Pairs the names in "a, b, c" with the values in {a, b, c}.
template <class E, std::size_t count>
consteval std::array<Enumerator, count> zipEnumerators(std::string_view names,
                                                       E const (&values)[count]) {
  std::array<Enumerator, count> result{};
  for (std::size_t i = 0; i < count; ++i) {
    names.remove_prefix(names.find_first_not_of(", "));
    result[i] = {names.substr(0, names.find(',')), values[i]};
    names.remove_prefix(result[i].name.size());
  }
  return result;
}

template <class E>
struct EnumerationOf;

template <class E>
concept Enumeration = requires {
  EnumerationOf<E>::list;
};

template <Enumeration E>
class EnumerationInterface;

/// The enumerator's name; for a number outside the list, the like of "ViewType(7)".
template <Enumeration E>
Kiv::String8 stringValue(E value) {
  return EnumerationOf<E>::list.nameOf(value);
}

/// `value`, if it is in the list. Raises `Kiv::RangeException` if not.
template <Enumeration E>
E checkedEnumerator(E value) {
  return static_cast<E>(EnumerationOf<E>::list.checked(value));
}

/// The text form: the name in single quotes.
template <Enumeration E>
Kiv::String8 valueToStrep(E const& value) {
  return "'" + stringValue(value) + "'";
}

template <Enumeration E>
E sequenceToValue(Kiv::TextPosition& pos, Kiv::TextPosition const& end, E*) {
  Kiv::String8 const name = Kiv::sequenceToValue(pos, end, static_cast<Kiv::String8*>(nullptr));
  return static_cast<E>(EnumerationOf<E>::list.valueOf(name));
}

/// The name without quotes.
template <Enumeration E>
std::ostream& operator<<(std::ostream& stream, E const& value) {
  return stream << stringValue(value);
}

}  // namespace Snmp

/// Lists the enumerators of `E`, and stamps the names that depend on its own.
#define ORVANE_ENUMERATION(E, ...)                                                            \
  template <>                                                                                 \
  struct EnumerationOf<E> {                                                                   \
    static constexpr auto enumerators = zipEnumerators(#__VA_ARGS__, {__VA_ARGS__});          \
    static constexpr EnumeratorList list{#E, enumerators};                                    \
  };                                                                                          \
  inline E E##Instance(Kiv::U32 number) { return checkedEnumerator(static_cast<E>(number)); } \
  inline E E##Instance(Kiv::String8 const& name) {                                            \
    return static_cast<E>(EnumerationOf<E>::list.valueOf(name));                              \
  }                                                                                           \
  Kiv::KivType* _fwkType_##E();                                                               \
  inline Kiv::KivType* fwkTypeOf(E) { return _fwkType_##E(); }                                \
  using E##_GenericIf_ = EnumerationInterface<E>
