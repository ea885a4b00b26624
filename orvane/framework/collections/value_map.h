#pragma once

#include "orvane/framework/collections/hash_map.h"

namespace Kiv {

/// A value that carries the key under which it is filed.
template <class V>
concept SelfKeyed = requires(V const& value) {
  value.fwkKey();
};

template <class K, class V>
class ValueMap;

/// What a map of plain values links: one value and, unless the value carries it, its key.
template <class K, class V>
class ValueEntry final : public PtrInterface {
 public:
  ValueEntry(K const& key, V value) : key_(key), value_(std::move(value)) {}

  K const& key() const noexcept { return fwkKey(); }
  V const& value() const noexcept { return value_; }

  K const& fwkKey() const noexcept {
    if constexpr (SelfKeyed<V>) {
      return value_.fwkKey();
    } else {
      return key_;
    }
  }
  HashMapLink fwkHmNext;

 private:
  friend class ValueMap<K, V>;

  struct KeyInValue {
    explicit KeyInValue(K const&) {}
  };

  [[no_unique_address]] std::conditional_t<SelfKeyed<V>, KeyInValue, K> key_;
  V value_;
};

/// A `HashMap` of plain values.
template <class K, class V>
class ValueMap : public HashMap<ValueEntry<K, V>, K, V> {
 public:
  using Entry = ValueEntry<K, V>;

  /// The value under `key`, or the default value.
  V value(K const& key) const {
    Entry const* const entry = (*this)[key];
    return entry ? entry->value() : V{};
  }

  /// Links a new entry. It does not look for an equal key.
  Ptr<Entry> newEntry(K const& key, V const& value) {
    auto entry = make<Entry>(key, value);
    this->insert(entry.ptr());
    return entry;
  }

  /// Overwrites in place or inserts. False if an equal value was there already.
  bool valueIs(K const& key, V const& value) {
    Entry* const entry = (*this)[key];
    if (entry && entry->value_ == value) {
      return false;
    }
    store(entry, key, value);
    return true;
  }

  /// Overwrites `entry`, the one under `key`, or links a new entry if it is null. Raises, having
  /// changed nothing, if there is no memory for that.
  void store(Entry* entry, K const& key, V const& value) {
    if (entry) {
      entry->value_ = value;
    } else {
      newEntry(key, value);
    }
  }
};

}  // namespace Kiv
