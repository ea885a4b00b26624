/*
 * Defines out-of-line members of Group, attributeString among them, from its attribute list.
 */
#include "orvane/model/group.h"

#include "orvane/model/group_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(Group);

}  // namespace Snmp
