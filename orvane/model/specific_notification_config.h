/*
 * Keeps one notification's description, fixed at construction, beside two settings that can
 * change: an explicit one and the default behind it. The setters are generated from the attribute
 * list, and reactors override the callbacks to follow changes.
 */
#pragma once

#include "orvane/model/entity_hooks.h"
#include "orvane/types/enumerations.h"

namespace Snmp {

/// The settings of one notification. See `Config::notificationStatus` for their effect.
class SpecificNotificationConfig : public Kiv::Entity {
 public:
  SpecificNotificationConfig(Kiv::Name name, Kiv::String8 description) noexcept
      : Entity(std::move(name)), description_(std::move(description)) {}

  Kiv::String8 description() const { return description_; }

  /// What holds while nothing is set explicitly.
  bool enabledDefault() const { return enabledDefault_; }
  void enabledDefaultIs(bool enabledDefault);
  // Without this overload a pointer argument would convert silently to `bool`.
  void enabledDefaultIs(Kiv::Pointer auto) = delete;

  /// The explicit setting.
  NotificationEnabled enabled() const { return enabled_; }
  void enabledIs(NotificationEnabled enabled);

  ORVANE_ENTITY_HOOKS(SpecificNotificationConfig);
  // Because the key is a `Kiv::Name`, `constructorArguments` puts the name before the description,
  // which is the order the constructor takes.
  Kiv::Name const& fwkKey() const { return storedName(); }
  [[no_unique_address]] Kiv::HashMapLink fwkHmNext;

 private:
  Kiv::String8 description_;
  bool enabledDefault_ = false;
  NotificationEnabled enabled_ = notifDefault;
};

class SpecificNotificationConfig::NotifieeConst
    : public Kiv::EntityReactor<SpecificNotificationConfig> {
 public:
  // The relay overrides these callbacks by name, so each settable row of the list needs its own
  // here.
  virtual void onEnabledDefault() {}
  virtual void onEnabled() {}
};

}  // namespace Snmp
