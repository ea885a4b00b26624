#pragma once

#include "orvane/model/entity_hooks.h"
#include "orvane/types/enumerations.h"

namespace Snmp {

/// An SNMPv1/v2c community: a shared secret and what it may reach.
class Community : public Kiv::Entity {
 public:
  explicit Community(Kiv::Name name) noexcept : Entity(std::move(name)) {}

  /// The secret, which is also its name.
  Kiv::Name communityString() const { return name(); }

  /// The name of the view that limits what this community reaches.
  Kiv::String8 view() const { return view_; }
  void viewIs(Kiv::String8 view);

  AccessType access() const { return access_; }
  void accessIs(AccessType access);

  /// The name of the access list for IPv4 requests.
  Kiv::String8 acl() const { return acl_; }
  void aclIs(Kiv::String8 acl);

  /// The name of the access list for IPv6 requests.
  Kiv::String8 acl6() const { return acl6_; }
  void acl6Is(Kiv::String8 acl6);

  bool nameIsSecret() const override { return true; }
  ORVANE_ENTITY_HOOKS(Community);
  Kiv::Name const& fwkKey() const { return storedName(); }
  [[no_unique_address]] Kiv::HashMapLink fwkHmNext;

 private:
  AccessType access_ = ro;  // first, where it fills the gap behind the link
  Kiv::String8 view_;
  Kiv::String8 acl_;
  Kiv::String8 acl6_;
};

class Community::NotifieeConst : public Kiv::EntityReactor<Community> {
 public:
  virtual void onView() {}
  virtual void onAccess() {}
  virtual void onAcl() {}
  virtual void onAcl6() {}
};

}  // namespace Snmp
