#pragma once

#include <algorithm>
#include <any>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "orvane/framework/collections/hash_map.h"
#include "orvane/framework/log/frame.h"

namespace Kiv {

class StreamAdapter;

struct EntityUriPath {
  String8 path;
};

/// The two paths between which a flow runs. Both are empty for an adapter's own flow-out.
struct ConnectDesc {
  EntityUriPath from;
  EntityUriPath to;
};

namespace NboAttrLog {

/// A place in a circular list of flow-outs. It leaves the list when it dies, so cancelling a
/// flow-out costs nothing. One that is not part of a flow-out is the list's head.
class FlowQueueLink {
 public:
  FlowQueueLink() noexcept = default;
  FlowQueueLink(FlowQueueLink const&) = delete;
  FlowQueueLink& operator=(FlowQueueLink const&) = delete;
  ~FlowQueueLink() { unlink(); }

  bool isLinked() const noexcept { return next_ != this; }
  FlowQueueLink* next() const noexcept { return next_; }

  void unlink() noexcept {
    previous_->next_ = next_;
    next_->previous_ = previous_;
    previous_ = next_ = this;
  }

  void moveToBackOf(FlowQueueLink& head) noexcept {
    unlink();
    next_ = &head;
    previous_ = std::exchange(head.previous_, this);
    previous_->next_ = this;
  }

 private:
  FlowQueueLink* previous_ = this;
  FlowQueueLink* next_ = this;
};

/// What an adapter still has to send, and where it stopped. The base holds the position; each
/// adapter's own class adds the marks that say what is due. Its adapter owns it.
class FlowOut : public PtrInterface, private FlowQueueLink {
 public:
  /// As a start attribute: everything is due.
  static constexpr AttributeId fromTheStart = 0;
  /// As a start attribute: nothing is due until somebody marks it.
  static constexpr AttributeId nothingDue = 0x7fffffff;

  enum DataBit : U8 {
    skipsFullPass = 0x4,  ///< close a collection's transmission without sending its members
    mustRetry = 0x10,     ///< the current attribute could not be written; come back to it
  };

  FlowOut(StreamAdapter& adapter, ConnectDesc connectDesc, AttributeId start) noexcept
      : adapter_(adapter), connectDesc_(std::move(connectDesc)), start_(start), attrId_(start) {}

  ConnectDesc const& connectDesc() const noexcept { return connectDesc_; }

  /// The attribute being worked on, to which anything parked belongs.
  AttributeId attrId() const noexcept { return attrId_; }
  void attrIdIs(AttributeId id) noexcept { attrId_ = id; }

  U8 kivDataBits() const noexcept { return dataBits_; }
  void kivDataBitsIs(U8 bits) noexcept { dataBits_ = bits; }
  bool has(DataBit bit) const noexcept { return (dataBits_ & bit) != 0; }

  /// The key at which a paused walk over a collection goes on.
  std::any& bookmark() noexcept { return bookmark_; }
  /// The position at which a paused string goes on. It shares the value that the send began with.
  std::optional<String8::IteratorConst>& valueIter() noexcept { return valueIter_; }
  bool isParked() const noexcept { return bookmark_.has_value() || valueIter_.has_value(); }

  /// The attributes whose half-sent value the peer must be told to drop.
  std::set<AttributeId> const& pendingAborts() const noexcept { return pendingAborts_; }
  void pendingAbortIs(AttributeId id) { pendingAborts_.insert(id); }
  void pendingAbortDel(AttributeId id) noexcept { pendingAborts_.erase(id); }

  virtual bool hasDirtyAttributes() const { return isParked() || !pendingAborts_.empty(); }

  /// The identifier that what it has half sent began under, where its adapter has been filed anew
  /// since; else none.
  EntityId halfSentUnder() const noexcept { return halfSentUnder_; }
  void halfSentUnderIs(EntityId id) noexcept { halfSentUnder_ = id; }

  /// Whether it covers the whole entity and has not run a step yet.
  bool isWholeAndFresh() const noexcept { return start_ == fromTheStart && !resumeAt_; }

 private:
  friend class Demuxer;

  StreamAdapter& adapter_;
  ConnectDesc connectDesc_;
  AttributeId start_;
  AttributeId attrId_;
  std::optional<AttributeId> resumeAt_;  // the answer of the last step
  U8 dataBits_ = 0;
  std::any bookmark_;
  std::optional<String8::IteratorConst> valueIter_;
  std::set<AttributeId> pendingAborts_;
  // Set by `StreamAdapter::goesOnUnder` as the adapter is filed anew while something is half sent;
  // cleared by the flow-out driver once nothing is (`StreamAdapter::halfSentIsOver`). It goes with
  // the flow-out, which is the only thing that can have something half sent.
  EntityId halfSentUnder_;
};

/// Part of a string that has been received for one entity. The demultiplexer keeps it.
class FlowIn : public PtrInterface {
 public:
  explicit FlowIn(EntityId entityId) noexcept : entityId_(entityId) {}

  /// The attribute that it serves; 0 for none.
  AttributeId aid() const noexcept { return aid_; }
  void aidIs(AttributeId id) noexcept { aid_ = id; }

  std::optional<String8::Iterator>& iter() noexcept { return iter_; }
  bool hasPartialString() const noexcept { return iter_ && iter_->position() != 0; }

  /// Whether the peer is in the middle of sending the string `id`.
  bool isReceiving(AttributeId id) const noexcept { return aid_ == id && hasPartialString(); }

