/*
 * Defines the entity members of `Community` from its attribute list.
 */
#include "orvane/model/community.h"

#include "orvane/model/community_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(Community);

}  // namespace Snmp
