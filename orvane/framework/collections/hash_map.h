#pragma once

#include <concepts>
#include <iterator>

#include "orvane/framework/collections/hash_map_generic.h"
#include "orvane/framework/core/ptr.h"

namespace Kiv {

/// The hash of a key as the maps use it. An integer is its own hash.
template <class K>
inline U32 reversedHash(K const& key) noexcept {
  if constexpr (std::integral<K>) {
    return bitReverse(static_cast<U32>(key));
  } else {
    return bitReverse(key.hash());
  }
}

/// The key table of the maps of `T` by `K`.
template <class T, class K>
class HashMapVTable final : public HashMapVTableGeneric {
 public:
  void const* key(PtrInterface const* member) const override { return &keyOf(member); }
  U32 hash(PtrInterface const* member) const override { return reversedHash(keyOf(member)); }
  bool keyEquals(void const* key, PtrInterface const* member) const override {
    return *static_cast<K const*>(key) == keyOf(member);
  }
  bool keyLessThan(void const* key, PtrInterface const* member) const override {
    return !key || *static_cast<K const*>(key) < keyOf(member);
  }

 private:
  static K const& keyOf(PtrInterface const* member) {
    static_assert(std::same_as<decltype(std::declval<T const&>().fwkKey()), K const&>);
    return static_cast<T const*>(member)->fwkKey();
  }
};

/// An intrusive hash map of counted members `T`, keyed by `K`, that stand for values `V`.
///
/// A member has a `HashMapLink fwkHmNext` and a `K const& fwkKey() const`, which must not change
/// while it is linked. A key has `==`, `<` and `hash()`, none of which may raise. No operation
/// of the map raises.
///
/// Iterators survive any change of the map, the removal of their own member included: a walk
/// meets a new member exactly if it lies ahead in map order. The map must outlive them.
template <class T, class K, class V = T>
class HashMap : public HashMapGeneric {
 public:
  using Member = T;
  using Key = K;
  using Value = V;
  class IteratorConst;
  class Iterator;
  using TIterator = Iterator;

  HashMap() noexcept : HashMapGeneric(keyTable) {}

  /// The member under `key`, borrowed; null if there is none.
  T* operator[](K const& key) const noexcept {
    U32 const hash = reversedHash(key);
    for (T* m = typed(chain(bucketOf(hash))); m; m = typed(m->fwkHmNext.next())) {
      if (m->fwkHmNext.reversedHash() == hash && m->fwkKey() == key) {
        return m;
      }
    }
    return nullptr;
  }
  bool contains(K const& key) const noexcept { return (*this)[key] != nullptr; }
  /// A hint that `key` will soon be looked up or inserted.
  void expect(K const& key) const noexcept { prefetchBucket(bucketOf(reversedHash(key))); }

  /// Links a member that is in no map. It does not look for an equal key.
  void insert(T* member) noexcept {
    insertG(member, member->fwkHmNext, reversedHash(member->fwkKey()));
  }

  /// Unlinks a member and hands it back; null if it is null or not in this map.
  Ptr<T> remove(Ptr<T> member) noexcept {
    return member && deleteMemberG(member.ptr()) ? std::move(member) : nullptr;
  }
  Ptr<T> erase(K const& key) noexcept { return remove((*this)[key]); }
  void clear() noexcept { emptyAllBucketsG(); }

  Iterator begin() const noexcept { return Iterator(this); }
  std::default_sentinel_t end() const noexcept { return {}; }

  static HashMapVTable<T, K> const* kivVTable() noexcept { return &keyTable; }

 private:
  static T* typed(PtrInterface* member) noexcept { return static_cast<T*>(member); }

  static constexpr HashMapVTable<T, K> keyTable{};
};

/// Walks a map in map order, keeping the member that it stands on alive.
template <class T, class K, class V>
class HashMap<T, K, V>::IteratorConst {
 public:
  /// On the first member. A null map is an empty one.
  explicit IteratorConst(HashMap const* map) noexcept : map_(map) {
    if (map) {
      placeOn(map->findNextG(nullptr, &bucket_));
    }
  }

  /// On the member under `key`, or else on the first one after where it would be.
  IteratorConst(HashMap const* map, K const& key) noexcept : map_(map) {
    if (map) {
      placeOn(map->lowerBoundG(&key, reversedHash(key), &bucket_));
    }
  }

  explicit operator bool() const noexcept { return static_cast<bool>(current_); }
  bool operator==(std::default_sentinel_t) const noexcept { return !current_; }

  /// The current member; null at the end.
  T const* ptr() const noexcept { return current_.ptr(); }
  T const* operator->() const noexcept { return ptr(); }
  K const& key() const noexcept { return current_->fwkKey(); }

  /// Whether it stands on a member whose key is not the default one.
  bool hasBookmark() const { return current_ && !(key() == K{}); }

  /// Moves to the next member. At the end it stays there.
  void advance() noexcept {
    if (!current_) {
      return;
    }
    if (seen_ != map_->modificationCount()) [[unlikely]] {
      placeOn(map_->findNextG(current_.ptr(), &bucket_));
    } else if (PtrInterface* const next = current_->fwkHmNext.next()) {
      current_ = typed(next);
    } else {
      current_ = typed(map_->findNextBucketG(&bucket_));
    }
  }
  IteratorConst& operator++() noexcept {
    advance();
    return *this;
  }

 protected:
  Ptr<T> const& current() const noexcept { return current_; }

 private:
  void placeOn(PtrInterface* member) noexcept {
    seen_ = map_->modificationCount();
    current_ = typed(member);
  }

  U32 seen_ = 0;  // while the map's count equals this, `bucket_` and the member's link hold
  U32 bucket_ = 0;
  HashMap const* map_;
  Ptr<T> current_;
};

/// The same walk with the members open to change. Range-`for` uses it.
template <class T, class K, class V>
class HashMap<T, K, V>::Iterator : public IteratorConst {
 public:
  using IteratorConst::IteratorConst;

  T* ptr() const noexcept { return this->current().ptr(); }
  T* operator->() const noexcept { return ptr(); }
  Ptr<T> const& operator*() const noexcept { return this->current(); }
  Iterator& operator++() noexcept {
    this->advance();
    return *this;
  }
};

}  // namespace Kiv