  EntityId const& fwkKey() const noexcept { return entityId_; }
  HashMapLink fwkHmNext;

 private:
  EntityId entityId_;
  AttributeId aid_ = 0;
  std::optional<String8::Iterator> iter_;
};

/// The peer's full transmission of one entity's collections, from its opening marker or mode to
/// its close: which collections it holds open, and the members that it has named so far. It
/// belongs to the adapter that received it on one log, and ends with that adapter's place there,
/// or with the connection. The demultiplexer keeps it.
class Transmission : public PtrInterface {
 public:
  enum class Framing : U8 {
    markers,   ///< each collection by its own markers, one after another
    syncMode,  ///< all of them at once, by a synchronisation mode
  };
  enum class Phase : U8 {
    open,     ///< the peer may still name any member that it has not named
    closing,  ///< the close is being applied: what it has not named is being deleted
    aborted,  ///< the peer gave up; what it had not named stays in doubt for a later close
  };

  /// One collection of the entity: the keys that the peer has named in it, or that are gone for
  /// good, and those that this end had as it opened (marked). Every key that it has not named is in
  /// doubt, whether this end had a member there as it opened or made one since. Once the peer has
  /// given up, what stays in doubt is what was marked and not named: the record then lists those
  /// alone, so that it shrinks from then on and never grows. The adapter's class chooses how to
  /// keep them.
  struct Collection {
    AttributeId id;
    Framing framing;
    Phase phase;
    std::unique_ptr<HashMapGeneric> named;
    std::unique_ptr<HashMapGeneric> marked;  ///< null if there were none
    bool listsDoubt = false;                 ///< `marked` holds all that is in doubt
    /// While nothing but the peer's naming has changed a collection of members that was empty here
    /// as it opened, the keys named are those of its members, and `named` is null. Set as it
    /// opens; cleared, with the keys written down in `named`, before anything else changes the
    /// collection (`Entity::kivMemberChanges`), before the adapter stops hearing it, or as a key
    /// with no member is named; lives at most as long as the collection is open.
    bool namesByPresence = false;
  };

  explicit Transmission(EntityId entityId) noexcept : entityId_(entityId) {}

  /// Null if the peer has not opened `id`.
  Collection* collection(AttributeId id) noexcept {
    auto const found = std::ranges::find(collections_, id, &Collection::id);
    return found != collections_.end() ? &*found : nullptr;
  }
  /// Opens `id` afresh, with nothing named yet.
  Collection& collectionIs(AttributeId id, Framing framing) {
    collectionDel(id);
    return collections_.emplace_back(Collection{id, framing, Phase::open, nullptr, nullptr});
  }
  void collectionDel(AttributeId id) noexcept {
    std::erase_if(collections_, [id](Collection const& each) { return each.id == id; });
  }

  bool empty() const noexcept { return collections_.empty(); }
  std::span<Collection const> collections() const noexcept { return collections_; }
  /// Whether the stream is in the middle of it.
  bool isOpen() const noexcept {
    return std::ranges::any_of(collections_,
                               [](Collection const& each) { return each.phase == Phase::open; });
  }

  EntityId const& fwkKey() const noexcept { return entityId_; }
  HashMapLink fwkHmNext;

 private:
  EntityId entityId_;
  std::vector<Collection> collections_;  // as few as the class has collections
};

// Each slot holds one thing at a time. Filling one that is full is a broken invariant; taking from
// one that is empty gives the default value.

inline void requireEmptySlot(bool isEmpty, char const* condition, int label) noexcept {
  require(isEmpty, condition, "Kiv/NboAttrLogFlow", label);
}

template <class K>
void kivFlowOutBookmarkEnq(Ptr<FlowOut> const& rsc, K const& key) {
  requireEmptySlot(!rsc->bookmark().has_value(), "!rsc->bookmark()", 23);
  rsc->bookmark() = key;
}

template <class K>
K kivFlowOutBookmarkDeq(Ptr<FlowOut> const& rsc) {
  std::any parked = std::exchange(rsc->bookmark(), {});
  return parked.has_value() ? std::any_cast<K>(std::move(parked)) : K{};
}

inline void kivFlowOutValueEnq(Ptr<FlowOut> const& rsc, String8::IteratorConst const& position) {
  requireEmptySlot(!rsc->valueIter(), "!rsc->valueIter()", 51);
  rsc->valueIter() = position;
}

inline String8::IteratorConst kivFlowOutValueDeq(Ptr<FlowOut> const& rsc) {
  String8::IteratorConst position = rsc->valueIter().value_or(String8::IteratorConst());
  rsc->valueIter().reset();
  return position;
}

inline void kivFlowInIteratorIs(FlowIn* rrc, AttributeId aid, String8::Iterator string) {
  requireEmptySlot(!rrc->iter(), "!rrc->iter()", 128);
  rrc->aidIs(aid);
  rrc->iter() = std::move(string);
}

/// The string being received. If there is none: null for `findOnly`, else a new one for `aid`.
inline String8::Iterator* kivFlowInIterator(FlowIn* rrc, AttributeId aid, bool findOnly) {
  if (!rrc->iter() && !findOnly) {
    kivFlowInIteratorIs(rrc, aid, {});
  }
  return rrc->iter() ? &*rrc->iter() : nullptr;
}

inline void kivFlowInIteratorDel(FlowIn* rrc) {
  if (std::exchange(rrc->iter(), {})) {
    rrc->aidIs(0);
  }
}

}  // namespace NboAttrLog
}  // namespace Kiv
