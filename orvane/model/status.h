#pragma once

#include "orvane/model/entity_hooks.h"

namespace Snmp {

/// The state of the agent.
class Status : public Kiv::Entity {
 public:
  explicit Status(Kiv::Name name) noexcept : Entity(std::move(name)) {}

  /// In seconds.
  double systemStartTime() const { return systemStartTime_; }
  void systemStartTimeIs(double const& systemStartTime);

  /// Whether the last start was a cold one. Unlike every other flag, it starts out true.
  bool coldStart() const { return coldStart_; }
  void coldStartIs(bool coldStart);
  void coldStartIs(Kiv::Pointer auto) = delete;

  bool initialized() const { return initialized_; }
  void initializedIs(bool initialized);
  void initializedIs(Kiv::Pointer auto) = delete;

  ORVANE_ENTITY_HOOKS(Status);

 private:
  double systemStartTime_ = 0.0;
  bool coldStart_ = true;
  bool initialized_ = false;
};

class Status::NotifieeConst : public Kiv::EntityReactor<Status> {
 public:
  virtual void onSystemStartTime() {}
  virtual void onColdStart() {}
  virtual void onInitialized() {}
};

/// Makes a new one on every call; the result holds the only reference.
Kiv::Ptr<Status> statusFactory(Kiv::Name name);

}  // namespace Snmp
