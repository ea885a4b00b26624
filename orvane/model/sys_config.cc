/*
 * Generates the four string setters, `fwkType` and `attributeString` of `SysConfig`.
 */
#include "orvane/model/sys_config.h"

#include "orvane/model/sys_config_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(SysConfig);

}  // namespace Snmp
