#pragma once

#include "orvane/model/entity_hooks.h"
#include "orvane/types/keys.h"

namespace Snmp {

/// What the users of one group may read, write and be notified of.
class Group : public Kiv::Entity {
 public:
  explicit Group(GroupSpec const& spec) : spec_(spec) {}

  GroupSpec spec() const { return spec_; }
  Kiv::String8 groupName() const { return spec_.name(); }
  ProtocolVersion protocolVersion() const { return spec_.protocolVersion(); }

  /// The SNMP context that the group may reach.
  Kiv::String8 context() const { return context_; }
  void contextIs(Kiv::String8 context);

  /// The least protection that its requests must have.
  AuthLevel authLevel() const { return authLevel_; }
  void authLevelIs(AuthLevel authLevel);

  /// The name of the view that it may read.
  Kiv::String8 readView() const { return readView_; }
  void readViewIs(Kiv::String8 readView);

  /// The name of the view that it may write.
  Kiv::String8 writeView() const { return writeView_; }
  void writeViewIs(Kiv::String8 writeView);

  /// The name of the view of which it may be notified.
  Kiv::String8 notifyView() const { return notifyView_; }
  void notifyViewIs(Kiv::String8 notifyView);

  ORVANE_ENTITY_HOOKS(Group);
  GroupSpec const& fwkKey() const { return spec_; }
  [[no_unique_address]] Kiv::HashMapLink fwkHmNext;

 private:
  GroupSpec spec_;
  Kiv::String8 context_;
  AuthLevel authLevel_ = levelNoAuth;
  Kiv::String8 readView_;
  Kiv::String8 writeView_;
  Kiv::String8 notifyView_;
};

class Group::NotifieeConst : public Kiv::EntityReactor<Group> {
 public:
  virtual void onContext() {}
  virtual void onAuthLevel() {}
  virtual void onReadView() {}
  virtual void onWriteView() {}
  virtual void onNotifyView() {}
};

}  // namespace Snmp
