#pragma once

#include "orvane/model/entity_hooks.h"

namespace Snmp {

/// The defaults that the platform supplies, for `Config::sysConfig` to refer to.
class SysConfig : public Kiv::Entity {
 public:
  explicit SysConfig(Kiv::Name name) noexcept : Entity(std::move(name)) {}

  /// What `Config::chassisId` falls back on.
  Kiv::String8 defaultChassisId() const { return defaultChassisId_; }
  void defaultChassisIdIs(Kiv::String8 defaultChassisId);

  /// What `Config::engineId` falls back on.
  Kiv::String8 defaultEngineId() const { return defaultEngineId_; }
  void defaultEngineIdIs(Kiv::String8 defaultEngineId);

  /// The MIB's sysDescr.
  Kiv::String8 description() const { return description_; }
  void descriptionIs(Kiv::String8 description);

  /// The MIB's sysObjectID.
  Kiv::String8 objectId() const { return objectId_; }
  void objectIdIs(Kiv::String8 objectId);

  ORVANE_ENTITY_HOOKS(SysConfig);

 private:
  Kiv::String8 defaultChassisId_;
  Kiv::String8 defaultEngineId_;
  Kiv::String8 description_;
  Kiv::String8 objectId_;
};

class SysConfig::NotifieeConst : public Kiv::EntityReactor<SysConfig> {
 public:
  virtual void onDefaultChassisId() {}
  virtual void onDefaultEngineId() {}
  virtual void onDescription() {}
  virtual void onObjectId() {}
};

/// Makes a new one on every call; the result holds the only reference.
Kiv::Ptr<SysConfig> sysConfigFactory(Kiv::Name name);

}  // namespace Snmp
