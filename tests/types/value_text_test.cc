/*
 * Checks the text form of the value types in both directions: the exact text written, the freedom
 * allowed in what is read, and the message for each kind of refusal. Small helpers wrap a list of
 * fields in the opening and closing of a type, so that a test spells out just the part it is
 * about. The last tests cut and damage the text of every awkward sample to show that the parser
 * stays within its bounds and fails only with a range error.
 */
#include <sstream>
#include <string>

#include "tests/support/raises.h"
#include "tests/types/samples.h"

namespace Snmp {
namespace {

using Kiv::strepToValue;
using Kiv::String8;
using Support::raisesRange;

/// The text of a `T` up to its first field.
template <class T>
std::string opening() {
  // The column numbers in the messages below count from the start of this text. For `GroupSpec` it
  // is 29 characters long, so the first field begins at column 29.
  return std::string("Value('Snmp::") + T::typeName + "', ** {";
}

template <class T>
T parseFields(std::string const& fields) {
  return strepToValue<T>(opening<T>() + fields + "})");
}

template <class T>
void expectRefused(std::string const& text, std::string const& message) {
  EXPECT_THAT([&] { strepToValue<T>(text); }, raisesRange(message)) << text;
}

template <class T>
void expectFieldsRefused(std::string const& fields, std::string const& message) {
  expectRefused<T>(opening<T>() + fields + "})", message);
}

TEST(ValueText, IsExact) {
  // The text form and the stream output must agree for a record; for a scalar they differ, as a
  // later test shows.
  auto const expectText = [](auto const& value, std::string const& text) {
    EXPECT_EQ(valueToStrep(value), text);
    EXPECT_EQ((std::ostringstream() << value).str(), text);
  };
  expectText(ViewSubtree("1.3", excluded),
             "Value('Snmp::ViewSubtree', ** {'root': '1.3', 'viewType': 'excluded'})");
  expectText(GroupSpec("g", v2c),
             "Value('Snmp::GroupSpec', ** {'name': 'g', 'protocolVersion': 'v2c'})");
  // A version without a name is still written, with its number, although the enumeration does not
  // accept that text when it is read back.
  expectText(UserSpec("u", ProtocolVersion{9}),
             "Value('Snmp::UserSpec', ** {'name': 'u', 'protocolVersion': 'ProtocolVersion(9)'})");
  expectText(RemoteUserSpec("h", 65535, "u"),
             "Value('Snmp::RemoteUserSpec', ** {'hostname': 'h', 'port': 65535, 'userName': 'u'})");
  expectText(NotificationSinkSpec("h", "v", 162, "s"),
             "Value('Snmp::NotificationSinkSpec', ** "
             "{'hostname': 'h', 'vrf': 'v', 'port': 162, 'securityName': 's'})");
  expectText(remoteEngineId({"h", 0}, "e"),
             "Value('Snmp::RemoteEngineId', ** {'spec': "
             "Value('Snmp::RemoteEngineIdSpec', ** {'hostname': 'h', 'port': 0}), "
             "'engineId': 'e'})");
  expectText(extension("1.3", "", true),
             "Value('Snmp::Extension', ** {'oid': '1.3', 'handler': '', 'oneShot': True})");
  expectText(NotificationStatus(false, "r"),
             "Value('Snmp::NotificationStatus', ** {'enabled': False, 'reason': 'r'})");
}

TEST(ValueText, OfAScalarIsItsStringQuotedButStreamsBare) {
  EXPECT_EQ(valueToStrep(String("it's")), R"('it\'s')");
  EXPECT_EQ(valueToStrep(ObjectIdentifier("1.3")), "'1.3'");
  EXPECT_EQ((std::ostringstream() << String("it's") << ObjectIdentifier("1.3")).str(), "it's1.3");
  expectRefused<String>("abc", "expected a quoted string at column 0");
  // The quoted string ends at column 2, and a scalar allows nothing behind it.
  expectRefused<ObjectIdentifier>("'1'.3", "junk at column 3 deserializing '1'.3");
}

TEST(ValueText, AwkwardBytesRoundTrip) {
  forEachAwkwardValue(
      []<class T>(T const& value) { EXPECT_EQ(strepToValue<T>(valueToStrep(value)), value); });
}

TEST(ValueText, FieldsMayBeSpacedReorderedAndRepeated) {
  RemoteUserSpec const expected("h", 2, "u");
  // `port` is given twice and the later value, 2, wins.
  EXPECT_EQ(parseFields<RemoteUserSpec>("'userName':'u','port':1,'hostname':'h','port':2"),
            expected);
  EXPECT_EQ(strepToValue<RemoteUserSpec>(" Value ( 'Snmp::RemoteUserSpec' , ** {\n"
                                         "\t'hostname' : 'h' , 'port' : 2 , 'userName' : 'u' } ) "),
            expected);
}

TEST(ValueText, AFieldLeftOutTakesItsDefault) {
  forEachAwkwardValue([]<class T>(T const&) {
    // A scalar is a bare quoted string and has no fields to leave out.
    if constexpr (!Scalar<T>) {
      EXPECT_EQ(parseFields<T>(""), T());
    }
  });
  // The default of an enumeration field is its first named value, here number 1, and not zero.
  EXPECT_EQ(parseFields<ViewSubtree>("'root': '1'"), ViewSubtree("1", included));
  EXPECT_EQ(parseFields<GroupSpec>("'name': 'g'"), GroupSpec("g", v1));
  EXPECT_EQ(parseFields<Extension>("'oneShot': True"), extension("", "", true));
}

TEST(ValueText, APortOutsideItsRangeIsRefusedByName) {
  // 65537 and 4294967297 are one more than 2^16 and 2^32, so a parser that narrowed the number
  // before checking it would take both for port 1. The message has to show the number as it was
  // written.
  for (std::string const port : {"-1", "65536", "65537", "4294967297"}) {
    std::string const field = "'port': " + port;
    std::string const message = "port: " + port + " is outside the range 0 to 65535";
    expectFieldsRefused<RemoteUserSpec>(field, message);
    expectFieldsRefused<NotificationSinkSpec>(field, message);
    // `field` is closed here for the inner value and by the helper for the outer one. The message
    // gains a prefix for each level, as in "spec: port: -1 is outside the range 0 to 65535".
    expectFieldsRefused<RemoteEngineId>("'spec': " + opening<RemoteEngineIdSpec>() + field + "})",
                                        "spec: " + message);
  }
  // This is 2^64 + 1, too large to be read as a number at all, so the message gives a column
  // instead of the range. The opening is 34 characters and `'port': ` 8, which makes 42.
  expectFieldsRefused<RemoteUserSpec>("'port': 18446744073709551617",
                                      "port: the number at column 42 is out of range");
}

TEST(ValueText, AnErrorNamesTheTypeTheFieldOrTheColumn) {
  forEachAwkwardValue([]<class T>(T const&) {
    if constexpr (!Scalar<T>) {
      std::string const name = T::typeName;
      expectRefused<T>(opening<T>() + " ", "premature end of value type " + name);
      // The keys have a `hash()` method, but that does not make it a field of the text.
      expectFieldsRefused<T>("'hash': 1", name + " has no such attribute: hash");
    }
  });
  // This text is 40 characters long, so whatever is appended starts at column 40. Spaces are
  // skipped before a column is reported, which is why the missing comma is at 41 and not at 40.
  std::string const begun = "Value('Snmp::GroupSpec', ** {'name': 'g'";
  expectRefused<GroupSpec>(begun, "premature end of value type GroupSpec");
  expectRefused<GroupSpec>(begun + " 'name': 'g'})", R"(expected "," at column 41)");
  expectRefused<GroupSpec>(begun + ", })", "expected a quoted string at column 42");
  expectRefused<GroupSpec>(begun + "}", R"x(expected ")" at column 41)x");
  expectRefused<GroupSpec>(begun + "}) x", "junk at column 43 deserializing " + begun + "}) x");
  // The type name in the text has to be that of the type asked for, and it is compared before any
  // field is read.
  expectRefused<UserSpec>(begun + "})", R"(expected "'Snmp::UserSpec'" at column 6)");

