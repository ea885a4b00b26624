/*
 * Lists the attributes of Config once, as a macro that takes four other macros and applies one of
 * them to each entry, so whoever expands the list decides what code comes out. A SETTABLE entry
 * gives an id, two spellings of the name and a type. COLLECTION has a key type and a value type
 * instead, FIXED adds a word on the origin of the value, and FUNCTION ends with argument names. Of
 * configuredChassisId and chassisId only the first is settable, and the engine ids are paired
 * likewise. The ids run from 258 to 280 without a gap.
 */
#pragma once

#include "orvane/model/community_attributes.h"
#include "orvane/model/config.h"
#include "orvane/model/group_attributes.h"
#include "orvane/model/notification_config_attributes.h"
#include "orvane/model/notification_sink_attributes.h"
#include "orvane/model/remote_user_attributes.h"
#include "orvane/model/schema.h"
#include "orvane/model/user_attributes.h"
#include "orvane/model/view_attributes.h"

// clang-format off
#define ORVANE_ATTRIBUTES_Config(FIXED, SETTABLE, COLLECTION, FUNCTION)                                             \
  SETTABLE(  258, sysConfig,                  SysConfig,                  Kiv::Ptr<SysConfig const>)                \
  SETTABLE(  259, serviceEnabled,             ServiceEnabled,             bool)                                     \
  SETTABLE(  260, updateCountersFreq,         UpdateCountersFreq,         double)                                   \
  SETTABLE(  261, configuredChassisId,        ConfiguredChassisId,        Kiv::String8)                             \
  FIXED(     262, chassisId,                  ChassisId,                  Kiv::String8,         readOnly)           \
  SETTABLE(  263, contact,                    Contact,                    Kiv::String8)                             \
  SETTABLE(  264, location,                   Location,                   Kiv::String8)                             \
  FIXED(     265, sysServices,                SysServices,                Kiv::U32,             constant)           \
  SETTABLE(  266, configuredEngineId,         ConfiguredEngineId,         Kiv::String8)                             \
  FIXED(     267, engineId,                   EngineId,                   Kiv::String8,         readOnly)           \
  SETTABLE(  268, notificationsGlobalEnabled, NotificationsGlobalEnabled, NotificationEnabled)                      \
  COLLECTION(269, notificationSourceIntf,     NotificationSourceIntf,     L3::VrfName,          Trelm::IntfId)      \
  COLLECTION(270, view,                       View,                       Kiv::Name,            View)               \
  COLLECTION(271, user,                       User,                       UserSpec,             User)               \
  COLLECTION(272, remoteUser,                 RemoteUser,                 RemoteUserSpec,       RemoteUser)         \
  COLLECTION(273, group,                      Group,                      GroupSpec,            Group)              \
  COLLECTION(274, community,                  Community,                  Kiv::Name,            Community)          \
  COLLECTION(275, notificationSink,           NotificationSink,           NotificationSinkSpec, NotificationSink)   \
  COLLECTION(276, notificationConfig,         NotificationConfig,         Kiv::Name,            NotificationConfig) \
  COLLECTION(277, remoteEngineId,             RemoteEngineId,             RemoteEngineIdSpec,   RemoteEngineId)     \
  COLLECTION(278, extension,                  Extension,                  Kiv::String8,         Extension)          \
  COLLECTION(279, vrf,                        Vrf,                        L3::VrfName,          bool)               \
  FUNCTION(  280, notificationStatus,         NotificationStatus,         NotificationStatus,   "type", "name")
// clang-format on

namespace Snmp {
// Invoked inside Snmp because the list writes names such as UserSpec and GroupSpec unqualified,
// and names in macro text are looked up where it is expanded. The entry for 280 ends the list by
// having no trailing backslash, so an entry added after it needs one on that line.
ORVANE_SCHEMA(Config, Kiv::Entity);
}
