#pragma once

#include "orvane/model/community.h"
#include "orvane/model/entity_hooks.h"
#include "orvane/model/group.h"
#include "orvane/model/notification_config.h"
#include "orvane/model/notification_sink.h"
#include "orvane/model/remote_user.h"
#include "orvane/model/sys_config.h"
#include "orvane/model/user.h"
#include "orvane/model/view.h"
#include "orvane/net/intf_id.h"

namespace Snmp {

/// The root of the agent's configuration.
///
/// Every setter of the model does nothing for an equal value, and otherwise stores it and then
/// tells the reactors. Every collection, shown here on `view` and `vrf`, has these operations:
///
///     viewMap()             the map, for `size()` and range-`for`
///     view(key)             the member, or null; of a value collection, the value or the default
///     viewIs(key)           finds the member, or makes and announces it
///     vrfIs(key, value)     stores and announces the value, unless an equal one is there
///     viewDel(key or it)    removes, announces and returns it; an iterator stays on it
///     viewDelAll()          removes and announces every member, one by one
///     viewNotify(key)       only announces
///     newView(key)          makes and links a member, silently, and does not look for the key
///
/// A notification configuration is also made with its description:
/// `notificationConfigIs(name, description)` raises `Kiv::NameInUseException` if the member under
/// `name` has another one.
///
/// Call `viewIs`, not `newView`. `newView` is the unchecked primitive beneath it, for a key that is
/// known to be absent. Given one that is present, it links a second member that no look-up finds
/// and that a replica never gets: the replica holds one member with the second one's values.
///
/// `viewDel(it)`, as every `xDel(it)`, leaves `it` on the member that it removed, and `++it` walks
/// on. So this removes every member, where `while (it) config->viewDel(it);` removes one and never
/// ends:
///
///     for (auto it = config->viewMap().begin(); it; ++it) {
///       config->viewDel(it);
///     }
///
/// An announcement carries the key alone. A reactor looks it up to see what has happened.
class Config : public Kiv::Entity {
 public:
  explicit Config(Kiv::Name name) noexcept : Entity(std::move(name)) {}
  /// Announces the removal of each member entity to the reactors that hold it weakly. They may
  /// still read and change it, but a reference that they keep now no longer saves it.
  ~Config() override;

  /// The platform's defaults, which are made elsewhere; or null.
  Kiv::Ptr<SysConfig const> sysConfig() const { return sysConfig_; }
  void sysConfigIs(Kiv::Ptr<SysConfig const> const& sysConfig);

  bool serviceEnabled() const { return serviceEnabled_; }
  void serviceEnabledIs(bool serviceEnabled);
  void serviceEnabledIs(Kiv::Pointer auto) = delete;

  /// In seconds. A NaN is never equal, so setting one always counts as a change.
  double updateCountersFreq() const { return updateCountersFreq_; }
  void updateCountersFreqIs(double const& updateCountersFreq);

  Kiv::String8 configuredChassisId() const { return configuredChassisId_; }
  void configuredChassisIdIs(Kiv::String8 configuredChassisId);

  /// The configured one, or else the default of `sysConfig`. It has no callback of its own.
  Kiv::String8 chassisId() const;

  /// The MIB's sysContact.
  Kiv::String8 contact() const { return contact_; }
  void contactIs(Kiv::String8 contact);

  /// The MIB's sysLocation.
  Kiv::String8 location() const { return location_; }
  void locationIs(Kiv::String8 location);

  /// The MIB's sysServices: layers 2, 3 and 4.
  Kiv::U32 sysServices() const { return 14; }

  Kiv::String8 configuredEngineId() const { return configuredEngineId_; }
  void configuredEngineIdIs(Kiv::String8 configuredEngineId);

  /// The configured one, or else the default of `sysConfig`. It has no callback of its own.
  Kiv::String8 engineId() const;

  /// The last word on a notification; see `notificationStatus`.
  NotificationEnabled notificationsGlobalEnabled() const { return notificationsGlobalEnabled_; }
  void notificationsGlobalEnabledIs(NotificationEnabled notificationsGlobalEnabled);

