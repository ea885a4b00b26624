/*
 * Checks that an enumeration converts between value, number, name and quoted text without loss,
 * and that it refuses input just outside its range. A shared helper runs the conversions, and a
 * macro hands it the type name and conversion functions, so a case is just a first number and the
 * names in numeric order.
 */
#include <sstream>
#include <string>
#include <vector>

#include "orvane/types/enumerations.h"
#include "tests/support/raises.h"

namespace Snmp {
namespace {

using Kiv::strepToValue;
using Kiv::String8;
using Kiv::U32;
using Support::raisesRange;

/// `names` are those of the numbers from `first` on, and the enumeration has no others.
template <class E>
void expectEnumeration(std::string const& typeName, E (*fromNumber)(U32),
                       E (*fromName)(String8 const&), int first,
                       std::vector<std::string> const& names) {
  SCOPED_TRACE(typeName);
  int number = first;
  for (std::string const& name : names) {
    E const value = fromName(name);
    EXPECT_EQ(value, number);
    EXPECT_EQ(fromNumber(static_cast<U32>(number++)), value);
    EXPECT_EQ(stringValue(value), name);
    EXPECT_EQ((std::ostringstream() << value).str(), name);
    EXPECT_EQ(valueToStrep(value), "'" + name + "'");
    EXPECT_EQ(strepToValue<E>(valueToStrep(value)), value);
  }
  // `number` now stands one past the last name, so for `RowStatus`, six names from 1, the
  // outsiders are 0 and 7. Such a value can still be written, as 'RowStatus(7)', but neither that
  // text nor the number converts back. Where `first` is 0, the lower outsider -1 reaches
  // `fromNumber` as 4294967295.
  for (int const outside : {first - 1, number}) {
    String8 const text = valueToStrep(static_cast<E>(outside));
    EXPECT_EQ(text, "'" + typeName + "(" + std::to_string(outside) + ")'");
    EXPECT_THAT([&] { strepToValue<E>(text); }, raisesRange(typeName));
    EXPECT_THAT([&] { fromNumber(static_cast<U32>(outside)); }, raisesRange(typeName));
  }
}

// The same name is passed twice; the parameter types of the helper select the overload for a
// number and the one for a string.
#define EXPECT_ENUMERATION(E, ...) expectEnumeration<E>(#E, E##Instance, E##Instance, __VA_ARGS__)

TEST(Enumeration, NamesAndNumbers) {
  EXPECT_ENUMERATION(AuthType, 0, {"authNone", "authMd5", "authSha"});
  EXPECT_ENUMERATION(PrivacyType, 0, {"privacyNone", "privacyDes", "privacyAes"});
  EXPECT_ENUMERATION(AuthLevel, 0, {"levelNoAuth", "levelAuth", "levelAuthAndPriv"});
  EXPECT_ENUMERATION(ProtocolVersion, 1, {"v1", "v2c", "v3"});
  EXPECT_ENUMERATION(ViewType, 1, {"included", "excluded"});
  EXPECT_ENUMERATION(NotificationType, 1, {"trap", "inform"});
  EXPECT_ENUMERATION(AccessType, 1, {"ro", "rw"});
  EXPECT_ENUMERATION(NotificationEnabled, 0, {"notifDefault", "notifEnabled", "notifDisabled"});
  EXPECT_ENUMERATION(
      RowStatus, 1,
      {"active", "notInService", "notReady", "createAndGo", "createAndWait", "destroy"});
}

TEST(Enumeration, OnlyTheExactNameIsAccepted) {
  // The length 8 takes in the NUL behind the seven characters, so a comparison that stopped at a
  // NUL would accept this name.
  for (String8 const& name : std::vector<String8>{"", "AuthMd5", "authMd5 ", "authMd", "1",
                                                  std::string_view("authMd5", 8)}) {
    EXPECT_THAT([&] { AuthTypeInstance(name); }, raisesRange("AuthType")) << name;
  }
  EXPECT_THAT([] { strepToValue<ViewType>("included"); },
              raisesRange("expected a quoted string at column 0"));
  // With its quotes the name fills columns 0 to 9, which puts the first surplus character at
  // column 10.
  EXPECT_THAT([] { strepToValue<ViewType>("'included'x"); },
              raisesRange("junk at column 10 deserializing 'included'x"));
}

}  // namespace
}  // namespace Snmp
