#pragma once

#include "orvane/model/schema.h"
#include "orvane/model/view.h"

// clang-format off
#define ORVANE_ATTRIBUTES_View(FIXED, SETTABLE, COLLECTION, FUNCTION) \
  FIXED(     258, viewName, ViewName, Kiv::Name,    readOnly)         \
  COLLECTION(259, subtree,  Subtree,  Kiv::String8, ViewSubtree)
// clang-format on

namespace Snmp {
ORVANE_SCHEMA(View, Kiv::Entity);
}
