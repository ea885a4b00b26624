/*
 * Describes the attributes of Group and builds its schema from them. The spec is fixed by the
 * constructor, and groupName and protocolVersion are read out of it, so these three cannot be set
 * later. The context, the level and the three view names can change during its life.
 */
#pragma once

#include "orvane/model/group.h"
#include "orvane/model/schema.h"

// clang-format off
#define ORVANE_ATTRIBUTES_Group(FIXED, SETTABLE, COLLECTION, FUNCTION)                  \
  FIXED(   258, spec,            Spec,            GroupSpec,       constructorArgument) \
  FIXED(   259, groupName,       GroupName,       Kiv::String8,    keyCopy)             \
  FIXED(   260, protocolVersion, ProtocolVersion, ProtocolVersion, keyCopy)             \
  SETTABLE(261, context,         Context,         Kiv::String8)                         \
  SETTABLE(262, authLevel,       AuthLevel,       AuthLevel)                            \
  SETTABLE(263, readView,        ReadView,        Kiv::String8)                         \
  SETTABLE(264, writeView,       WriteView,       Kiv::String8)                         \
  SETTABLE(265, notifyView,      NotifyView,      Kiv::String8)
// clang-format on

namespace Snmp {
ORVANE_SCHEMA(Group, Kiv::Entity);
}
