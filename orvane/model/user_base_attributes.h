/*
 * Describes the five settings that `User` and `RemoteUser` inherit, each with a virtual setter.
 */
#pragma once

#include "orvane/model/schema.h"
#include "orvane/model/user_base.h"

// clang-format off
#define ORVANE_ATTRIBUTES_UserBase(FIXED, SETTABLE, COLLECTION, FUNCTION)            \
  SETTABLE(258, engineId,            EngineId,            Kiv::String8, overridable) \
  SETTABLE(259, authType,            AuthType,            AuthType,     overridable) \
  SETTABLE(260, authLocalizedKey,    AuthLocalizedKey,    Kiv::String8, overridable) \
  SETTABLE(261, privacyType,         PrivacyType,         PrivacyType,  overridable) \
  SETTABLE(262, privacyLocalizedKey, PrivacyLocalizedKey, Kiv::String8, overridable)
// clang-format on

namespace Snmp {
// The fifth argument of a row replaces the plain `settable` kind with `overridable`. Identifiers
// start at 258 here, and those of derived classes at 386, so both blocks fit in one list.
ORVANE_SCHEMA(UserBase, Kiv::Entity);
}
