/*
 * Generates `groupIs`, `fwkType` and `attributeString`, which defers to `UserBase` for other
 * identifiers.
 */
#include "orvane/model/user.h"

#include "orvane/model/user_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(User);

}  // namespace Snmp
