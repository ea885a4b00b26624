#pragma once

#include "orvane/model/user_base.h"
#include "orvane/types/keys.h"

namespace Snmp {

/// A user of this agent.
class User : public UserBase {
 public:
  explicit User(UserSpec const& spec) : spec_(spec) {}

  UserSpec spec() const { return spec_; }
  Kiv::String8 userName() const { return spec_.name(); }
  ProtocolVersion protocolVersion() const { return spec_.protocolVersion(); }

  /// The name of the group that gives the user its rights.
  Kiv::String8 group() const { return group_; }
  void groupIs(Kiv::String8 group);

  ORVANE_ENTITY_HOOKS(User);
  UserSpec const& fwkKey() const { return spec_; }
  [[no_unique_address]] Kiv::HashMapLink fwkHmNext;

 private:
  UserSpec spec_;
  Kiv::String8 group_;
};

/// It can be attached to any user; `notifier()` is null for one of another class.
class User::NotifieeConst : public UserBase::NotifieeConst {
 public:
  Kiv::Ptr<User const> notifier() const { return dynamic_cast<User const*>(rawNotifier()); }

  virtual void onGroup() {}
};

}  // namespace Snmp
