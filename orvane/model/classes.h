// Every entity class with its attribute list, for the code that serves all of them.

#pragma once

#include "orvane/model/config_attributes.h"
#include "orvane/model/counters_attributes.h"
#include "orvane/model/net_snmp_config_attributes.h"
#include "orvane/model/status_attributes.h"
#include "orvane/model/sys_config_attributes.h"
#include "orvane/model/test_mib_attributes.h"

// clang-format off
/// Calls `X` with each entity class, a base before the classes derived from it.
#define ORVANE_FOR_EACH_ENTITY_CLASS(X) \
  X(View)                               \
  X(Group)                              \
  X(UserBase)                           \
  X(User)                               \
  X(RemoteUser)                         \
  X(Community)                          \
  X(NotificationSink)                   \
  X(SpecificNotificationConfig)         \
  X(NotificationConfig)                 \
  X(SysConfig)                          \
  X(NetSnmpConfig)                      \
  X(TestMib)                            \
  X(Status)                             \
  X(Counters)                           \
  X(Config)
// clang-format on
