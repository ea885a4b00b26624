/*
 * Describes four int buffer sizes and one socket string as settable attributes, 258 to 262, and
 * builds the schema of NetSnmpConfig from them. A new setting needs an entry here besides its
 * members in the class.
 */
#pragma once

#include "orvane/model/net_snmp_config.h"
#include "orvane/model/schema.h"

// clang-format off
#define ORVANE_ATTRIBUTES_NetSnmpConfig(FIXED, SETTABLE, COLLECTION, FUNCTION) \
  SETTABLE(258, clientRecvBuf, ClientRecvBuf, int)                             \
  SETTABLE(259, clientSendBuf, ClientSendBuf, int)                             \
  SETTABLE(260, serverRecvBuf, ServerRecvBuf, int)                             \
  SETTABLE(261, serverSendBuf, ServerSendBuf, int)                             \
  SETTABLE(262, agentXSocket,  AgentXSocket,  Kiv::String8)
// clang-format on

namespace Snmp {
ORVANE_SCHEMA(NetSnmpConfig, Kiv::Entity);
}
