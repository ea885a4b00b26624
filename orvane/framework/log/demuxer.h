#pragma once

#include <array>
#include <map>
#include <set>
#include <vector>

#include "orvane/framework/entity/dir.h"
#include "orvane/framework/log/names.h"
#include "orvane/framework/log/stream_adapter.h"

namespace Kiv::NboAttrLog {

/// Which ends of a log may write. It covers every adapter on the log and every root announcement.
struct Access {
  bool thisEndWrites = false;
  bool peerWrites = false;

  static constexpr Access source() { return {true, false}; }
  static constexpr Access replica() { return {false, true}; }
  /// Either end may write, though only one at a time: nothing arbitrates.
  static constexpr Access shared() { return {true, true}; }
};

/// Whether every demultiplexer checks the relations between its records after each frame, each
/// flow-out step and its close, and stops the process if one does not hold. On in builds with
/// `ORVANE_CHECKS_INVARIANTS`, as the sanitizers' are, and wherever a program switches it on.
extern bool checksInvariants;

/// What the owner of a log decides.
struct Options {
  End end;
  Access access;
  /// Where the peer's roots are looked for and entered. If null, the log makes one of its own.
  Ptr<Dir> dir = nullptr;
  /// Shown in errors.
  String8 peerName = {};
  /// Handed to every adapter, if not null.
  Ptr<MsgChannel::Constrainer::KivEntry> channel = nullptr;
};

/// One end of an attribute log, short of moving the bytes. It cuts the input into frames and hands
/// each to its adapter, takes turns among the flow-outs, and owns the adapters and the roots.
class Demuxer : public PtrInterface {
 public:
  explicit Demuxer(Options options);
  ~Demuxer() override;

  Ptr<Out> const& out() const noexcept { return out_; }
  Ptr<Dir> const& dir() const noexcept { return dir_; }

  Access access() const noexcept { return access_; }
  void accessIs(Access access) noexcept;

  // Its health.

  bool isOpen() const noexcept { return in_->demuxer() != nullptr; }
  /// Frees every adapter and flow, and lets go of the roots. It may be called from any reactor.
  void close() noexcept;
  /// Closes, keeping `reason` as the last error.
  void fail(std::string_view reason) noexcept;
  void failWithCurrentException() noexcept;
  /// For what a local change raised: a write where this end may not write is counted as refused,
  /// and any other failure, which has lost the change, closes.
  void refuseOrFailWithCurrentException() noexcept;

  std::string_view lastError() const noexcept { return {error_.data(), errorSize_}; }
  U64 refusedMessages() const noexcept { return refusedMessages_; }
  U64 unknownEntities() const noexcept { return unknownEntities_; }
  U64 unknownEnums() const noexcept { return unknownEnums_; }
  void countRefusal(std::string_view reason) noexcept;
  void unknownEntitiesInc() noexcept { ++unknownEntities_; }
  void unknownEnumsInc(U32 count) noexcept { unknownEnums_ += count; }

  // Adapters and roots.

  /// The adapter filed under `id`, borrowed; or null.
  StreamAdapter* reactor(EntityId id) const noexcept { return adapters_[id]; }
  /// Whether this end has issued `id`.
  bool isIssuedHere(EntityId id) const noexcept;
  /// The one of a member's `names` that this end issued, the filed one first; or none.
  EntityId issuedHereOf(MemberNames names) const noexcept {
    return isIssuedHere(names.filed)   ? names.filed
           : isIssuedHere(names.other) ? names.other
                                       : EntityId::none();
  }
  /// The adapter that the peer means by `id`, borrowed; or null. It may have another name here.
  StreamAdapter* addressee(EntityId id) const noexcept {
    StreamAdapter* const adapter = reactor(id);
    return adapter || names_.size() == 0 ? adapter : addresseeByOtherName(id);
  }
  /// Whether `id` named a member here whose removal this end has told the peer of since: the peer,
  /// which speaks of it, has yet to hear of that. See `Names` for how long that is known.
  bool hasForgotten(EntityId id) const noexcept {
    return names_.size() != 0 && names_.state(id) == Names::State::departed;
  }
  Names const& names() const noexcept { return names_; }

  // A member's names as it leaves its collection here. See `Names` for the states.

  /// Takes the memory that a member leaving its collection needs, its departure and its names,
  /// before it leaves. Raises `std::bad_alloc`, having changed nothing that anyone can see.
  void makeRoomForDeparture();
  /// A member of `owner`'s entity has left its collection here; see `StreamAdapter::departureIs`.
  /// Without the room that `makeRoomForDeparture` made, the connection fails: the removal would
  /// go untold.
  void departureIs(StreamAdapter const& owner, StreamAdapter::Departure departure) noexcept;
  /// The latest departure from `owner`'s entity, taken off the record; or none.
  StreamAdapter::Departure takeDeparture(StreamAdapter const& owner) noexcept;
  /// The peer is to hear that the member has gone: by a removal that this end has written or
  /// will write, or by a member of this end's that takes its place there. None of its names names
  /// anything here from now on. A member that leaves without that, as where the peer's
  /// transmission holds its removal back, needs no call: the peer may name it again, and that
  /// makes it here.
  void departedIs(MemberNames names) noexcept;
  /// The removal that `departedIs` was told of waited, and will not go: the peer's word on the
  /// key came first. The peer may still hold the member under its names, and name it again.
  void departureUndoneIs(MemberNames names) noexcept;