  /// The interface from which notifications leave in each VRF.
  using NotificationSourceIntfMap = Kiv::ValueMap<L3::VrfName, Trelm::IntfId>;
  using KivNotificationSourceIntf = NotificationSourceIntfMap::Entry;
  NotificationSourceIntfMap const& notificationSourceIntfMap() const {
    return notificationSourceIntf_;
  }
  Trelm::IntfId notificationSourceIntf(L3::VrfName vrf) const;
  void notificationSourceIntfIs(L3::VrfName vrf, Trelm::IntfId intf);
  Kiv::Ptr<KivNotificationSourceIntf> newNotificationSourceIntf(L3::VrfName vrf,
                                                                Trelm::IntfId intf);
  Trelm::IntfId notificationSourceIntfDel(L3::VrfName vrf);
  Trelm::IntfId notificationSourceIntfDel(NotificationSourceIntfMap::Iterator& it);
  void notificationSourceIntfDelAll();
  void notificationSourceIntfNotify(L3::VrfName vrf);

  /// The views, by name.
  using ViewMap = Kiv::EntityMap<View, Kiv::Name>;
  ViewMap const& viewMap() const { return view_; }
  Kiv::Ptr<View> view(Kiv::Name name) const;
  Kiv::Ptr<View> viewIs(Kiv::Name name);
  Kiv::Ptr<View> newView(Kiv::Name name);
  Kiv::Ptr<View> viewDel(Kiv::Name name);
  Kiv::Ptr<View> viewDel(ViewMap::Iterator& it);
  void viewDelAll();
  void viewNotify(Kiv::Name name);

  /// The local users.
  using UserMap = Kiv::EntityMap<User, UserSpec>;
  UserMap const& userMap() const { return user_; }
  Kiv::Ptr<User> user(UserSpec const& spec) const;
  Kiv::Ptr<User> userIs(UserSpec const& spec);
  Kiv::Ptr<User> newUser(UserSpec const& spec);
  Kiv::Ptr<User> userDel(UserSpec const& spec);
  Kiv::Ptr<User> userDel(UserMap::Iterator& it);
  void userDelAll();
  void userNotify(UserSpec const& spec);

  /// The users of remote engines.
  using RemoteUserMap = Kiv::EntityMap<RemoteUser, RemoteUserSpec>;
  RemoteUserMap const& remoteUserMap() const { return remoteUser_; }
  Kiv::Ptr<RemoteUser> remoteUser(RemoteUserSpec const& spec) const;
  Kiv::Ptr<RemoteUser> remoteUserIs(RemoteUserSpec const& spec);
  Kiv::Ptr<RemoteUser> newRemoteUser(RemoteUserSpec const& spec);
  Kiv::Ptr<RemoteUser> remoteUserDel(RemoteUserSpec const& spec);
  Kiv::Ptr<RemoteUser> remoteUserDel(RemoteUserMap::Iterator& it);
  void remoteUserDelAll();
  void remoteUserNotify(RemoteUserSpec const& spec);

  /// The groups of users.
  using GroupMap = Kiv::EntityMap<Group, GroupSpec>;
  GroupMap const& groupMap() const { return group_; }
  Kiv::Ptr<Group> group(GroupSpec const& spec) const;
  Kiv::Ptr<Group> groupIs(GroupSpec const& spec);
  Kiv::Ptr<Group> newGroup(GroupSpec const& spec);
  Kiv::Ptr<Group> groupDel(GroupSpec const& spec);
  Kiv::Ptr<Group> groupDel(GroupMap::Iterator& it);
  void groupDelAll();
  void groupNotify(GroupSpec const& spec);

  /// The communities, by community string.
  using CommunityMap = Kiv::EntityMap<Community, Kiv::Name>;
  CommunityMap const& communityMap() const { return community_; }
  Kiv::Ptr<Community> community(Kiv::Name name) const;
  Kiv::Ptr<Community> communityIs(Kiv::Name name);
  Kiv::Ptr<Community> newCommunity(Kiv::Name name);
  Kiv::Ptr<Community> communityDel(Kiv::Name name);
  Kiv::Ptr<Community> communityDel(CommunityMap::Iterator& it);
  void communityDelAll();
  void communityNotify(Kiv::Name name);

