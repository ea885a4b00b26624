/*
 * Writes strings, bools and doubles as text and reads such values back. A reader takes its window
 * from textBetween, matches it with skipString or std::from_chars, and advances the caller's
 * position behind what it used, so readers can be chained on one position. Failures leave as
 * RangeException; throwExpected builds those that name a missing item and its column. A failed
 * read may already have moved the position past white space or part of a string.
 */
#include "orvane/framework/core/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace Kiv {
namespace {

// The column is the position itself, so it counts bytes from 0.
[[noreturn]] void throwExpected(char const* what, TextPosition const& pos) {
  throwRangeException(format("expected %s at column %d", what, pos.position()));
}

// Text that is all white space makes the search return npos, which std::min turns into the full
// size.
std::size_t leadingSpace(std::string_view text) {
  return std::min(text.find_first_not_of(" \t\n\r\f\v"), text.size());
}

template <class Number>
Number readNumber(TextPosition& pos, TextPosition const& end, char const* what) {
  // A lone blank also matches no white space at all, so this never raises. It is needed because
  // std::from_chars does not skip leading space.
  needString(pos, end, " ");
  std::string_view const text = textBetween(pos, end);
  Number number{};
  auto const [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc::result_out_of_range) {
    throwRangeException(format("the number at column %d is out of range", pos.position()));
  }
  if (error != std::errc()) {
    throwExpected(what, pos);
  }
  pos += static_cast<std::size_t>(stop - text.data());
  return number;
}

/// Reads what follows a backslash.
char readEscape(TextPosition& pos, TextPosition const& end) {
  constexpr std::string_view letters = "\\'\"nrt";
  constexpr std::string_view meanings = "\\'\"\n\r\t";
  std::string_view const text = textBetween(pos, end);
  if (auto const at = text.empty() ? text.npos : letters.find(text[0]); at != text.npos) {
    pos += 1;
    return meanings[at];
  }
  U8 byte = 0;
  // Both digits must be consumed: x41 gives the byte 0x41, while x4g stops after one digit and is
  // refused.
  if (text.size() < 3 || text[0] != 'x' ||
      std::from_chars(&text[1], &text[1] + 2, byte, 16).ptr != &text[1] + 2) {
    throwExpected("an escape sequence", pos);
  }
  pos += 3;
  return static_cast<char>(byte);
}

}  // namespace

String8 valueToStrep(String8 const& value) {
  constexpr std::string_view hexDigits = "0123456789abcdef";
  std::string text = "'";
  for (char const c : value.view()) {
    // As a plain char, a byte from 0x80 up could be negative and spoil the comparisons and digit
    // indexes. Byte 0xe9 gives 14 and 9, hence \xe9.
    auto const byte = static_cast<U8>(c);
    if (c == '\'' || c == '\\') {
      text += {'\\', c};
    } else if (byte < ' ' || byte > '~') {
      text += {'\\', 'x', hexDigits[byte / 16], hexDigits[byte % 16]};
    } else {
      text += c;
    }
  }
  return text += '\'';
}

String8 valueToStrep(bool value) { return value ? "True" : "False"; }

String8 valueToStrep(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer suffices.
  // std::to_chars writes no zero byte, hence the explicit length below.
  std::array<char, 32> text{};
  char const* const stop = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string_view(text.data(), static_cast<std::size_t>(stop - text.data()));
}

std::string_view textBetween(TextPosition const& pos, TextPosition const& end) {
  // An end before the position would make the difference below negative, and as a U32 a huge
  // length.
  if (pos.position() < 0 || end.position() < pos.position()) {
    return {};
  }
  return pos.rest().substr(0, static_cast<U32>(end.position() - pos.position()));
}

// The position moves only after the whole token has matched, so a caller can try one token after
// another from the same place.
bool skipString(TextPosition& pos, TextPosition const& end, char const* token) {
  std::string_view const text = textBetween(pos, end);
  std::size_t used = 0;
  for (char const wanted : std::string_view(token)) {
    if (wanted == ' ') {
      used += leadingSpace(text.substr(used));
    } else if (used == text.size() || text[used++] != wanted) {
      return false;
    }
  }
  pos += used;
  return true;
}

void needString(TextPosition& pos, TextPosition const& end, char const* token) {
  if (!skipString(pos, end, token)) {
    std::string shown = token;
    // Blanks stand for optional white space, so the message leaves them out.
    std::erase(shown, ' ');
    throwExpected(format("\"%s\"", shown.c_str()).charPtr(), pos);
  }
}

String8 sequenceToValue(TextPosition& pos, TextPosition const& end, String8*) {
  if (!skipString(pos, end, " '")) {
    throwExpected("a quoted string", pos);
  }
  std::string bytes;
  while (true) {
    std::string_view const text = textBetween(pos, end);
    std::size_t const special = text.find_first_of("'\\");
    if (special == text.npos) {
      throwExpected("a closing quote", end);
    }
    bytes += text.substr(0, special);
    // Steps over the quote or backslash too, so readEscape starts at the character behind the
    // backslash. An escaped quote is consumed there and cannot end the string.
    pos += special + 1;
    if (text[special] == '\'') {
      return bytes;
    }
    bytes += readEscape(pos, end);
  }
}

bool sequenceToValue(TextPosition& pos, TextPosition const& end, bool*) {
  if (skipString(pos, end, " True") || skipString(pos, end, " true")) {
    return true;
  }
  if (skipString(pos, end, " False") || skipString(pos, end, " false")) {
    return false;
  }
  throwExpected("True or False", pos);
}

double sequenceToValue(TextPosition& pos, TextPosition const& end, double*) {
  return readNumber<double>(pos, end, "a number");
}

long long sequenceToValue(TextPosition& pos, TextPosition const& end, long long*) {
  return readNumber<long long>(pos, end, "an integer");
}

// std::from_chars takes no minus sign for an unsigned type, so -1 is refused, not wrapped around.
U64 sequenceToValue(TextPosition& pos, TextPosition const& end, U64*) {
  return readNumber<U64>(pos, end, "an unsigned integer");
}

// Nested attributes each add their name in front, giving "outer: inner: message". The ids of the
// first error are kept.
void rethrowFromDeserializeAttr(RangeException const& error, String8 const& name) {
  throw RangeException(name.empty() ? error.message() : name + ": " + error.message(), error.ids());
}

// Trailing white space counts as junk as well: after reading 5 from "5 " the position is 1 of 2,
// and this raises.
void needEndOfText(TextPosition const& pos) {
  if (!pos.eot()) {
    throwRangeException(format("junk at column %lld deserializing %s",
                               static_cast<long long>(pos.position()), pos.string().charPtr()));
  }
}

}  // namespace Kiv
