/*
 * Generates the three setters, `fwkType` and `attributeString` of `Status`.
 */
#include "orvane/model/status.h"

#include "orvane/model/status_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(Status);

}  // namespace Snmp
