// The text form of the built-in types, and the pieces from which other types build theirs.
//
//     string   'bytes', with \' \\ and \xHH for a quote, a backslash and any byte that is not
//              printable ASCII; \n \r \t and \" are read too
//     bool     True or False; true and false are read too
//     integer  decimal
//     double   the shortest decimal that reads back as the same number, inf or nan
//
// Every reader skips white space before its value, stops right behind it, never passes `end`, and
// raises `RangeException` for anything else. Its last argument only selects the type.

#pragma once

#include <concepts>
#include <limits>

#include "orvane/framework/core/exception.h"
#include "orvane/framework/core/string.h"

namespace Kiv {

using TextPosition = String8::IteratorConst;

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;

String8 valueToStrep(String8 const& value);
String8 valueToStrep(bool value);
String8 valueToStrep(double value);
inline String8 valueToStrep(char const* value) { return valueToStrep(String8(value)); }

template <Integer T>
String8 valueToStrep(T value) {
  if constexpr (std::signed_integral<T>) {
    return format("%lld", static_cast<long long>(value));
  } else {
    return format("%llu", static_cast<U64>(value));
  }
}

/// The bytes from `pos` to `end`.
std::string_view textBetween(TextPosition const& pos, TextPosition const& end);

/// Requires `token` at `pos`. A blank in the token stands for any amount of white space.
void needString(TextPosition& pos, TextPosition const& end, char const* token);

/// Steps over `token` if it stands at `pos`.
bool skipString(TextPosition& pos, TextPosition const& end, char const* token);

String8 sequenceToValue(TextPosition& pos, TextPosition const& end, String8*);
inline Name sequenceToValue(TextPosition& pos, TextPosition const& end, Name*) {
  return sequenceToValue(pos, end, static_cast<String8*>(nullptr));
}
bool sequenceToValue(TextPosition& pos, TextPosition const& end, bool*);
double sequenceToValue(TextPosition& pos, TextPosition const& end, double*);
long long sequenceToValue(TextPosition& pos, TextPosition const& end, long long*);
U64 sequenceToValue(TextPosition& pos, TextPosition const& end, U64*);

template <class T>
concept NarrowInteger = Integer<T> && sizeof(T) < sizeof(long long);

/// A number that does not fit is refused, never cut down to another one.
template <NarrowInteger T>
T sequenceToValue(TextPosition& pos, TextPosition const& end, T*) {
  constexpr long long least = std::numeric_limits<T>::min();
  constexpr long long most = std::numeric_limits<T>::max();
  long long const number = sequenceToValue(pos, end, static_cast<long long*>(nullptr));
  if (number < least || number > most) {
    throwRangeException(format("%lld is outside the range %lld to %lld", number, least, most));
  }
  return static_cast<T>(number);
}

/// A class that has a text constructor.
template <std::constructible_from<TextPosition&, TextPosition const&> T>
T sequenceToValue(TextPosition& pos, TextPosition const& end, T*) {
  return T(pos, end);
}

/// Raises `error` again, its message led by the attribute whose value was being read.
[[noreturn]] void rethrowFromDeserializeAttr(RangeException const& error, String8 const& name);

/// Reads the value of the attribute `name`, and names that attribute in any error.
template <class T>
T deserializeAttr(TextPosition& pos, TextPosition const& end, T* tag, String8 const& name) {
  try {
    return sequenceToValue(pos, end, tag);
  } catch (RangeException const& error) {
    rethrowFromDeserializeAttr(error, name);
  }
}

/// Raises `RangeException` unless `pos` has reached the end of its text.
void needEndOfText(TextPosition const& pos);

/// Reads a text that holds one value and nothing else.
template <class T>
T strepToValue(String8 const& text, T* tag = nullptr) {
  TextPosition pos = text.beginConst();
  T value = sequenceToValue(pos, text.endConst(), tag);
  needEndOfText(pos);
  return value;
}

}  // namespace Kiv
