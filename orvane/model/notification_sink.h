/*
 * Models one destination of notifications, identified by a spec of host, VRF, security name and
 * port. The getters for these four read from the spec, while version, type and level are separate
 * attributes with setters and callbacks.
 */
#pragma once

#include "orvane/model/entity_hooks.h"
#include "orvane/types/keys.h"

namespace Snmp {

/// A destination of notifications.
class NotificationSink : public Kiv::Entity {
 public:
  explicit NotificationSink(NotificationSinkSpec const& spec) : spec_(spec) {}

  NotificationSinkSpec spec() const { return spec_; }
  Kiv::String8 hostname() const { return spec_.hostname(); }
  L3::VrfName vrf() const { return spec_.vrf(); }
  Kiv::String8 securityName() const { return spec_.securityName(); }
  Kiv::U16 port() const { return spec_.port(); }

  /// The well-known port for notifications, whatever `port` is.
  Kiv::U16 portDefault() const { return 162; }

  ProtocolVersion protocolVersion() const { return protocolVersion_; }
  void protocolVersionIs(ProtocolVersion protocolVersion);

  NotificationType notificationType() const { return notificationType_; }
  void notificationTypeIs(NotificationType notificationType);

  AuthLevel authLevel() const { return authLevel_; }
  void authLevelIs(AuthLevel authLevel);

  ORVANE_ENTITY_HOOKS(NotificationSink);
  // Returns a reference to the stored key, where spec() returns a copy. The key has no setter, so
  // sending to another port, say, takes a new entity.
  NotificationSinkSpec const& fwkKey() const { return spec_; }
  [[no_unique_address]] Kiv::HashMapLink fwkHmNext;

 private:
  NotificationSinkSpec spec_;
  // A sink on which nothing has been set uses v1, trap and levelNoAuth.
  ProtocolVersion protocolVersion_ = v1;
  NotificationType notificationType_ = trap;
  AuthLevel authLevel_ = levelNoAuth;
};

class NotificationSink::NotifieeConst : public Kiv::EntityReactor<NotificationSink> {
 public:
  virtual void onProtocolVersion() {}
  virtual void onNotificationType() {}
  virtual void onAuthLevel() {}
};

}  // namespace Snmp
