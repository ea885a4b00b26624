/*
 * Describes the four settable strings of `SysConfig`.
 */
#pragma once

#include "orvane/model/schema.h"
#include "orvane/model/sys_config.h"

// clang-format off
#define ORVANE_ATTRIBUTES_SysConfig(FIXED, SETTABLE, COLLECTION, FUNCTION) \
  SETTABLE(258, defaultChassisId, DefaultChassisId, Kiv::String8)          \
  SETTABLE(259, defaultEngineId,  DefaultEngineId,  Kiv::String8)          \
  SETTABLE(260, description,      Description,      Kiv::String8)          \
  SETTABLE(261, objectId,         ObjectId,         Kiv::String8)
// clang-format on

namespace Snmp {
// No row is a constructor argument, so the name alone makes one; each string is then announced and
// replicated under its own identifier.
ORVANE_SCHEMA(SysConfig, Kiv::Entity);
}
