/*
 * Checks how a configuration decides whether a notification is enabled and which reason it gives.
 * A table pairs five settings with the expected answer, and one test writes each row into the same
 * configuration and asks again. A second test asks for a notification, and then for a type, that
 * does not exist.
 */
#include <gtest/gtest.h>

#include "orvane/model/config.h"

namespace Snmp {
namespace {

struct Rule {
  NotificationEnabled own;
  NotificationEnabled ofType;
  bool ownDefault;
  bool typeDefault;
  NotificationEnabled global;
  bool enabled;
  char const* reason;
};

constexpr auto on = notifEnabled;
constexpr auto off = notifDisabled;
constexpr auto unset = notifDefault;
// The rows with this value expect the same answers as the matching rows with `unset`, in all three
// places where it is used.
constexpr NotificationEnabled unknown{9};

// Wherever a rule decides, the settings behind it say the opposite.
// clang-format off
constexpr Rule rules[] = {
    // own    type     defaults      global
    {on,      off,     false, false, off,     true,  "Yes"},
    {off,     on,      true,  true,  on,      false, "No"},
    {unset,   on,      false, false, off,     true,  "Yes (link enabled)"},
    {unset,   off,     true,  true,  on,      false, "No (link disabled)"},
    {unset,   unset,   false, true,  unset,   false, "No (linkUp default disabled)"},
    {unset,   unset,   false, false, off,     false, "No (linkUp default disabled)"},
    {unset,   unset,   true,  false, unset,   false, "No (link default disabled)"},
    {unset,   unset,   true,  false, off,     false, "No (link default disabled)"},
    {unset,   unset,   true,  true,  off,     false, "No (Global default)"},
    {unset,   unset,   true,  true,  unset,   true,  "Yes (Global default)"},
    {unset,   unset,   false, false, on,      true,  "Yes (Global default)"},
    {unknown, unknown, true,  true,  unknown, true,  "Yes (Global default)"},
    {unknown, unknown, false, true,  unknown, false, "No (linkUp default disabled)"},
};
// clang-format on

TEST(NotificationStatus, TheFirstRuleThatAppliesDecides) {
  auto const config = configFactory("snmp");
  auto const type = config->notificationConfigIs("link", "Link state");
  auto const own = type->notificationIs("linkUp", "A link came up");
  // The notification's own setting decides first, then the type's, then a global `on`, then a
  // default that is off, own before type, and last a global `off`. So with both settings unset and
  // both defaults false, a global `on` still gives "Yes (Global default)".
  for (Rule const& rule : rules) {
    SCOPED_TRACE(testing::Message() << "row " << &rule - rules);
    // Each row sets all five, so nothing of the row before it remains.
    own->enabledIs(rule.own);
    type->enabledIs(rule.ofType);
    own->enabledDefaultIs(rule.ownDefault);
    type->enabledDefaultIs(rule.typeDefault);
    config->notificationsGlobalEnabledIs(rule.global);

    auto const status = config->notificationStatus("link", "linkUp");
    EXPECT_EQ(status.enabled(), rule.enabled);
    EXPECT_EQ(status.reason(), rule.reason);
  }
}

TEST(NotificationStatus, OneThatDoesNotExistIsDisabledWithNoReason) {
  auto const config = configFactory("snmp");
  config->notificationsGlobalEnabledIs(on);
  // This turns on the type without making "linkUp" in it, so the first answer below shows that
  // existence comes before any setting.
  config->notificationConfigIs("link", "Link state")->enabledIs(on);
  EXPECT_TRUE(config->notificationStatus("link", "linkUp") == NotificationStatus(false, ""));
  EXPECT_TRUE(config->notificationStatus("power", "linkUp") == NotificationStatus(false, ""));
}

}  // namespace
}  // namespace Snmp