  /// Where notifications go.
  using NotificationSinkMap = Kiv::EntityMap<NotificationSink, NotificationSinkSpec>;
  NotificationSinkMap const& notificationSinkMap() const { return notificationSink_; }
  Kiv::Ptr<NotificationSink> notificationSink(NotificationSinkSpec const& spec) const;
  Kiv::Ptr<NotificationSink> notificationSinkIs(NotificationSinkSpec const& spec);
  Kiv::Ptr<NotificationSink> newNotificationSink(NotificationSinkSpec const& spec);
  Kiv::Ptr<NotificationSink> notificationSinkDel(NotificationSinkSpec const& spec);
  Kiv::Ptr<NotificationSink> notificationSinkDel(NotificationSinkMap::Iterator& it);
  void notificationSinkDelAll();
  void notificationSinkNotify(NotificationSinkSpec const& spec);

  /// The types of notification. `notificationConfigIs` raises `Kiv::NameInUseException` if the
  /// name is there with another description.
  using NotificationConfigMap = Kiv::EntityMap<NotificationConfig, Kiv::Name>;
  NotificationConfigMap const& notificationConfigMap() const { return notificationConfig_; }
  Kiv::Ptr<NotificationConfig> notificationConfig(Kiv::Name name) const;
  Kiv::Ptr<NotificationConfig> notificationConfigIs(Kiv::Name name, Kiv::String8 description);
  Kiv::Ptr<NotificationConfig> newNotificationConfig(Kiv::Name name, Kiv::String8 description);
  Kiv::Ptr<NotificationConfig> notificationConfigDel(Kiv::Name name);
  Kiv::Ptr<NotificationConfig> notificationConfigDel(NotificationConfigMap::Iterator& it);
  void notificationConfigDelAll();
  void notificationConfigNotify(Kiv::Name name);

  /// The identifiers of remote engines.
  using RemoteEngineIdMap = Kiv::ValueMap<RemoteEngineIdSpec, RemoteEngineId>;
  using KivRemoteEngineId = RemoteEngineIdMap::Entry;
  RemoteEngineIdMap const& remoteEngineIdMap() const { return remoteEngineId_; }
  RemoteEngineId remoteEngineId(RemoteEngineIdSpec const& spec) const;
  void remoteEngineIdIs(RemoteEngineId const& engine);
  Kiv::Ptr<KivRemoteEngineId> newRemoteEngineId(RemoteEngineId const& engine);
  RemoteEngineId remoteEngineIdDel(RemoteEngineIdSpec const& spec);
  RemoteEngineId remoteEngineIdDel(RemoteEngineIdMap::Iterator& it);
  void remoteEngineIdDelAll();
  void remoteEngineIdNotify(RemoteEngineIdSpec const& spec);

  /// The MIB extensions, by object identifier.
  using ExtensionMap = Kiv::ValueMap<Kiv::String8, Extension>;
  using KivExtension = ExtensionMap::Entry;
  ExtensionMap const& extensionMap() const { return extension_; }
  Extension extension(Kiv::String8 oid) const;
  void extensionIs(Extension const& extension);
  Kiv::Ptr<KivExtension> newExtension(Extension const& extension);
  Extension extensionDel(Kiv::String8 oid);
  Extension extensionDel(ExtensionMap::Iterator& it);
  void extensionDelAll();
  void extensionNotify(Kiv::String8 oid);

  /// Whether the agent serves each VRF.
  using VrfMap = Kiv::ValueMap<L3::VrfName, bool>;
  using KivVrf = VrfMap::Entry;
  VrfMap const& vrfMap() const { return vrf_; }
  bool vrf(L3::VrfName vrf) const;
  void vrfIs(L3::VrfName vrf, bool enabled);
  void vrfIs(L3::VrfName vrf, Kiv::Pointer auto) = delete;
  Kiv::Ptr<KivVrf> newVrf(L3::VrfName vrf, bool enabled);
  Kiv::Ptr<KivVrf> newVrf(L3::VrfName vrf, Kiv::Pointer auto) = delete;
  bool vrfDel(L3::VrfName vrf);
  bool vrfDel(VrfMap::Iterator& it);
  void vrfDelAll();
  void vrfNotify(L3::VrfName vrf);

