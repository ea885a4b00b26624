#pragma once

#include "orvane/types/records.h"
#include "orvane/types/scalars.h"

namespace Snmp {

inline RemoteEngineId remoteEngineId(RemoteEngineIdSpec spec, Kiv::String8 engineId) {
  RemoteEngineId value(std::move(spec));
  value.engineIdIs(std::move(engineId));
  return value;
}

inline Extension extension(Kiv::String8 oid, Kiv::String8 handler, bool oneShot) {
  Extension value(std::move(oid));
  value.handlerIs(std::move(handler));
  value.oneShotIs(oneShot);
  return value;
}

/// Calls `visit` with a value of every type. No field has its default, no two strings of a value
/// are equal, and each holds bytes that a careless writer or parser would trip over.
template <class Visit>
void forEachAwkwardValue(Visit visit) {
  using namespace std::string_view_literals;
  Kiv::String8 const a = "it's \\'}), \"\0\xff"sv;
  Kiv::String8 const b = "\0%s\n\\"sv;
  Kiv::String8 const c = "\\x41 \xc3\xa9'"sv;
  visit(ViewSubtree(a, excluded));
  visit(GroupSpec(a, v3));
  visit(UserSpec(b, v2c));
  visit(RemoteUserSpec(a, 65535, b));
  visit(NotificationSinkSpec(a, b, 162, c));
  visit(RemoteEngineIdSpec(c, 1));
  visit(remoteEngineId({a, 32768}, b));
  visit(extension(b, c, true));
  visit(NotificationStatus(true, a));
  visit(String(a));
  visit(ObjectIdentifier(b));
}

}  // namespace Snmp
