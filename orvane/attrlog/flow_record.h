#pragma once

#include <memory>
#include <vector>

#include "orvane/attrlog/replicator.h"
#include "orvane/framework/core/bit_set.h"

namespace Snmp {

/// What is due in one flow-out: a bit for each attribute, and a set of keys for each collection.
///
/// It records *that* something changed, never what to. The value is read when it is written, so
/// any number of changes make one message, and a slow reader costs no memory for each change.
class FlowRecord : public Kiv::NboAttrLog::FlowOut {
 public:
  static constexpr int maxAttributes = 64;

  template <class Key>
  using DirtyKeys = Kiv::ValueMap<Key, bool>;

  /// Everything from `start` on is due. A negative `start` counts as a very large one.
  FlowRecord(Kiv::StreamAdapter& adapter, AdapterClass const& adapterClass,
             Kiv::ConnectDesc const& connectDesc, Kiv::AttributeId start) noexcept;

  /// Of the attribute at `position`: whether its value, or for a collection a full transmission,
  /// is still to be written.
  bool isDue(int position) const noexcept { return due_.test(position); }
  void isDueIs(int position, bool due) noexcept { due_.bitIs(position, due); }
  void kivIsIsNondestructingDirtyIs(bool dirty) noexcept { isDueIs(0, dirty); }

  /// The keys whose state is still to be written, or null if there have never been any.
  template <class Key>
  DirtyKeys<Key>* dirtyKeys(int position) const noexcept {
    auto const index = static_cast<std::size_t>(position);
    return index < dirtyKeys_.size() ? static_cast<DirtyKeys<Key>*>(dirtyKeys_[index].get())
                                     : nullptr;
  }

  template <class Key>
  void keyIsDirty(int position, Key const& key, bool flag = true) {
    keysIn<Key>(dirtyKeys_, position).valueIs(key, flag);
  }

  /// A member under `key` that the peer may know left while that could only be marked. Should
  /// another member be told of there before the mark is written, the removal goes first, so that
  /// the peer does not take the new member for the one it knew.
  template <class Key>
  void removalIsDue(int position, Key const& key) {
    keysIn<Key>(removals_, position).valueIs(key, true);
  }
  /// Whether it was, which it is no longer.
  template <class Key>
  bool removalWasDue(int position, Key const& key) noexcept {
    auto const index = static_cast<std::size_t>(position);
    auto* const keys =
        index < removals_.size() ? static_cast<DirtyKeys<Key>*>(removals_[index].get()) : nullptr;
    return keys && keys->erase(key);
  }

  /// Gives the flag with which the key was entered; false if it was not.
  template <class Key>
  bool keyIsClean(int position, Key const& key) noexcept {
    DirtyKeys<Key>* const keys = dirtyKeys<Key>(position);
    auto const removed = keys ? keys->erase(key) : nullptr;
    return removed && removed->value();
  }

  bool hasDirtyAttributes() const override;

 private:
  using Slots = std::vector<std::unique_ptr<Kiv::HashMapGeneric>>;

  static std::unique_ptr<Kiv::HashMapGeneric>& slot(Slots& slots, int position);
  template <class Key>
  static DirtyKeys<Key>& keysIn(Slots& slots, int position) {
    std::unique_ptr<Kiv::HashMapGeneric>& keys = slot(slots, position);
    if (!keys) {
      keys = std::make_unique<DirtyKeys<Key>>();
    }
    return *static_cast<DirtyKeys<Key>*>(keys.get());
  }

  Kiv::BitSet<maxAttributes, Kiv::U64> due_;
  Slots dirtyKeys_;  // most flow-outs need none
  Slots removals_;
};

}  // namespace Snmp
