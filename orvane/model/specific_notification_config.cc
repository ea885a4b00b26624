/*
 * Generates both setters, `fwkType` and `attributeString` of `SpecificNotificationConfig` from its
 * attribute list.
 */
#include "orvane/model/specific_notification_config.h"

#include "orvane/model/specific_notification_config_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(SpecificNotificationConfig);

}  // namespace Snmp
