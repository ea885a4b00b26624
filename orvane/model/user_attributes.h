/*
 * Describes what `User` adds to `UserBase`: three fixed attributes read from its spec, and the
 * group, its only settable one.
 */
#pragma once

#include "orvane/model/schema.h"
#include "orvane/model/user.h"
#include "orvane/model/user_base_attributes.h"

// clang-format off
#define ORVANE_ATTRIBUTES_User(FIXED, SETTABLE, COLLECTION, FUNCTION)                   \
  FIXED(   386, spec,            Spec,            UserSpec,        constructorArgument) \
  FIXED(   387, userName,        UserName,        Kiv::String8,    keyCopy)             \
  FIXED(   388, protocolVersion, ProtocolVersion, ProtocolVersion, keyCopy)             \
  SETTABLE(389, group,           Group,           Kiv::String8)
// clang-format on

namespace Snmp {
// `allAttributes` puts the rows of `UserBase` first, so 258 to 262 precede 386 to 389.
ORVANE_SCHEMA(User, UserBase);
}
