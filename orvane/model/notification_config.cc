/*
 * Manages the notifications held by one NotificationConfig: notificationIs goes through
 * findOrCreate, newNotification through create, and the destructor removes them all.
 */
#include "orvane/model/notification_config.h"

#include "orvane/model/notification_config_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(NotificationConfig);

NotificationConfig::~NotificationConfig() {
  // Must happen in the destructor body, because notification_ is a member and is destroyed once
  // the body has ended. The removals are announced before retire is called.
  announceWhileDying([this] { notificationDelAll(); });
  retire();
}

Kiv::Ptr<SpecificNotificationConfig> NotificationConfig::notificationIs(Kiv::Name name,
                                                                        Kiv::String8 description) {
  return collection<Attr::NotificationAttr>(*this, notification_).findOrCreate(name, description);
}

Kiv::Ptr<SpecificNotificationConfig> NotificationConfig::newNotification(Kiv::Name name,
                                                                         Kiv::String8 description) {
  return collection<Attr::NotificationAttr>(*this, notification_)
      .create(std::move(name), std::move(description));
}

}  // namespace Snmp
