// The one header that a program needs: the model, its values, generic interfaces, the type
// registry and connections.

#pragma once

#include "orvane/framework/log/connection.h"
#include "orvane/framework/reflect/argument_list.h"
#include "orvane/framework/reflect/generic_if_entity.h"
#include "orvane/framework/reflect/introspection.h"
#include "orvane/generic/value_interface.h"
#include "orvane/model/config.h"
#include "orvane/model/counters.h"
#include "orvane/model/net_snmp_config.h"
#include "orvane/model/status.h"
#include "orvane/model/test_mib.h"
#include "orvane/types/scalars.h"

namespace Snmp {

// A program that knows the types only by name calls nothing in the library. Without this reference
// a linker would leave the library out, and its types with it.
[[gnu::used, gnu::retain]] static constexpr auto* keepLibraryLinked = &configFactory;

}  // namespace Snmp
