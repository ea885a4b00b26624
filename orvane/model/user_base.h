#pragma once

#include "orvane/model/entity_hooks.h"
#include "orvane/types/enumerations.h"

namespace Snmp {

/// The security settings that local and remote users have in common.
class UserBase : public Kiv::Entity {
 public:
  UserBase() = default;

  /// The engine for which the keys were localized.
  Kiv::String8 engineId() const { return engineId_; }
  virtual void engineIdIs(Kiv::String8 engineId);

  AuthType authType() const { return authType_; }
  virtual void authTypeIs(AuthType authType);

  /// A secret. It is stored as given: nothing here derives or checks it.
  Kiv::String8 authLocalizedKey() const { return authLocalizedKey_; }
  virtual void authLocalizedKeyIs(Kiv::String8 authLocalizedKey);

  PrivacyType privacyType() const { return privacyType_; }
  virtual void privacyTypeIs(PrivacyType privacyType);

  /// A secret, like `authLocalizedKey`.
  Kiv::String8 privacyLocalizedKey() const { return privacyLocalizedKey_; }
  virtual void privacyLocalizedKeyIs(Kiv::String8 privacyLocalizedKey);

  ORVANE_ENTITY_HOOKS(UserBase);

 private:
  Kiv::String8 engineId_;
  AuthType authType_ = authNone;
  Kiv::String8 authLocalizedKey_;
  PrivacyType privacyType_ = privacyNone;
  Kiv::String8 privacyLocalizedKey_;
};

class UserBase::NotifieeConst : public Kiv::EntityReactor<UserBase> {
 public:
  virtual void onEngineId() {}
  virtual void onAuthType() {}
  virtual void onAuthLocalizedKey() {}
  virtual void onPrivacyType() {}
  virtual void onPrivacyLocalizedKey() {}
};

}  // namespace Snmp
