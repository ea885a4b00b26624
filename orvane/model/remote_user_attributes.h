/*
 * Describes the two fixed attributes of `RemoteUser`, both read from its spec.
 */
#pragma once

#include "orvane/model/remote_user.h"
#include "orvane/model/schema.h"
#include "orvane/model/user_base_attributes.h"

// clang-format off
#define ORVANE_ATTRIBUTES_RemoteUser(FIXED, SETTABLE, COLLECTION, FUNCTION) \
  FIXED(386, spec,     Spec,     RemoteUserSpec, constructorArgument)       \
  FIXED(387, userName, UserName, Kiv::String8,   keyCopy)
// clang-format on

namespace Snmp {
// With `UserBase` as base, numbering starts at 386, and the relay still forwards that class's five
// settings.
ORVANE_SCHEMA(RemoteUser, UserBase);
}
