/*
 * Generates the five virtual setters, `fwkType` and `attributeString` of `UserBase`.
 */
#include "orvane/model/user_base.h"

#include "orvane/model/user_base_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(UserBase);

}  // namespace Snmp
