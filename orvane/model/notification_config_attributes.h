/*
 * Describes the attributes of NotificationConfig and builds its schema from them. The description
 * is fixed at construction, and the notification collection maps a name to a
 * SpecificNotificationConfig, whose own attribute header is therefore included as well.
 */
#pragma once

#include "orvane/model/notification_config.h"
#include "orvane/model/schema.h"
#include "orvane/model/specific_notification_config_attributes.h"

// clang-format off
#define ORVANE_ATTRIBUTES_NotificationConfig(FIXED, SETTABLE, COLLECTION, FUNCTION)         \
  FIXED(     258, description,    Description,    Kiv::String8, constructorArgument)        \
  SETTABLE(  259, enabledDefault, EnabledDefault, bool)                                     \
  SETTABLE(  260, enabled,        Enabled,        NotificationEnabled)                      \
  COLLECTION(261, notification,   Notification,   Kiv::Name,    SpecificNotificationConfig) \
  SETTABLE(  262, strip,          Strip,          Kiv::String8)
// clang-format on

namespace Snmp {
ORVANE_SCHEMA(NotificationConfig, Kiv::Entity);
}
