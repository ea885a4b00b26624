/*
 * Implements the parts of `Config` that need more than a plain setter: its destruction, the
 * fallback to platform defaults, the verdict on a notification, and the making of collection
 * members. The `Is` methods pass the map and its attribute type to `collection`, which does the
 * finding, storing and announcing. The `new` methods of entity collections use the same helper,
 * while those of value collections go straight to the map's `newEntry`.
 */
#include "orvane/model/config.h"

#include "orvane/model/config_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(Config);

Config::~Config() {
  // This has to happen in the destructor's body, where the maps are still whole; the fields are
  // destroyed once it ends. Collections of other kinds are passed over and go with the fields.
  forEach(Attr::attributes(), [this]<class A>(A) {
    if constexpr (A::kind == Kiv::AttrKinds::members) {
      announceWhileDying([this] { A::delAll(*this); });
    }
  });
  retire();
}

Kiv::String8 Config::chassisId() const {
  // With neither a configured value nor a `sysConfig_`, the result is the empty configured string,
  // and the null pointer is not followed.
  return configuredChassisId_.empty() && sysConfig_ ? sysConfig_->defaultChassisId()
                                                    : configuredChassisId_;
}

Kiv::String8 Config::engineId() const {
  // Worked out on each call, so a new `sysConfig_` shows at once and there is no cached copy to
  // refresh.
  return configuredEngineId_.empty() && sysConfig_ ? sysConfig_->defaultEngineId()
                                                   : configuredEngineId_;
}

NotificationStatus Config::notificationStatus(Kiv::String8 type, Kiv::String8 name) const {
  Kiv::Ptr<NotificationConfig const> const ofType = notificationConfig(type);
  Kiv::Ptr<SpecificNotificationConfig const> const own =
      ofType ? ofType->notification(name) : nullptr;
  // A missing type leaves `own` null as well, so this one test also covers every later use of
  // `ofType`.
  if (!own) {
    return {};
  }
  if (own->enabled() == notifEnabled) {
    return {true, "Yes"};
  }
  if (own->enabled() == notifDisabled) {
    return {false, "No"};
  }
  // Reached only when the notification's own setting decides nothing, so a disabled notification
  // stays off under an enabled type.
  if (ofType->enabled() == notifEnabled) {
    return {true, "Yes (" + type + " enabled)"};
  }
  if (ofType->enabled() == notifDisabled) {
    return {false, "No (" + type + " disabled)"};
  }
  // From here on neither setting has decided. If only the type's default is off, for a type
  // "snmp", the answer is "No (snmp default disabled)"; if both are off, the notification's own
  // name is given. An enabled global switch skips this step.
  if (notificationsGlobalEnabled_ != notifEnabled &&
      !(own->enabledDefault() && ofType->enabledDefault())) {
    return {false, "No (" + (own->enabledDefault() ? type : name) + " default disabled)"};
  }
  // Both defaults are on here, so a disabled global switch is given as the reason only when no
  // default is to blame.
  if (notificationsGlobalEnabled_ == notifDisabled) {
    return {false, "No (Global default)"};
  }
  // Also the answer when the global switch is left at its default and both defaults are on.
  return {true, "Yes (Global default)"};
}

void Config::notificationSourceIntfIs(L3::VrfName vrf, Trelm::IntfId intf) {
  collection<Attr::NotificationSourceIntfAttr>(*this, notificationSourceIntf_).valueIs(vrf, intf);
}

Kiv::Ptr<Config::KivNotificationSourceIntf> Config::newNotificationSourceIntf(L3::VrfName vrf,
                                                                              Trelm::IntfId intf) {
  return notificationSourceIntf_.newEntry(vrf, intf);
}

Kiv::Ptr<View> Config::viewIs(Kiv::Name name) {
  return collection<Attr::ViewAttr>(*this, view_).findOrCreate(name);
}

