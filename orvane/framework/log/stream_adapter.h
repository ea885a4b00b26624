#pragma once

#include "orvane/framework/entity/relay.h"
#include "orvane/framework/log/flow.h"
#include "orvane/framework/log/msg_channel.h"
#include "orvane/framework/log/names.h"
#include "orvane/framework/log/out.h"
#include "orvane/framework/reflect/kiv_attr.h"

namespace Kiv {

/// Stands for one entity on one attribute log.
///
/// A derived class decides *what* to write and applies what arrives. This base answers its
/// questions about *when*, and whether two processes end up equal depends on those answers; see
/// docs/attribute-log.md. The demultiplexer owns the adapter for as long as it is on the log.
class StreamAdapter : public RelayOwner<PtrInterface::NotifieeConst> {
 public:
  using Flag = Kiv_BitSet::Flag;

  enum class SyncMode : U32 {
    unsynchronized = 0,
    synchronized = 1,
    synchronizing = 2,  ///< the peer is sending everything; what it leaves out is gone
  };
  /// Raises `RangeException` for a number that is no mode.
  static SyncMode SyncModeInstance(U32 number);

  enum class AttrTransactionType : U8 { open = 0, abort = 1, close = 2 };

  /// The fields of a message's header that its adapter does not interpret.
  struct DeserializationOptions {
    U32 code = NboAttrLog::MsgHeader::plain;
  };

  class HandlingScheduledFlowOutAnchor;

  ~StreamAdapter() override;

  bool isStreamAdapter() const final { return true; }
  bool has(U32 flags) const noexcept { return kiv_bitSet().has(flags); }

  /// The flags that the adapter of a member takes over from its owner's.
  static constexpr Kiv_BitSet inheritedFlagsMask() noexcept { return 0xffffc3cf; }

  // Its place.

  /// Borrowed; null once the entity has died.
  Entity* kivNotifierEntity() const noexcept { return static_cast<Entity*>(rawNotifier()); }
  /// Null once it has left its log.
  Ptr<NboAttrLog::Out> const& nboAttrLogOut() const noexcept { return out_; }
  NboAttrLog::Demuxer* streamDemuxer() const noexcept { return out_ ? out_->demuxer() : nullptr; }
  MsgChannel::Constrainer::KivEntry* msgChannel() const noexcept { return msgChannel_.ptr(); }

  /// The identifier that it is filed under here, and that it answers to.
  EntityId entityId() const noexcept { return entityId_; }
  /// The identifier that what this end sends of it goes under: the one that it is filed under,
  /// unless a string or a full transmission that began under an earlier one is still half sent.
  EntityId nameAtPeer() const noexcept {
    EntityId const earlier = flowOut_ ? flowOut_->halfSentUnder() : EntityId::none();
    return earlier != EntityId::none() ? earlier : entityId_;
  }
  /// Its flow-out has finished what it had half sent, if anything: what follows goes under the
  /// identifier that it is filed under.
  void halfSentIsOver() noexcept {
    if (flowOut_) {
      flowOut_->halfSentUnderIs(EntityId::none());
    }
  }
  /// Whether the peer chose the identifier.
  bool hasUnifiedEntityId() const noexcept { return hasUnifiedEntityId_; }
  /// Whether its demultiplexer knows it by that identifier.
  bool isFiled() const noexcept;

  /// Files the adapter under `id`, forgetting any other identifier together with its flow-in.
  void doEntityIdIs(EntityId id, NboAttrLog::Demuxer& demuxer, bool unified);
  /// Gives it an identifier of this end's, unless it has one.
  void doAssignEntityId();
  /// Readies a new adapter to be announced: an identifier, and a whole flow-out to follow.
  void kivOnInit();

  /// Leaves its log and, unless `out` is null, is announced as a root on that one.
  virtual void doRemountSelf(Ptr<NboAttrLog::Out> const& out);
  /// Takes the access flags from its connection.
  void followAccess() noexcept;
  /// A member never has more access than its owner.
  void doFixChildFlags(StreamAdapter& child) const noexcept;

  SyncMode syncMode() const noexcept { return static_cast<SyncMode>(syncMode_); }
  virtual void syncModeIs(SyncMode mode) { syncMode_ = static_cast<U8>(mode); }

  // Sending.

  /// Announces the entity as a root.
  virtual void doSerializeOrphan() = 0;
  /// Schedules the entity's first transmission. True if there is a log to send it on.
  bool kivInstantiateSerialize();
  /// Schedules a flow-out of the whole entity, after any that is under way. It writes nothing.
  void doThis();

