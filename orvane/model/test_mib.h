#pragma once

#include "orvane/model/entity_hooks.h"

namespace Snmp {

/// The objects of the MIB with which notifications are tried out.
class TestMib : public Kiv::Entity {
 public:
  explicit TestMib(Kiv::Name name) noexcept : Entity(std::move(name)) {}

  Kiv::U32 notificationCounter() const { return notificationCounter_; }
  void notificationCounterIs(Kiv::U32 notificationCounter);

  Kiv::String8 notificationComment() const { return notificationComment_; }
  void notificationCommentIs(Kiv::String8 notificationComment);

  ORVANE_ENTITY_HOOKS(TestMib);

 private:
  Kiv::U32 notificationCounter_ = 0;
  Kiv::String8 notificationComment_;
};

class TestMib::NotifieeConst : public Kiv::EntityReactor<TestMib> {
 public:
  virtual void onNotificationCounter() {}
  virtual void onNotificationComment() {}
};

/// Makes a new one on every call; the result holds the only reference.
Kiv::Ptr<TestMib> testMibFactory(Kiv::Name name);

}  // namespace Snmp
