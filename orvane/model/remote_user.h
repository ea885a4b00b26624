#pragma once

#include "orvane/model/user_base.h"
#include "orvane/types/keys.h"

namespace Snmp {

/// A user of a remote engine, in whose name informs are sent there.
class RemoteUser : public UserBase {
 public:
  explicit RemoteUser(RemoteUserSpec const& spec) : spec_(spec) {}

  RemoteUserSpec spec() const { return spec_; }
  Kiv::String8 userName() const { return spec_.userName(); }

  ORVANE_ENTITY_HOOKS(RemoteUser);
  RemoteUserSpec const& fwkKey() const { return spec_; }
  [[no_unique_address]] Kiv::HashMapLink fwkHmNext;

 private:
  RemoteUserSpec spec_;
};

/// It can be attached to any user; `notifier()` is null for one of another class.
class RemoteUser::NotifieeConst : public UserBase::NotifieeConst {
 public:
  Kiv::Ptr<RemoteUser const> notifier() const {
    return dynamic_cast<RemoteUser const*>(rawNotifier());
  }
};

}  // namespace Snmp
