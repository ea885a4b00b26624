#pragma once

#include "orvane/model/entity_hooks.h"
#include "orvane/model/specific_notification_config.h"

namespace Snmp {

/// The settings of one type of notification. See `Config::notificationStatus` for their effect.
class NotificationConfig : public Kiv::Entity {
 public:
  NotificationConfig(Kiv::Name name, Kiv::String8 description) noexcept
      : Entity(std::move(name)), description_(std::move(description)) {}
  /// Announces the removal of each notification to the reactors that hold it weakly.
  ~NotificationConfig() override;

  Kiv::String8 description() const { return description_; }

  /// What holds while nothing is set explicitly.
  bool enabledDefault() const { return enabledDefault_; }
  void enabledDefaultIs(bool enabledDefault);
  void enabledDefaultIs(Kiv::Pointer auto) = delete;

  /// The explicit setting of the whole type.
  NotificationEnabled enabled() const { return enabled_; }
  void enabledIs(NotificationEnabled enabled);

  /// The notifications of this type. The operations are those of `Config::notificationConfig`.
  using NotificationMap = Kiv::EntityMap<SpecificNotificationConfig, Kiv::Name>;
  NotificationMap const& notificationMap() const { return notification_; }
  Kiv::Ptr<SpecificNotificationConfig> notification(Kiv::Name name) const;
  Kiv::Ptr<SpecificNotificationConfig> notificationIs(Kiv::Name name, Kiv::String8 description);
  Kiv::Ptr<SpecificNotificationConfig> newNotification(Kiv::Name name, Kiv::String8 description);
  Kiv::Ptr<SpecificNotificationConfig> notificationDel(Kiv::Name name);
  Kiv::Ptr<SpecificNotificationConfig> notificationDel(NotificationMap::Iterator& it);
  void notificationDelAll();
  void notificationNotify(Kiv::Name name);

  /// A text kept for the agent. It has no bearing on `Config::notificationStatus`.
  Kiv::String8 strip() const { return strip_; }
  void stripIs(Kiv::String8 strip);

  ORVANE_ENTITY_HOOKS(NotificationConfig);
  Kiv::Name const& fwkKey() const { return storedName(); }
  [[no_unique_address]] Kiv::HashMapLink fwkHmNext;

 private:
  Kiv::String8 description_;
  bool enabledDefault_ = false;
  NotificationEnabled enabled_ = notifDefault;
  NotificationMap notification_;
  Kiv::String8 strip_;
};

class NotificationConfig::NotifieeConst : public Kiv::EntityReactor<NotificationConfig> {
 public:
  virtual void onEnabledDefault() {}
  virtual void onEnabled() {}

  virtual void onNotification(Kiv::Name /*name*/) {}
  virtual void onNotificationkivImmediate() {}
  /// The keyless callback of `notification`, which happens to be spelt like a slot of every
  /// reactor. It is no catch-all: no change of any attribute calls it.
  void onNotification() override {}

  virtual void onStrip() {}
};

}  // namespace Snmp
