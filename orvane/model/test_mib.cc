/*
 * Generates both setters, `fwkType` and `attributeString` of `TestMib`.
 */
#include "orvane/model/test_mib.h"

#include "orvane/model/test_mib_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(TestMib);

}  // namespace Snmp
