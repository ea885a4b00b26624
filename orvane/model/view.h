#pragma once

#include "orvane/model/entity_hooks.h"
#include "orvane/types/records.h"

namespace Snmp {

/// A named part of the MIB, as subtrees that are in it or cut out of it.
class View : public Kiv::Entity {
 public:
  explicit View(Kiv::Name name) noexcept : Entity(std::move(name)) {}

  Kiv::Name viewName() const { return name(); }

  /// The subtrees by root. The operations are those of `Config`'s value collections.
  using SubtreeMap = Kiv::ValueMap<Kiv::String8, ViewSubtree>;
  using KivSubtree = SubtreeMap::Entry;
  SubtreeMap const& subtreeMap() const { return subtree_; }
  ViewSubtree subtree(Kiv::String8 root) const;
  void subtreeIs(ViewSubtree const& subtree);
  Kiv::Ptr<KivSubtree> newSubtree(ViewSubtree const& subtree);
  ViewSubtree subtreeDel(Kiv::String8 root);
  ViewSubtree subtreeDel(SubtreeMap::Iterator& it);
  void subtreeDelAll();
  void subtreeNotify(Kiv::String8 root);

  ORVANE_ENTITY_HOOKS(View);
  Kiv::Name const& fwkKey() const { return storedName(); }
  [[no_unique_address]] Kiv::HashMapLink fwkHmNext;

 private:
  SubtreeMap subtree_;
};

class View::NotifieeConst : public Kiv::EntityReactor<View> {
 public:
  virtual void onSubtree(Kiv::String8 /*root*/) {}
  virtual void onSubtreekivImmediate() {}
  virtual void onSubtree() {}
};

}  // namespace Snmp
