#pragma once

#include "orvane/framework/core/ptr_interface.h"

namespace Kiv {

/// What a member carries to be in a map, as a field named `fwkHmNext`. A member is in one map at a
/// time. Keeping the hash here lets a chain be searched and regrown without touching a key.
class HashMapLink {
 public:
  PtrInterface* next() const noexcept { return next_; }
  U32 reversedHash() const noexcept { return reversedHash_; }

 private:
  friend class HashMapGeneric;

  PtrInterface* next_ = nullptr;
  U32 reversedHash_ = 0;
};

/// The key table of one map type: all that the engine knows of its keys.
class HashMapVTableGeneric {
 public:
  virtual void const* key(PtrInterface const* member) const = 0;
  /// The hash of the member's key, already reversed.
  virtual U32 hash(PtrInterface const* member) const = 0;
  virtual bool keyEquals(void const* key, PtrInterface const* member) const = 0;
  /// A null key sorts before every member.
  virtual bool keyLessThan(void const* key, PtrInterface const* member) const = 0;

 protected:
  ~HashMapVTableGeneric() = default;
};

/// The untyped engine under every `HashMap`. It holds one reference to each member.
///
/// A key's bucket is the top bits of its bit-reversed hash, and each chain is sorted by (reversed
/// hash, key). Doubling the array then splits every chain in two without reordering it, so the
/// members have one *map order* whatever the bucket count. That is what lets a walk be resumed
/// from a key alone, however the map has changed since.
class HashMapGeneric {
 public:
  HashMapGeneric(HashMapGeneric const&) = delete;
  HashMapGeneric& operator=(HashMapGeneric const&) = delete;
  virtual ~HashMapGeneric();

  U32 size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  U32 bucketCount() const noexcept { return bucketCount_; }
  /// Changes with every insertion and removal.
  U32 modificationCount() const noexcept { return modificationCount_; }

  U32 bucketOf(U32 reversedHash) const noexcept {
    return static_cast<U32>(U64{reversedHash} * bucketCount_ >> 32);
  }

 protected:
  explicit HashMapGeneric(HashMapVTableGeneric const& keys) noexcept : keys_(keys) {}

  PtrInterface* chain(U32 bucket) const noexcept { return buckets_[bucket]; }

  void prefetchBucket(U32 bucket) const noexcept { prefetch(&buckets_[bucket]); }

  /// Links `member` behind any member with an equal key.
  void insertG(PtrInterface* member, HashMapLink& link, U32 reversedHash) noexcept;
  /// Unlinks and releases `member`. False, and no change, if it is not in this map.
  bool deleteMemberG(PtrInterface const* member) noexcept;
  void emptyAllBucketsG() noexcept;

  // The three searches give null at the end of the map, and else store the result's bucket.

  /// The first member that is not before `key`.
  PtrInterface* lowerBoundG(void const* key, U32 reversedHash, U32* bucket) const noexcept;
  /// The member after `member`, which need no longer be in the map. The first one, for null.
  PtrInterface* findNextG(PtrInterface const* member, U32* bucket) const noexcept;
  /// The head of the first chain after `*bucket`.
  PtrInterface* findNextBucketG(U32* bucket) const noexcept {
    while (++*bucket < bucketCount_) {
      prefetchAheadOf(*bucket);
      if (PtrInterface* const head = buckets_[*bucket]) {
        return head;
      }
    }
    return nullptr;
  }

 private:
  /// Map order is random in memory, so a walk would wait for each member. Asking for those a few
  /// buckets on lets the waits overlap.
  void prefetchAheadOf(U32 bucket) const noexcept {
    constexpr U32 distance = 16;
    PtrInterface const* const head = buckets_[(bucket + distance) & (bucketCount_ - 1)];
    prefetch(head);
    prefetch(head, linkOffset_);
  }

  HashMapLink& linkOf(PtrInterface const* member) const noexcept;
  bool sortsBefore(void const* key, U32 reversedHash, PtrInterface const* member) const noexcept;
  void maybeGrowG() noexcept;
  void bucketsAre(PtrInterface** buckets, U32 count) noexcept;

  HashMapVTableGeneric const& keys_;
  U32 linkOffset_ = 0;  // of `fwkHmNext` within a member
  U32 modificationCount_ = 0;
  U32 size_ = 0;
  U32 bucketCount_ = 1;  // a power of two
  PtrInterface** buckets_ = &onlyBucket_;
  PtrInterface* onlyBucket_ = nullptr;  // so that a small map allocates nothing
};

}  // namespace Kiv
