/*
 * Defines out-of-line members of NetSnmpConfig, attributeString among them, from its attribute
 * list.
 */
#include "orvane/model/net_snmp_config.h"

#include "orvane/model/net_snmp_config_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(NetSnmpConfig);

}  // namespace Snmp