  /// Whether the notification `name` of the type `type` is enabled, and why. The first of these
  /// decides: its own setting; its type's; its own default or its type's being off, unless the
  /// global switch is explicitly on; the global switch. One that does not exist is disabled, with
  /// no reason.
  NotificationStatus notificationStatus(Kiv::String8 type, Kiv::String8 name) const;

  ORVANE_ENTITY_HOOKS(Config);

 private:
  Kiv::Ptr<SysConfig const> sysConfig_;
  bool serviceEnabled_ = false;
  double updateCountersFreq_ = 1.0;
  Kiv::String8 configuredChassisId_;
  Kiv::String8 contact_;
  Kiv::String8 location_;
  Kiv::String8 configuredEngineId_;
  NotificationEnabled notificationsGlobalEnabled_ = notifDefault;
  NotificationSourceIntfMap notificationSourceIntf_;
  ViewMap view_;
  UserMap user_;
  RemoteUserMap remoteUser_;
  GroupMap group_;
  CommunityMap community_;
  NotificationSinkMap notificationSink_;
  NotificationConfigMap notificationConfig_;
  RemoteEngineIdMap remoteEngineId_;
  ExtensionMap extension_;
  VrfMap vrf_;
};

/// A change of a collection calls only its keyed callback. The other two are there for reactors
/// that gather changes up and deliver them to themselves later.
class Config::NotifieeConst : public Kiv::EntityReactor<Config> {
 public:
  virtual void onSysConfig() {}
  virtual void onServiceEnabled() {}
  virtual void onUpdateCountersFreq() {}
  virtual void onConfiguredChassisId() {}
  virtual void onContact() {}
  virtual void onLocation() {}
  virtual void onConfiguredEngineId() {}
  virtual void onNotificationsGlobalEnabled() {}

  virtual void onNotificationSourceIntf(L3::VrfName /*vrf*/) {}
  virtual void onNotificationSourceIntfkivImmediate() {}
  virtual void onNotificationSourceIntf() {}

  virtual void onView(Kiv::Name /*name*/) {}
  virtual void onViewkivImmediate() {}
  virtual void onView() {}

  virtual void onUser(UserSpec const& /*spec*/) {}
  virtual void onUserkivImmediate() {}
  virtual void onUser() {}

  virtual void onRemoteUser(RemoteUserSpec const& /*spec*/) {}
  virtual void onRemoteUserkivImmediate() {}
  virtual void onRemoteUser() {}

  virtual void onGroup(GroupSpec const& /*spec*/) {}
  virtual void onGroupkivImmediate() {}
  virtual void onGroup() {}

  virtual void onCommunity(Kiv::Name /*name*/) {}
  virtual void onCommunitykivImmediate() {}
  virtual void onCommunity() {}

  virtual void onNotificationSink(NotificationSinkSpec const& /*spec*/) {}
  virtual void onNotificationSinkkivImmediate() {}
  virtual void onNotificationSink() {}

  virtual void onNotificationConfig(Kiv::Name /*name*/) {}
  virtual void onNotificationConfigkivImmediate() {}
  virtual void onNotificationConfig() {}

  virtual void onRemoteEngineId(RemoteEngineIdSpec const& /*spec*/) {}
  virtual void onRemoteEngineIdkivImmediate() {}
  virtual void onRemoteEngineId() {}

  virtual void onExtension(Kiv::String8 /*oid*/) {}
  virtual void onExtensionkivImmediate() {}
  virtual void onExtension() {}

  virtual void onVrf(L3::VrfName /*vrf*/) {}
  virtual void onVrfkivImmediate() {}
  virtual void onVrf() {}
};

/// Makes a new one on every call; the result holds the only reference.
Kiv::Ptr<Config> configFactory(Kiv::Name name);

}  // namespace Snmp
