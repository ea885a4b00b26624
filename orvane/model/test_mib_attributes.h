/*
 * Describes the counter and the comment of `TestMib`, both settable.
 */
#pragma once

#include "orvane/model/schema.h"
#include "orvane/model/test_mib.h"

// clang-format off
#define ORVANE_ATTRIBUTES_TestMib(FIXED, SETTABLE, COLLECTION, FUNCTION) \
  SETTABLE(258, notificationCounter, NotificationCounter, Kiv::U32)      \
  SETTABLE(259, notificationComment, NotificationComment, Kiv::String8)
// clang-format on

namespace Snmp {
// Identifier 258 stands for the counter and 259 for the comment, which peers rely on.
ORVANE_SCHEMA(TestMib, Kiv::Entity);
}
