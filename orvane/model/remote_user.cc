/*
 * Defines `fwkType` and `attributeString`; the latter passes identifiers other than 386 and 387 to
 * `UserBase`.
 */
#include "orvane/model/remote_user.h"

#include "orvane/model/remote_user_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(RemoteUser);

}  // namespace Snmp