  /// The peer has removed a member of `owner`'s, which this end had announced under a name of its
  /// own: should the frame that follows announce the member made anew, and the peer file it under
  /// that name, the new member takes the name as well. The owner keeps it until that frame has been
  /// applied, and is then told to forget it.
  void vacatedAtIs(StreamAdapter& owner) noexcept { vacatedAt_ = &owner; }

  /// Files `adapter` under `id`, which the peer gives its entity as it announces it. The name that
  /// it went by here, this end's own if it had one, names it as well.
  void peerNames(StreamAdapter& adapter, EntityId id);
  /// `id` names `adapter` as well, for as long as the adapter is filed.
  void otherNameIs(StreamAdapter& adapter, EntityId id);
  U32 reactorCount() const noexcept { return adapters_.size(); }
  /// Unfiles an adapter, with its flows, and hands it back.
  Ptr<StreamAdapter> reactorDel(EntityId id) noexcept;

  /// Makes sure that the peer may give `id` to `entity`, which is null if it is yet to be made.
  /// If `id` still names a member that was deleted at this end, that one is taken off the log.
  /// Raises `RangeException` if it is reserved or names any other entity.
  void checkEphemeralEntityDeletion(Entity const* entity, EntityId id);

  /// The identifier of `entity`, which is announced as a root unless it is on the log already.
  EntityId publish(Entity& entity);

  /// Stops the process if a relation between its records does not hold. See `checksInvariants`.
  void checkInvariants() const noexcept;

  // Input.

  /// Where to put bytes from the peer, and how many were put there.
  std::span<char> inputSpace();
  void inputArrived(std::size_t bytes) noexcept { in_->buffer_.grow(bytes); }
  /// Applies every frame that has arrived whole.
  void applyInput() noexcept;
  /// Whether the peer is in the middle of a frame, a string or a full transmission.
  bool hasIncompleteInput() const noexcept;

  /// Borrowed; null if the entity has none.
  FlowIn* flowIn(EntityId id) const noexcept { return flowIns_.empty() ? nullptr : flowIns_[id]; }
  FlowIn* flowInIs(EntityId id);
  void flowInDel(EntityId id) noexcept { flowIns_.erase(id); }

  /// Borrowed; null if the peer is sending the entity no full transmission.
  Transmission* transmission(EntityId id) const noexcept {
    if (transmissions_.empty()) {
      return nullptr;
    }
    if (!lastSought_.isKnown || lastSought_.id != id) {
      lastSought_ = {true, id, transmissions_[id]};
    }
    return lastSought_.found;
  }
  Transmission& transmissionIs(EntityId id);
  void transmissionDel(EntityId id) noexcept {
    transmissions_.erase(id);
    lastSought_ = {};
  }
  /// The member that the peer's naming is making or finding in a collection whose names its
  /// members keep (`Transmission::Collection::namesByPresence`): its owner's identifier here, the
  /// collection and the key, borrowed. The key is null between makings.
  struct Making {
    EntityId owner;
    AttributeId id = 0;
    void const* key = nullptr;
  };
  Making const& making() const noexcept { return making_; }
  void makingIs(Making making) noexcept { making_ = making; }
  /// False while no full transmission holds anything in doubt.
  bool hasTransmissions() const noexcept { return !transmissions_.empty(); }
  /// False while the peer is sending no string in parts and no full transmission, so that no local
  /// change can collide with anything: the one question that a change asks in the common case.
  bool isReceivingInParts() const noexcept { return !flowIns_.empty() || hasTransmissions(); }
  /// How many removals the adapters on this log hold back, which the peer's transmissions may
  /// overrule: kept by the adapters as each begins and ends, so that the end of a transmission
  /// looks for them only where there are any.
  U32 heldBackRemovals() const noexcept { return heldBackRemovals_; }
  void heldBackRemovalsInc() noexcept { ++heldBackRemovals_; }
  void heldBackRemovalsDec(U32 count = 1) noexcept { heldBackRemovals_ -= count; }

  // Flow-outs.

  /// Gives `adapter` a flow-out, unless it has one, and schedules it.
  FlowOut& createFlowOut(StreamAdapter& adapter, ConnectDesc const& connectDesc, AttributeId start);
  bool hasRunnableFlowOut() const noexcept { return runnable_.isLinked(); }
  bool hasFlowOut() const noexcept { return hasRunnableFlowOut() || waiting_.isLinked(); }
  /// Runs steps, one adapter after another in turn, for as long as there is room.
  void runFlowOuts() noexcept;

