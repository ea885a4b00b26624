/*
 * Checks the conversion of values to text and back. The two helper templates state the common
 * expectations, that a value and its text give each other or that a text is refused with a given
 * message. The later tests call the readers with positions of their own, to see where they stop
 * and what they leave.
 */
#include "orvane/framework/core/text.h"

#include <cmath>
#include <string>

#include "tests/support/raises.h"

namespace Kiv {
namespace {

using namespace std::string_view_literals;
using Support::raisesRange;

template <class T>
void expectText(T const& value, char const* text) {
  EXPECT_EQ(valueToStrep(value), text);
  EXPECT_EQ(strepToValue<T>(text), value);
}

template <class T>
void expectRefused(char const* text, char const* message) {
  EXPECT_THAT([&] { strepToValue<T>(text); }, raisesRange(message)) << text;
}

TEST(Text, OfBuiltInValues) {
  expectText<String8>("", "''");
  expectText<String8>(R"(it's a "b\c")", R"('it\'s a "b\\c"')");
  // The `sv` suffix keeps the zero byte in front, at which a plain literal would end.
  expectText<String8>("\0\n\x7f\xe9"sv, R"('\x00\x0a\x7f\xe9')");
  expectText<Name>("view", "'view'");
  expectText(true, "True");
  expectText(false, "False");
  expectText<U16>(65535, "65535");
  expectText<S32>(-2147483647 - 1, "-2147483648");
  expectText<U32>(4294967295, "4294967295");
  expectText<U64>(18446744073709551615U, "18446744073709551615");
  expectText(0.1, "0.1");
  expectText(5e-324, "5e-324");
  expectText(-1.7976931348623157e308, "-1.7976931348623157e+308");
  expectText(HUGE_VAL, "inf");
  // NaN is unequal to itself, so `expectText` would fail even on a correct round trip.
  EXPECT_TRUE(std::isnan(strepToValue<double>(valueToStrep(std::nan("")))));
}

TEST(Text, AnyTwoBytesRoundTripAsPrintableAscii) {
  std::string bytes;
  for (int pair = 0; pair < 0x10000; ++pair) {
    // Pair 0x4142 appends `A` and `B`. All pairs share one string, so an escape that swallowed
    // part of its successor would show.
    bytes += {static_cast<char>(pair >> 8), static_cast<char>(pair)};
  }
  String8 const text = valueToStrep(String8(bytes));
  EXPECT_TRUE(std::ranges::all_of(text.view(), [](char c) { return c >= ' ' && c <= '~'; }));
  EXPECT_TRUE(strepToValue<String8>(text) == bytes);
}

TEST(Text, ReadersTakeMoreThanWritersWrite) {
  EXPECT_EQ(strepToValue<String8>(R"(  '\n\r\t\"\xE9')"), "\n\r\t\"\xe9");
  EXPECT_EQ(strepToValue<String8>("'\0\xe9'"sv), "\0\xe9"sv);
  EXPECT_TRUE(strepToValue<bool>("\ttrue"));
  // A leading zero does not mean octal, which would give 114.
  EXPECT_EQ(strepToValue<U16>("\n0162"), 162);
}

TEST(Text, AnErrorSaysWhatIsWrongAndWhere) {
  expectRefused<String8>("", "expected a quoted string at column 0");
  expectRefused<String8>("'abc", "expected a closing quote at column 4");
  // The escaped quote at column 5 closes nothing, so the error is at the end of the text.
  expectRefused<String8>(R"('abc\')", "expected a closing quote at column 6");
  for (char const* const text : {R"('\)", R"('\q')", R"('\x4)", R"('\x4')", R"('\x-1')"}) {
    expectRefused<String8>(text, "expected an escape sequence at column 2");
  }
  expectRefused<String8>("'a' ", "junk at column 3 deserializing 'a' ");
  expectRefused<String8>("'a'%s%n", "junk at column 3 deserializing 'a'%s%n");
  expectRefused<bool>("1", "expected True or False at column 0");
  expectRefused<S32>(" x", "expected an integer at column 1");
  expectRefused<S32>("1.5", "junk at column 1 deserializing 1.5");
  // For U32 the number is read and then refused by its range; for U64 the minus sign itself is
  // refused.
  expectRefused<U32>("-1", "-1 is outside the range 0 to 4294967295");
  expectRefused<U64>("-1", "expected an unsigned integer at column 0");
  expectRefused<U64>("18446744073709551616", "the number at column 0 is out of range");
  expectRefused<double>("1e999", "the number at column 0 is out of range");
}

TEST(Text, NoReaderPassesTheEndPosition) {
  auto const readFirst = []<class T>(String8 const& text, S32 bytes, T* tag) {
    TextPosition pos = text.beginConst();
    // The end lies inside the text, so characters beyond it are there to be read by mistake. The
    // null `tag` only selects the type.
    return sequenceToValue(pos, TextPosition(text, bytes), tag);
  };
  EXPECT_EQ(readFirst("12345", 3, static_cast<S32*>(nullptr)), 123);
  EXPECT_THROW(readFirst("True", 3, static_cast<bool*>(nullptr)), RangeException);
  for (S32 bytes = 0; bytes < 6; ++bytes) {
    EXPECT_THROW(readFirst(R"('\x41')", bytes, static_cast<String8*>(nullptr)), RangeException);
  }
}

TEST(Text, ABlankInATokenStandsForAnyWhiteSpace) {
  String8 const text = ":\t\n : x";
  TextPosition pos = text.beginConst();
  // A blank also matches nothing: this takes the first colon alone and leaves `pos` at the tab in
  // column 1.
  needString(pos, text.endConst(), " :");
  EXPECT_THAT([&] { needString(pos, text.endConst(), ": "); },
              raisesRange(R"(expected ":" at column 1)"));
  needString(pos, text.endConst(), " : ");
  EXPECT_EQ(pos.rest(), "x");
}

}  // namespace
}  // namespace Kiv