  Ptr<NboAttrLog::FlowOut> const& flowOut() const noexcept { return flowOut_; }
  /// Makes a flow-out with everything from `start` on due. The demultiplexer installs it.
  virtual Ptr<NboAttrLog::FlowOut> flowOutIs(ConnectDesc const& connectDesc, AttributeId start) = 0;
  /// One step: writes what is due from `id` on, and answers where to go on, or 0 at the end.
  virtual AttributeId handleAttrFlowOut(AttributeId id) = 0;
  /// Drops what is parked in `flow`.
  virtual void freeResyncState(Ptr<NboAttrLog::FlowOut> const& flow) = 0;

  /// Whether a step may go on. Nothing is drained during one, so a "no" stands until it ends.
  bool continueFlowOut() const noexcept { return out_ && out_->hasRoomForChunk(); }
  /// Asked while a flow-out is open: true within a step, false outside, where changes only mark.
  bool prepareImmediateTransmission(AttributeId id);
  void sendTransactionMarker(AttributeId id, AttrTransactionType type, U32 count);

  // Receiving.

  /// Applies the message at which the reverse log stands. Given an input of the caller's instead,
  /// it reads the message from that and answers with this end's own state.
  virtual void handleAttrDeserialization(AttributeId id, DeserializationOptions options, U32 size,
                                         Ptr<NboAttrLog::In> const& in) = 0;
  /// The base forgets the attribute's flow-in at a marker that ends it.
  virtual void handleAttrTransaction(AttributeId id, AttrTransactionType type, U32 count);
  /// A message that the derived class has no case for. Raises `UnknownAttrException`.
  [[noreturn]] void doBaseKivNboAttrLogSaMsg(AttributeId id) const;

  /// Borrowed; null if nothing is half received.
  NboAttrLog::FlowIn* flowIn() const noexcept;
  /// Whether the peer is in the middle of the string `id`, or of the collection `id` between its
  /// markers. What it may still name under a synchronisation mode is a question for the adapter.
  bool handlingFlowInFor(AttributeId id) const noexcept;
  /// Borrowed; null if the peer is sending the entity no full transmission.
  NboAttrLog::Transmission* transmission() const noexcept;
  /// Puts the members of a root that the peer has just bound to an entity of this end's on the log
  /// too, yet to be announced. The base has no members.
  virtual void attachMembers() {}
  /// The same for a root that the peer has announced anew, which knows none of the identifiers
  /// that this end gave its members: they come back on the log afresh.
  virtual void reattachMembers() {}
  /// See `Entity::kivMemberChanges`. The base keeps nothing by its members.
  virtual void memberChanges(AttributeId /*id*/, void const* /*key*/, bool /*arrives*/) {}

  // Access belongs to the connection. These two let a derived class make exceptions; ours make
  // none.

  virtual bool readOnlyRemoteOk(AttributeId /*id*/) const { return false; }
  virtual bool convertedToWritable() { return false; }
  /// Raises `ReadOnlyException`. `attr` is null if the types were not registered.
  [[noreturn]] void doThrowReadOnly(KivAttr const* attr) const;

  /// The names of a member that has just left the collection `collection` of this adapter's
  /// entity, until this adapter has decided whether the peer hears of that.
  struct Departure {
    Entity const* member = nullptr;  // borrowed: the removal holds it for as long as it is told
    NboAttrLog::MemberNames names;
    /// A full transmission of one of the member's collections that its leaving cut short, and the
    /// identifier that it went under: ended by the abort marker, as the removal follows. Should
    /// the member live on at the peer, the removal not having gone, it is closed there.
    AttributeId cutShort = 0;
    EntityId cutShortUnder;
  };
  /// Set as the member leaves, and taken by this adapter's handling of its removal, which may find
  /// none: a member that was not on the log has no names. The log keeps it, with any other
  /// removal's that is under way there. One that an adapter off the log is given is nobody's.
  void departureIs(Departure departure) noexcept;
  Departure takeDeparture() noexcept;
  /// The member is removed here: it leaves the log, and the peer, which will delete its own, is
  /// told to drop what it had half received. What `departureIs` is to keep.
  Departure leaveLogAsRemoved(Entity const& member) noexcept;
  /// For a departure whose removal does not go to the peer: the transmission that it cut short
  /// ends with the closing marker, where it stands.
  void closeWhatWasCutShort(Departure const& departure) noexcept {
    closeCutShort(departure.cutShort, departure.cutShortUnder);
  }
  /// Closes the transmission of the collection `collection` that went under `under`, if any.
  void closeCutShort(AttributeId collection, EntityId under) noexcept;
  NboAttrLog::MemberNames names() const noexcept { return {entityId_, otherEntityId_}; }
  /// The names of the members whose removal this adapter holds back, two for each: for the checks
  /// of `Demuxer::checkInvariants`, and to count them off as the adapter leaves its log.
  virtual void collectHeldBackNames(std::vector<EntityId>& into) const { static_cast<void>(into); }