 private:
  friend class Kiv::StreamAdapter;

  using RootKey = std::pair<KivType const*, Name>;
  struct Root {
    Ptr<StreamAdapter> adapter;
    Ptr<Entity> entity;
  };

  void errorIs(std::string_view reason) noexcept;
  StreamAdapter* addresseeByOtherName(EntityId id) const noexcept;
  void checkInvariantsIfAsked() const noexcept {
    if (checksInvariants) [[unlikely]] {
      checkInvariants();
    }
  }

  EntityId newEntityId() noexcept;
  ReactorFlags rootFlags() const noexcept;
  void file(StreamAdapter& adapter, EntityId id);
  void forget(StreamAdapter& adapter) noexcept;
  void forgetOtherName(StreamAdapter& adapter) noexcept;
  bool isOfThisEndsRange(EntityId id) const noexcept;
  U64 ordinal(EntityId id) const noexcept;  // counted from before this end's first
  /// Drops what the peer has half sent to the entity under `id`.
  void forgetInput(EntityId id) noexcept;
  void holdAsRoot(StreamAdapter& adapter);
  static void announceRoot(StreamAdapter& adapter);

  bool acceptPreamble();
  /// Delivers the next frame if it has arrived whole, and counts it if the adapter refuses it.
  bool applyNextFrame();
  void deliver(MsgHeader const& header);
  void receiveRoot();

  void step(FlowOut& flow);
  void wakeFlowOuts() noexcept;
  static void unschedule(FlowOut& flow) noexcept { flow.unlink(); }

  Ptr<In> in_;
  Ptr<Out> out_;
  End end_;
  Access access_;
  Ptr<Dir> dir_;
  Ptr<MsgChannel::Constrainer::KivEntry> channel_;
  U64 serial_ = 0;  // in the manager
  EntityId lastEntityId_;
  bool hasSeenPreamble_ = false;

  // Filed by `file`, unfiled by `forget`; each lives as long as its adapter is on the log.
  HashMap<StreamAdapter, EntityId> adapters_;
  // Made as the peer begins a string or a transmission, dropped as it ends one, or with the
  // adapter's place on the log.
  HashMap<FlowIn, EntityId> flowIns_;
  HashMap<Transmission, EntityId> transmissions_;
  // The last of them that `transmission` looked up, or its absence: each change that a frame brings
  // asks for the same one. Set by `transmission`; forgotten by whatever changes `transmissions_`,
  // so it lives as long as that stays as it is.
  struct Sought {
    bool isKnown = false;
    EntityId id;
    Transmission* found = nullptr;
  };
  mutable Sought lastSought_;
  // Set and cleared by an adapter's class around one making (`making`), and cleared by `close`; so
  // it is clear between frames.
  Making making_;
  // Every other name: kept by the operations above; emptied by `close`.
  Names names_;
  // Raised and lowered by the adapters that hold removals back; set to none by `close`, whose
  // adapters leave with them.
  U32 heldBackRemovals_ = 0;
  std::size_t mostAdapters_ = 0;  // the most that were filed at once, for the window of `names_`
  // Set by `vacatedAtIs` as a removal is applied; taken, and the adapter told, once the frame
  // after it has been applied, or by `close`. So at most one adapter keeps a vacated name.
  Ptr<StreamAdapter> vacatedAt_;
  // Added by `departureIs` as a member of an owner's entity leaves its collection; taken by the
  // owner's handling of that removal, or once the removal has been told
  // (`Entity::kivDepartureDecided`); dropped by `forget` as the owner leaves, and by `close`. Each
  // lives for the length of one removal, so it holds one for each removal under way here, a
  // removal that a reactor makes meanwhile included; `makeRoomForDeparture` makes room for one
  // more before a member leaves.
  struct Departing {
    StreamAdapter const* owner = nullptr;
    StreamAdapter::Departure departure;
  };
  std::vector<Departing> departing_;
  // Held by `holdAsRoot` as a root is published or received; let go by `forget` and `close`.
  std::map<RootKey, Root> roots_;
  std::vector<Ptr<Entity>> displacedRoots_;  // kept until the step that displaced them is over
  FlowQueueLink runnable_;
  FlowQueueLink waiting_;  // those that made no progress, until something happens

  // Fixed storage, since the error to be kept may be that memory has run out.
  std::array<char, 512> error_{};
  std::size_t errorSize_ = 0;
  U64 refusedMessages_ = 0;
  U64 unknownEntities_ = 0;
  U64 unknownEnums_ = 0;
};

/// Raises the `InternalException` with which a write by a read-only peer is refused.
[[noreturn]] void throwReadOnlyProxy(String8 const& fullName, Out const& out);

}  // namespace Kiv::NboAttrLog
