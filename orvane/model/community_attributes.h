/*
 * Lists the attributes of `Community` for whichever macros a user passes in, and declares its
 * schema. New ids must continue from 262, since the table look-up counts back from the last.
 */
#pragma once

#include "orvane/model/community.h"
#include "orvane/model/schema.h"

// clang-format off
#define ORVANE_ATTRIBUTES_Community(FIXED, SETTABLE, COLLECTION, FUNCTION) \
  FIXED(   258, communityString, CommunityString, Kiv::Name, readOnly)     \
  SETTABLE(259, view,            View,            Kiv::String8)            \
  SETTABLE(260, access,          Access,          AccessType)              \
  SETTABLE(261, acl,             Acl,             Kiv::String8)            \
  SETTABLE(262, acl6,            Acl6,            Kiv::String8)
// clang-format on

namespace Snmp {
ORVANE_SCHEMA(Community, Kiv::Entity);
}