  /// Whether each removal that this adapter holds back lies under a transmission from the peer
  /// that is still open: of its collection, or of one that holds the entity or a member above it.
  /// For `Demuxer::checkInvariants`.
  virtual bool holdsBackOnlyWhatIsOpen() const noexcept { return true; }

  void onZeroReferences() override { leaveLog(); }
  /// Told once the frame after the removal that left it a vacated name has been applied: the name
  /// can no longer be given to the member that the peer makes anew. See `Demuxer::vacatedAtIs`.
  virtual void forgetVacated() noexcept {}
  /// Told as it leaves an open log, before the log forgets it.
  virtual void leavingLog(NboAttrLog::Demuxer& demuxer) noexcept { static_cast<void>(demuxer); }
  /// Counts a refused local write. Any other failure has lost a change and closes the connection,
  /// so that the next one brings the replica back in step.
  void onNotificationException(AttributeId id) override;

  EntityId const& fwkKey() const noexcept { return entityId_; }
  [[no_unique_address]] HashMapLink fwkHmNext;

 protected:
  StreamAdapter(Kiv_BitSet flags, Ptr<NboAttrLog::Out> out, PtrInterface* channel) noexcept;

 private:
  friend class NboAttrLog::Demuxer;

  void onNotifierGone() noexcept override { leaveLog(); }
  void leaveLog() noexcept;
  /// Tells the peer, as the adapter leaves an open log, to let go of what it has half received.
  AttributeId endWhatIsHalfSent(NboAttrLog::Demuxer& demuxer,
                                AttrTransactionType cutShortEnds) noexcept;
  /// It is about to be filed under another identifier than `filed`: whatever its flow-out has half
  /// sent under that goes on under it, since the peer may know that alone.
  void goesOnUnder(EntityId filed) noexcept;
  void installFlowOut(Ptr<NboAttrLog::FlowOut> flow) noexcept;

  // Every entity on a log has an adapter, so the small fields go together: a mode in a byte.
  U8 syncMode_ = static_cast<U8>(SyncMode::unsynchronized);
  bool hasUnifiedEntityId_ = false;   // set whenever `doEntityIdIs` files it
  bool wholeFlowOutFollows_ = false;  // set by `doThis` during a flow-out; taken as it ends
  bool isRoot_ = false;               // set by `Demuxer::holdAsRoot`, cleared as it is let go
  EntityId entityId_;
  // One that names it as well (see Demuxer::peerNames): set by `Demuxer::otherNameIs`, cleared
  // by `Demuxer::forgetOtherName` as the adapter is filed anew or leaves its log.
  EntityId otherEntityId_;
  Ptr<NboAttrLog::Out> out_;
  Ptr<MsgChannel::Constrainer::KivEntry> msgChannel_;
  // Installed by `Demuxer::createFlowOut`, dropped when a step finds nothing due or the adapter
  // leaves its log.
  Ptr<NboAttrLog::FlowOut> flowOut_;
};

/// Marks an adapter that has a flow-out, and its log, as being inside a step for a scope.
class StreamAdapter::HandlingScheduledFlowOutAnchor {
 public:
  /// The adapter must be on a log.
  explicit HandlingScheduledFlowOutAnchor(StreamAdapter& adapter) noexcept
      : adapter_(&adapter),
        out_(adapter.out_),
        logScope_(out_->flowOutStepScope()),
        wasInStep_(adapter.has(Flag::inFlowOutStep)) {
    adapter.kiv_bitSet().flagIs(Flag::inFlowOutStep, static_cast<bool>(adapter.flowOut_));
  }
  ~HandlingScheduledFlowOutAnchor() {
    adapter_->kiv_bitSet().flagIs(Flag::inFlowOutStep, wasInStep_);
  }

 private:
  Ptr<StreamAdapter> adapter_;
  Ptr<NboAttrLog::Out> out_;
  ScopedValue<bool> logScope_;
  bool wasInStep_;
};

/// The base of each entity class's adapter.
class Entity::KivNboAttrLogSa : public StreamAdapter {
 protected:
  using StreamAdapter::StreamAdapter;
};

}  // namespace Kiv
