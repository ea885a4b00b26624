/*
 * Defines out-of-line members of Counters, attributeString among them, from its attribute list.
 */
#include "orvane/model/counters.h"

#include "orvane/model/counters_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(Counters);

}  // namespace Snmp
