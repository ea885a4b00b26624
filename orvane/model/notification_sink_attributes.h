/*
 * Lists the attributes of `NotificationSink` and expands the list into its `Schema`. The first six
 * rows yield getters only; the last three also yield setters and change callbacks, which the relay
 * forwards by identifier.
 */
#pragma once

#include "orvane/model/notification_sink.h"
#include "orvane/model/schema.h"

// clang-format off
#define ORVANE_ATTRIBUTES_NotificationSink(FIXED, SETTABLE, COLLECTION, FUNCTION)              \
  FIXED(   258, spec,             Spec,             NotificationSinkSpec, constructorArgument) \
  FIXED(   259, hostname,         Hostname,         Kiv::String8,         keyCopy)             \
  FIXED(   260, vrf,              Vrf,              L3::VrfName,          keyCopy)             \
  FIXED(   261, securityName,     SecurityName,     Kiv::String8,         keyCopy)             \
  FIXED(   262, port,             Port,             Kiv::U16,             keyCopy)             \
  FIXED(   263, portDefault,      PortDefault,      Kiv::U16,             constant)            \
  SETTABLE(264, protocolVersion,  ProtocolVersion,  ProtocolVersion)                           \
  SETTABLE(265, notificationType, NotificationType, NotificationType)                          \
  SETTABLE(266, authLevel,        AuthLevel,        AuthLevel)
// clang-format on

namespace Snmp {
// Compilation fails unless the identifiers run 258, 259 and so on without a gap, so a new row goes
// at the end.
ORVANE_SCHEMA(NotificationSink, Kiv::Entity);
}