Kiv::Ptr<View> Config::newView(Kiv::Name name) {
  return collection<Attr::ViewAttr>(*this, view_).create(std::move(name));
}

Kiv::Ptr<User> Config::userIs(UserSpec const& spec) {
  return collection<Attr::UserAttr>(*this, user_).findOrCreate(spec);
}

Kiv::Ptr<User> Config::newUser(UserSpec const& spec) {
  return collection<Attr::UserAttr>(*this, user_).create(spec);
}

Kiv::Ptr<RemoteUser> Config::remoteUserIs(RemoteUserSpec const& spec) {
  return collection<Attr::RemoteUserAttr>(*this, remoteUser_).findOrCreate(spec);
}

Kiv::Ptr<RemoteUser> Config::newRemoteUser(RemoteUserSpec const& spec) {
  return collection<Attr::RemoteUserAttr>(*this, remoteUser_).create(spec);
}

Kiv::Ptr<Group> Config::groupIs(GroupSpec const& spec) {
  return collection<Attr::GroupAttr>(*this, group_).findOrCreate(spec);
}

Kiv::Ptr<Group> Config::newGroup(GroupSpec const& spec) {
  return collection<Attr::GroupAttr>(*this, group_).create(spec);
}

Kiv::Ptr<Community> Config::communityIs(Kiv::Name name) {
  return collection<Attr::CommunityAttr>(*this, community_).findOrCreate(name);
}

Kiv::Ptr<Community> Config::newCommunity(Kiv::Name name) {
  return collection<Attr::CommunityAttr>(*this, community_).create(std::move(name));
}

Kiv::Ptr<NotificationSink> Config::notificationSinkIs(NotificationSinkSpec const& spec) {
  return collection<Attr::NotificationSinkAttr>(*this, notificationSink_).findOrCreate(spec);
}

Kiv::Ptr<NotificationSink> Config::newNotificationSink(NotificationSinkSpec const& spec) {
  return collection<Attr::NotificationSinkAttr>(*this, notificationSink_).create(spec);
}

Kiv::Ptr<NotificationConfig> Config::notificationConfigIs(Kiv::Name name,
                                                          Kiv::String8 description) {
  return collection<Attr::NotificationConfigAttr>(*this, notificationConfig_)
      .findOrCreate(name, description);
}

Kiv::Ptr<NotificationConfig> Config::newNotificationConfig(Kiv::Name name,
                                                           Kiv::String8 description) {
  return collection<Attr::NotificationConfigAttr>(*this, notificationConfig_)
      .create(std::move(name), std::move(description));
}

void Config::remoteEngineIdIs(RemoteEngineId const& engine) {
  // The key is taken from the value itself, so an entry cannot be filed under a key that disagrees
  // with its contents.
  collection<Attr::RemoteEngineIdAttr>(*this, remoteEngineId_).valueIs(engine.fwkKey(), engine);
}

Kiv::Ptr<Config::KivRemoteEngineId> Config::newRemoteEngineId(RemoteEngineId const& engine) {
  return remoteEngineId_.newEntry(engine.fwkKey(), engine);
}

void Config::extensionIs(Extension const& extension) {
  collection<Attr::ExtensionAttr>(*this, extension_).valueIs(extension.fwkKey(), extension);
}

Kiv::Ptr<Config::KivExtension> Config::newExtension(Extension const& extension) {
  return extension_.newEntry(extension.fwkKey(), extension);
}

void Config::vrfIs(L3::VrfName vrf, bool enabled) {
  // A stored false is still an entry: setting false for an absent VRF adds and announces one,
  // although `vrf()` reads false before and after. Only the map shows the difference.
  collection<Attr::VrfAttr>(*this, vrf_).valueIs(vrf, enabled);
}

Kiv::Ptr<Config::KivVrf> Config::newVrf(L3::VrfName vrf, bool enabled) {
  return vrf_.newEntry(vrf, enabled);
}

}  // namespace Snmp
