#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "orvane/attrlog/replicator.h"
#include "orvane/framework/core/bit_set.h"

namespace Snmp {

/// A set of keys for each collection of a class, by the collection's position, each made as it is
/// first needed. Each key carries a `Value`.
template <class Value>
class KeySets {
 public:
  template <class Key>
  using Keys = Kiv::ValueMap<Key, Value>;

  /// Null if there have never been any.
  template <class Key>
  Keys<Key>* find(int position) const noexcept {
    auto const index = static_cast<std::size_t>(position);
    return index < slots_.size() ? static_cast<Keys<Key>*>(slots_[index].get()) : nullptr;
  }
  template <class Key>
  Keys<Key>& at(int position) {
    std::unique_ptr<Kiv::HashMapGeneric>& keys = slot(position);
    if (!keys) {
      keys = std::make_unique<Keys<Key>>();
    }
    return *static_cast<Keys<Key>*>(keys.get());
  }
  /// Takes `key` out; gives what it carried, or the default if it was not in the set.
  template <class Key>
  Value erase(int position, Key const& key) noexcept {
    Keys<Key>* const keys = find<Key>(position);
    auto const removed = keys ? keys->erase(key) : nullptr;
    return removed ? removed->value() : Value{};
  }
  bool empty() const noexcept {
    return std::ranges::all_of(slots_, [](auto const& keys) { return !keys || keys->empty(); });
  }

  /// Whether `key` is in the set.
  template <class Key>
  bool contains(int position, Key const& key) const noexcept {
    Keys<Key> const* const keys = find<Key>(position);
    return keys && (*keys)[key];
  }

 private:
  std::unique_ptr<Kiv::HashMapGeneric>& slot(int position) {
    auto const index = static_cast<std::size_t>(position);
    if (index >= slots_.size()) {
      slots_.resize(index + 1);
    }
    return slots_[index];
  }

  std::vector<std::unique_ptr<Kiv::HashMapGeneric>> slots_;  // most classes need few
};

/// What is due in one flow-out: a bit for each attribute, and a set of keys for each collection.
///
/// It records *that* something changed, never what to. The value is read when it is written, so
/// any number of changes make one message, and a slow reader costs no memory for each change.
class FlowRecord : public Kiv::NboAttrLog::FlowOut {
 public:
  static constexpr int maxAttributes = 64;

  template <class Key>
  using DirtyKeys = KeySets<bool>::Keys<Key>;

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
    return dirtyKeys_.find<Key>(position);
  }

  template <class Key>
  void keyIsDirty(int position, Key const& key, bool flag = true) {
    dirtyKeys_.at<Key>(position).valueIs(key, flag);
  }

  /// Gives the flag with which the key was entered; false if it was not.
  template <class Key>
  bool keyIsClean(int position, Key const& key) noexcept {
    return dirtyKeys_.erase(position, key);
  }

  bool hasDirtyAttributes() const override;

 private:
  Kiv::BitSet<maxAttributes, Kiv::U64> due_;
  KeySets<bool> dirtyKeys_;  // most flow-outs need none
};

}  // namespace Snmp
