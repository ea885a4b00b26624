/*
 * Describes the one fixed and two settable attributes of `SpecificNotificationConfig`.
 */
#pragma once

#include "orvane/model/schema.h"
#include "orvane/model/specific_notification_config.h"

// clang-format off
#define ORVANE_ATTRIBUTES_SpecificNotificationConfig(FIXED, SETTABLE, COLLECTION, FUNCTION) \
  FIXED(   258, description,    Description,    Kiv::String8, constructorArgument)          \
  SETTABLE(259, enabledDefault, EnabledDefault, bool)                                       \
  SETTABLE(260, enabled,        Enabled,        NotificationEnabled)
// clang-format on

namespace Snmp {
// An entity is rebuilt from its name and `description` alone; the two settable values are not
// constructor arguments and have to be set afterwards.
ORVANE_SCHEMA(SpecificNotificationConfig, Kiv::Entity);
}
