/*
 * Describes the three settable attributes that make up `Status`.
 */
#pragma once

#include "orvane/model/schema.h"
#include "orvane/model/status.h"

// clang-format off
#define ORVANE_ATTRIBUTES_Status(FIXED, SETTABLE, COLLECTION, FUNCTION) \
  SETTABLE(258, systemStartTime, SystemStartTime, double)               \
  SETTABLE(259, coldStart,       ColdStart,       bool)                 \
  SETTABLE(260, initialized,     Initialized,     bool)
// clang-format on

namespace Snmp {
// A `double` is wider than four bytes, so its setter takes a const reference, while the `bool`
// setters take values.
ORVANE_SCHEMA(Status, Kiv::Entity);
}
