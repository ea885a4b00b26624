/*
 * Links, finds, unlinks and regrows members on sorted hash chains, knowing each member only by its
 * pointer and the byte offset of its link. Insertion and removal walk the address of the pointer
 * to patch, so a chain's head needs no special case. Searches stop at the first member past the
 * key, then fall through to later buckets, which works only while every chain stays sorted.
 * Insertion ends with the growth check, and removal of the last member drops the array.
 */
#include "orvane/framework/collections/hash_map_generic.h"

#include <new>
#include <utility>

namespace Kiv {
namespace {

constexpr U32 longestOnlyChain = 4;
constexpr U32 firstArraySize = 16;
constexpr U32 largestArraySize = 1U << 28;

char* addressOf(void const* object) { return static_cast<char*>(const_cast<void*>(object)); }

}  // namespace

HashMapGeneric::~HashMapGeneric() { emptyAllBucketsG(); }

HashMapLink& HashMapGeneric::linkOf(PtrInterface const* member) const noexcept {
  return *reinterpret_cast<HashMapLink*>(addressOf(member) + linkOffset_);
}

bool HashMapGeneric::sortsBefore(void const* key, U32 reversedHash,
                                 PtrInterface const* member) const noexcept {
  U32 const other = linkOf(member).reversedHash_;
  return reversedHash != other ? reversedHash < other : keys_.keyLessThan(key, member);
}

void HashMapGeneric::insertG(PtrInterface* member, HashMapLink& link, U32 reversedHash) noexcept {
  require(!link.next_, "t->fwkHmNext() == 0", "Kiv/HashMap", 333);
  // Until the first insertion this offset is 0 and does not locate a link, so an empty map must
  // not reach linkOf.
  linkOffset_ = static_cast<U32>(addressOf(&link) - addressOf(member));
  link.reversedHash_ = reversedHash;

  void const* const key = keys_.key(member);
  PtrInterface** place = &buckets_[bucketOf(reversedHash)];
  while (*place && !sortsBefore(key, reversedHash, *place)) {
    place = &linkOf(*place).next_;
  }
  link.next_ = std::exchange(*place, member);
  member->referencesInc();
  ++size_;
  ++modificationCount_;
  maybeGrowG();
}

bool HashMapGeneric::deleteMemberG(PtrInterface const* member) noexcept {
  if (empty()) {
    return false;
  }
  HashMapLink& link = linkOf(member);
  PtrInterface** place = &buckets_[bucketOf(link.reversedHash_)];
  for (; *place != member; place = &linkOf(*place).next_) {
    if (!*place) {
      return false;
    }
  }
  *place = std::exchange(link.next_, nullptr);
  ++modificationCount_;
  // The built-in bucket is null again by now: either its last member was just unlinked, or growth
  // cleared it.
  if (--size_ == 0) {
    bucketsAre(&onlyBucket_, 1);
  }
  member->referencesDec();  // last: its destructor may come back to this map
  return true;
}

void HashMapGeneric::emptyAllBucketsG() noexcept {
  for (U32 bucket = 0; !empty(); ++bucket) {
    bucket %= bucketCount_;  // a dying member may have changed the map
    // Deleting the last member shrinks the array to one bucket. If that happens at bucket 9 of 16,
    // the bound check ends the loop before buckets_[9] is read.
    while (bucket < bucketCount_ && buckets_[bucket]) {
      deleteMemberG(buckets_[bucket]);
    }
  }
}

PtrInterface* HashMapGeneric::lowerBoundG(void const* key, U32 reversedHash,
                                          U32* bucket) const noexcept {
  *bucket = bucketOf(reversedHash);
  for (PtrInterface* m = buckets_[*bucket]; m; m = linkOf(m).next_) {
    if (keys_.keyEquals(key, m) || sortsBefore(key, reversedHash, m)) {
      return m;
    }
  }
  return findNextBucketG(bucket);
}

PtrInterface* HashMapGeneric::findNextG(PtrInterface const* member, U32* bucket) const noexcept {
  if (empty()) {
    return nullptr;
  }
  void const* const key = member ? keys_.key(member) : nullptr;
  U32 const reversedHash = member ? linkOf(member).reversedHash_ : 0;
  *bucket = bucketOf(reversedHash);
  PtrInterface* m = buckets_[*bucket];
  // If the member has left, the walk stops at the first one sorting after it. A null key with hash
  // 0 sorts before everything, so it yields the first member.
  while (m && m != member && !sortsBefore(key, reversedHash, m)) {
    m = linkOf(m).next_;
  }
  if (m && m == member) {
    m = linkOf(m).next_;
  }
  return m ? m : findNextBucketG(bucket);
}

void HashMapGeneric::maybeGrowG() noexcept {
  bool const isSmall = bucketCount_ == 1;
  // The fifth member moves a small map to 16 buckets, and the seventeenth doubles that to 32.
  if (size_ <= (isSmall ? longestOnlyChain : bucketCount_) || bucketCount_ == largestArraySize) {
    return;
  }
  // Growing only buys speed. Without the memory for it the chains get longer, and the insertion
  // that has already happened still succeeds.
  U32 const count = isSmall ? firstArraySize : bucketCount_ * 2;
  // The trailing parentheses null every head, which the relinking below tests.
  auto* const grown = new (std::nothrow) PtrInterface*[count]();
  if (!grown) {
    return;
  }
  // The members come in map order, so each one extends the chain of the one before or starts one.
  HashMapLink* previous = nullptr;
  for (U32 from = 0; from < bucketCount_; ++from) {
    prefetchAheadOf(from);
    for (PtrInterface* m = std::exchange(buckets_[from], nullptr); m;) {
      HashMapLink& link = linkOf(m);
      // Reversed hash 0x90000000 falls in bucket 9 of 16 and bucket 18 of 32. A head already set
      // means that the previous member is that chain's tail.
      PtrInterface*& head = grown[U64{link.reversedHash_} * count >> 32];
      (head && previous ? previous->next_ : head) = m;
      previous = &link;
      m = std::exchange(link.next_, nullptr);
    }
  }
  bucketsAre(grown, count);
}

void HashMapGeneric::bucketsAre(PtrInterface** buckets, U32 count) noexcept {
  if (buckets_ != &onlyBucket_) {
    delete[] buckets_;
  }
  buckets_ = buckets;
  bucketCount_ = count;
}

}  // namespace Kiv
