/*
 * Defines out-of-line members of NotificationSink, attributeString among them, from its attribute
 * list.
 */
#include "orvane/model/notification_sink.h"

#include "orvane/model/notification_sink_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(NotificationSink);

}  // namespace Snmp