  // An error inside a field carries the name of the field in front, while its column still counts
  // from the start of the whole text: 29 for the opening and 8 for `'name': `.
  expectFieldsRefused<GroupSpec>("'name': 7", "name: expected a quoted string at column 37");
  expectFieldsRefused<GroupSpec>("'protocolVersion': 'v4'", "protocolVersion: ProtocolVersion");
  expectFieldsRefused<Extension>("'oneShot': 1", "oneShot: expected True or False at column 40");
  expectFieldsRefused<NotificationSinkSpec>("'vrf': '" + std::string(101, 'v') + "'",
                                            "vrf: VrfName::bytes > 100 not allowed");
}

TEST(ValueText, ATextCutShortIsRefusedEvenIfMoreLiesBehindTheEnd) {
  forEachAwkwardValue([]<class T>(T const& value) {
    String8 const text = valueToStrep(value);
    // `end` moves through the text one position at a time, but the whole text stays in memory
    // behind it. A parser that looked for the end of the string instead of `end` would find the
    // rest and succeed.
    for (Kiv::TextPosition end(text); !end.eot(); end += 1) {
      Kiv::TextPosition pos(text);
      EXPECT_THROW(static_cast<void>(T(pos, end)), Kiv::RangeException) << text << end.position();
      // Even after a failure the parser may not have moved beyond `end`.
      EXPECT_LE(pos.position(), end.position());
    }
  });
}

TEST(ValueText, ADamagedTextGivesARangeErrorOrAValueThatRoundTrips) {
  forEachAwkwardValue([]<class T>(T const& value) {
    std::string const text(valueToStrep(value));
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (char const damage : {'\0', '\'', '\\', '}', '9', '\xff'}) {
        // Declared outside the `try`, so that after a refusal it still holds the default value,
        // and the round trip below checks that instead.
        T parsed;
        try {
          // Damage can leave a valid text with another value: a 9 for the first digit turns port
          // 162 into 962, which is accepted, but 65535 into 95535, which is refused. Hence the
          // result is compared with its own round trip and not with `value`.
          parsed = strepToValue<T>(std::string(text).replace(at, 1, 1, damage));
        } catch (Kiv::RangeException const& error) {
          EXPECT_FALSE(error.message().empty());
        }
        EXPECT_EQ(strepToValue<T>(valueToStrep(parsed)), parsed);
      }
    }
  });
}

}  // namespace
}  // namespace Snmp
