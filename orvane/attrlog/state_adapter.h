#pragma once

#include <optional>
#include <utility>

#include "orvane/attrlog/flow_record.h"

namespace Snmp {

/// Writes one entity's changes to one attribute log and applies what arrives for it. It serves all
/// fifteen classes; what differs between them is in its `AdapterClass`.
class StateAdapter : public Kiv::Entity::KivNboAttrLogSa {
 public:
  using Out = Kiv::NboAttrLog::Out;
  using FlowOut = FlowRecord;

  /// The body of every class's `kivNboAttrLogSaIs`.
  static Kiv::Ptr<StateAdapter> findOrMake(AdapterClass const& adapterClass, Kiv::Entity& entity,
                                           Kiv_BitSet flags, Kiv::Ptr<Out> const& out,
                                           Kiv::PtrInterface* channel);

  // What the runtime calls.

  /// Runs the handler of a replicated attribute. A collection needs `key`, and takes its
  /// identifier negated too. Any other identifier is ignored.
  void doNotification(Kiv::AttributeId id, void const* key) override;
  void doSerializeOrphan() override;
  /// The adapters of member entities leave the old log too.
  void doRemountSelf(Kiv::Ptr<Out> const& out) override;
  void leavingLog(Kiv::NboAttrLog::Demuxer& demuxer) noexcept override;
  /// On the peer's behalf, entering `synchronizing` opens a full transmission of every collection,
  /// and any other mode closes it.
  void syncModeIs(SyncMode mode) override;

  Kiv::AttributeId handleAttrFlowOut(Kiv::AttributeId id) override;
  void freeResyncState(Kiv::Ptr<Kiv::NboAttrLog::FlowOut> const& flow) override;

  void handleAttrDeserialization(Kiv::AttributeId id, DeserializationOptions options, Kiv::U32 size,
                                 Kiv::Ptr<Kiv::NboAttrLog::In> const& in) override;
  void handleAttrTransaction(Kiv::AttributeId id, AttrTransactionType type,
                             Kiv::U32 count) override;

  void onIsNondestructing() { doNotification(Kiv::FwkAttr::isNondestructing, nullptr); }

  // The send decision, which every replicator makes in two steps.

  enum class Verdict {
    heldBack,  ///< not now, and it stays pending if it was
    /// Not now: the peer does not know the entity on this log, which is told of anew and whole,
    /// and the change with it. Nothing of what it held is owed apart.
    travelsWhole,
    nothingToSend,  ///< the change came from the peer, or this adapter does not send
    send,
  };
  /// Whether the attribute is to be sent at all; `key` is the member of a collection that the
  /// change concerns. Raises `Kiv::ReadOnlyException` if it may not be.
  Verdict admit(Replicator const& attribute, void const* key = nullptr);
  /// Whether one message for `id` may be written now. If not, there is a flow-out to mark it in.
  bool mayWriteNow(Kiv::AttributeId id);

  // The peer's full transmissions, which the receiving adapter keeps on its log.

  using Transmission = Kiv::NboAttrLog::Transmission;
  /// The peer's transmission of the collection `id` to this adapter, or null if it has none open.
  Transmission::Collection* transmitted(Kiv::AttributeId id) const noexcept;

  /// Where the peer's transmissions on this log stand on a change, at whatever depth the changed
  /// entity lies below the adapter that receives them.
  struct Doubt {
    enum Kind {
      none,   ///< nothing that the peer has open can overrule it
      held,   ///< the peer may still name, and so overrule, the changed member or one above it
      owned,  ///< the close has been applied without naming it: the member is this end's now
    };
    Kind kind = none;
    /// For `owned`: the outermost member that the close left in doubt, and whose collection holds
    /// it. `member` is null where the change is to that collection itself.
    StateAdapter* owner = nullptr;
    CollectionReplicator const* collection = nullptr;
    Kiv::Entity* member = nullptr;
  };
  Doubt doubtAbout(Replicator const& attribute, void const* key);

  /// A member under `key` of the collection at `position`, which the peer may know by `names`,
  /// has left without the peer being told: its removal waits in the flow-out, or the peer's
  /// transmission `isHeldBack`. Should another member be told of there first, the removal goes
  /// before it, so that the peer does not take the new member for the one that it knew.
  ///
  /// The record lives on the owner's adapter. A removal that waits ends when it is written, or
  /// when the peer's word on the key comes first; its names departed as it was decided, and in
  /// the second case they come back to the peer. One that is held back was refused, and its names
  /// never departed: it ends when the peer names the key again, or when nothing that the peer
  /// still has open can name it, and a member made there later is announced as any. A removal
  /// that this end makes there meanwhile, and that is not held back, makes it wait instead. Every
  /// one ends when the adapter leaves its log. So the record follows the model, not the history.
  struct OwedRemoval {
    Kiv::NboAttrLog::MemberNames names;
    bool isHeldBack = false;
    /// A full transmission of one of the member's collections that its leaving cut short with
    /// the abort marker, and the identifier that it went under. Should the record end before the
    /// removal goes, the member may live on there, and the transmission is closed.
    Kiv::AttributeId cutShort = 0;
    Kiv::EntityId cutShortUnder;

    bool operator==(OwedRemoval const&) const = default;
  };
  template <class Key>
  void removalIsOwed(int position, Key const& key, OwedRemoval owed) {
    auto& keys = records().owedRemovals.at<Key>(position);
    if (auto* const earlier = keys[key]) {
      // The first is the one that the peer knows; a removal that waits stays due.
      OwedRemoval kept = earlier->value();
      Kiv::NboAttrLog::Demuxer* const demuxer = streamDemuxer();
      bool const isDueNow = kept.isHeldBack && !owed.isHeldBack;
      if (isDueNow && demuxer) {
        demuxer->makeRoomForDeparture();  // before anything changes
      }
      // Refused until now, it goes with this one: its names depart, as those of any removal that
      // goes, and a naming under them crosses it. Then it is a waiting removal like any other.
      kept.isHeldBack = kept.isHeldBack && owed.isHeldBack;
      keys.store(earlier, key, kept);
      if (isDueNow && demuxer) {
        demuxer->departedIs(kept.names);
        demuxer->heldBackRemovalsDec();
      }
    } else {
      keys.valueIs(key, owed);
      if (owed.isHeldBack && streamDemuxer()) {
        streamDemuxer()->heldBackRemovalsInc();
      }
    }
  }
  /// A key of the collection at `position` whose member the peer's announcement replaces, and
  /// whether this end has changed it since the old member's deletion began.
  struct Replacement {
    int position;
    void const* key;
    bool isChangedHere = false;
  };
  /// Watches `replacement` for as long as it lives. Raises `std::bad_alloc`, having changed
  /// nothing.
  class WatchesReplacement {
   public:
    WatchesReplacement(StateAdapter& adapter, Replacement& replacement) : adapter_(adapter) {
      adapter.records().replacement = &replacement;
    }
    WatchesReplacement(WatchesReplacement const&) = delete;
    WatchesReplacement& operator=(WatchesReplacement const&) = delete;
    ~WatchesReplacement() {
      adapter_.records_->replacement = nullptr;
      adapter_.dropRecordsIfEmpty();
    }

   private:
    StateAdapter& adapter_;
  };
  Replacement* replacement() const noexcept { return records_ ? records_->replacement : nullptr; }

  template <class Key>
  bool owesRemoval(int position, Key const& key) const noexcept {
    return records_ && records_->owedRemovals.contains(position, key);
  }
  /// It has been written, if it was owed. Its names departed as it was decided, or as it came
  /// due: nothing is left to record.
  template <class Key>
  void removalWasWritten(int position, Key const& key) noexcept {
    owedRemoval(position, key);
  }
  /// The peer has removed the member under `key` at `position`, which this end had announced under
  /// `name`, an identifier of its own. Had that announcement crossed the removal, and the peer
  /// makes the member anew, it files the new one under `name`: the frame that follows may announce
  /// it, and then it takes `name` as its other name. The record lives until that frame has been
  /// applied. Raises `std::bad_alloc`, having changed nothing.
  template <class Key>
  void vacatedIs(int position, Key const& key, Kiv::EntityId name) {
    Kiv::NboAttrLog::Demuxer* const demuxer = streamDemuxer();
    if (!demuxer) {
      return;
    }
    KeySets<Kiv::EntityId> made;
    made.at<Key>(position).valueIs(key, name);
    records().vacated = std::move(made);
    demuxer->vacatedAtIs(*this);
  }
  /// The name that the removal applied just before left at `position`, if it was under `key`;
  /// else none.
  template <class Key>
  Kiv::EntityId vacatedName(int position, Key const& key) const noexcept {
    auto const* const keys = records_ ? records_->vacated.find<Key>(position) : nullptr;
    return keys ? keys->value(key) : Kiv::EntityId::none();
  }
  void forgetVacated() noexcept override;

  /// The peer has told of a member there, which this end holds as the peer does, or its
  /// transmission that held the removal back is over: nothing is owed. The removal never went, so
  /// its names are the peer's to name, as they were. Unless the peer has removed the member
  /// itself, it may hold it yet, as one that this end's announcement made there after its own had
  /// left: what this end's leaving member had cut short is closed there. Gives the names of a
  /// removal that waited, which had departed.
  template <class Key>
  Kiv::NboAttrLog::MemberNames removalIsOwedNoMore(int position, Key const& key,
                                                   bool peerRemovedIt = false) noexcept {
    auto const owed = owedRemoval(position, key);
    if (!owed || !streamDemuxer()) {
      return {};
    }
    if (!peerRemovedIt) {
      closeCutShort(owed->cutShort, owed->cutShortUnder);
    }
    if (owed->isHeldBack) {
      return {};
    }
    streamDemuxer()->departureUndoneIs(owed->names);
    return owed->names;
  }
  /// The removal that waits under `key`, if one does, goes for `name` too, which has departed with
  /// it: should it give way, `name` comes back to the peer with the others.
  template <class Key>
  void owedRemovalNamesAlso(int position, Key const& key, Kiv::EntityId name) noexcept {
    auto* const keys = records_ ? records_->owedRemovals.find<Key>(position) : nullptr;
    if (auto* const owed = keys ? (*keys)[key] : nullptr;
        owed && !owed->value().isHeldBack && owed->value().names.other == Kiv::EntityId::none()) {
      OwedRemoval kept = owed->value();
      (kept.names.filed == Kiv::EntityId::none() ? kept.names.filed : kept.names.other) = name;
      keys->store(owed, key, kept);
    }
  }
  /// The removal of the member that has left under `key` is owed: `departure` tells what its
  /// leaving cut short, for the record of it.
  template <class Key>
  void owedRemovalCutShort(int position, Key const& key,
                           Kiv::StreamAdapter::Departure const& departure) noexcept {
    auto* const keys = records_ ? records_->owedRemovals.find<Key>(position) : nullptr;
    if (auto* const owed = keys ? (*keys)[key] : nullptr) {
      OwedRemoval kept = owed->value();
      kept.cutShort = departure.cutShort;
      kept.cutShortUnder = departure.cutShortUnder;
      keys->store(owed, key, kept);
    }
  }
  /// A transmission of the peer's has ended or been given up: of a collection of this adapter's,
  /// or of one above its entity. Each removal that the adapter holds back here and in its
  /// members, at every depth, is weighed again by the send decision, and ends unless what the
  /// peer still has open holds it back: an outer transmission that has not named the member, or
  /// one given up that had not named the key.
  void heldBackRemovalsReweigh();
  template <class Key>
  void heldBackRemovalsReweigh(CollectionReplicator const& collection);
  bool holdsBackOnlyWhatIsOpen() const noexcept override;
  /// Whether this adapter holds back a removal under the collection at `position`.
  template <class Key>
  bool holdsBack(int position) const noexcept {
    if (auto const* const keys = records_ ? records_->owedRemovals.find<Key>(position) : nullptr) {
      for (auto const& owed : *keys) {
        if (owed->value().isHeldBack) {
          return true;
        }
      }
    }
    return false;
  }
  /// Whether the peer has a transmission open of a collection that holds this entity, or a
  /// member above it.
  bool liesUnderTransmission() const noexcept;
  void collectHeldBackNames(std::vector<Kiv::EntityId>& into) const override;
  template <class Key>
  void collectHeldBackNames(int position, std::vector<Kiv::EntityId>& into) const {
    if (auto const* const keys = records_ ? records_->owedRemovals.find<Key>(position) : nullptr) {
      for (auto const& owed : *keys) {
        if (owed->value().isHeldBack) {
          into.push_back(owed->value().names.filed);
          into.push_back(owed->value().names.other);
        }
      }
    }
  }

  FlowRecord* flowRecord() const noexcept { return static_cast<FlowRecord*>(flowOut().ptr()); }
  /// The flow-out; if there is none, a new one with nothing due that will begin at `id`.
  FlowRecord& flowRecordFor(Kiv::AttributeId id);

  /// Runs `write`, which needs another entity's identifier. False if that cannot be had yet: the
  /// flow-out will then come back to `id`, and the caller marks what it is to find there.
  template <class Write>
  bool tryToWrite(Kiv::AttributeId id, Write write);

  // Member entities. Each has an adapter of its own, on the same log.

  /// Announces `member` of the collection `id`. False as for `tryToWrite`.
  bool announceMember(Kiv::AttributeId id, Kiv::Entity& member);
  /// The same without the send decision. Gives the member's adapter, which it finds or makes.
  Kiv::Ptr<StateAdapter> memberAdapterIs(Kiv::AttributeId id, Kiv_BitSet flags, Kiv::Entity& member,
                                         Kiv::PtrInterface* channel);
  /// The adapter of `member` of the collection `id`, or null.
  Kiv::Ptr<StateAdapter> memberAdapter(Kiv::AttributeId id, Kiv::Entity const& member) const;
  /// The same, made unless there is one: on the log, with an identifier of this end's, and yet to
  /// be announced. So a change to a member that the peer has not named finds this log.
  Kiv::Ptr<StateAdapter> memberAdapterFor(Kiv::AttributeId id, Kiv::Entity& member);
  /// Gives each member, at every depth, an adapter unless it has one.
  void attachMembers() override;
  void reattachMembers() override;
  void memberChanges(Kiv::AttributeId id, void const* key, bool arrives) override;
  /// Switched off, it hears no member arrive: what the peer has named is written down first. If
  /// there is no memory for that, the connection fails.
  void hasNotificationActiveIs(bool active) override;
  /// Takes that adapter off the log and gives it back.
  Kiv::Ptr<StateAdapter> memberAdapterDel(Kiv::AttributeId id, Kiv::Entity const* member);
  /// Gives `member`, if any, the identifier that follows in the announcement being applied.
  void attachMember(Kiv::Entity* member);
  /// Tells the peer of `member` as this adapter's writes do, but at once, whatever the room:
  /// what follows under `memberId` must find it named.
  void writeAnnouncement(Kiv::AttributeId id, AdapterClass const& memberClass,
                         Kiv::Entity const& member, Kiv::EntityId memberId);
  /// The door of the type object's child routine: `member` is told of as a change of its key, and
  /// its adapter takes the flags that the routine gives.
  void announceChild(Kiv::AttributeId id, Kiv::Entity& member, Kiv_BitSet flags);

  void channelModeIs(Kiv::MsgChannel::Mode mode) const noexcept {
    if (msgChannel()) {
      msgChannel()->modeIs(mode);
    }
  }

 protected:
  StateAdapter(AdapterClass const& adapterClass, Kiv_BitSet flags, Kiv::Entity& entity,
               Kiv::Ptr<Out> const& out, Kiv::PtrInterface* channel);

  AdapterClass const& adapterClass() const noexcept { return class_; }
  /// The attribute must be replicated, and for the second a collection.
  Replicator const& replicator(Kiv::AttributeId id) const { return *class_.from(id).front(); }
  CollectionReplicator const& collectionReplicator(Kiv::AttributeId id) const {
    return static_cast<CollectionReplicator const&>(replicator(id));
  }

 private:
  /// How often a message that was displaced before its commit is written in all.
  static constexpr int maxWriteAttempts = 4;

  Kiv_BitSet memberFlags() const noexcept;
  /// Takes the removal owed under `key` off the record, if there is one.
  template <class Key>
  std::optional<OwedRemoval> owedRemoval(int position, Key const& key) noexcept {
    if (!owesRemoval(position, key)) {
      return std::nullopt;
    }
    OwedRemoval const owed = records_->owedRemovals.erase(position, key);
    dropRecordsIfEmpty();  // what the record keeps follows what is owed
    if (owed.isHeldBack && streamDemuxer()) {
      streamDemuxer()->heldBackRemovalsDec();
    }
    return owed;
  }
  /// `admit` while the peer sends a string in parts or a full transmission.
  Verdict admitWhileReceiving(Replicator const& attribute, void const* key);
  /// What the change comes to once nothing that the peer has open holds it back: `adopting` names
  /// the transmission whose close has made the member this end's, if it has.
  Verdict admitToLog(Replicator const& attribute, Doubt const* adopting, void const* key);
  Verdict adopt(Doubt const& doubt, void const* key);
  /// Tells the peer of this entity, which it does not know on this log, anew and whole.
  void announceAnew();
  /// The adapter of the entity's owner on the same log, and the collection that holds the entity.
  std::pair<StateAdapter*, CollectionReplicator const*> owner() const;
  bool flowOutAttribute(Replicator const& attribute, FlowRecord& flow);

  void checkPeerMayWrite(Kiv::AttributeId id);
  void openEnvelope(Incoming& message) const;
  void receiveSyncMode(Incoming const& message);
  void followSyncMode();
  using Framing = Transmission::Framing;
  void applyMarker(Kiv::AttributeId id, AttrTransactionType type, Framing framing);
  void openTransmission(Kiv::AttributeId id, Framing framing);
  /// Deletes what the peer left in doubt in each collection of `ids` and ends their transmission,
  /// whatever a deletion raises. Then it raises the first failure, if any.
  void closeTransmission(std::span<Kiv::AttributeId const> ids);

  /// What few adapters ever hold. Every adapter of a model is one, so what most never use is
  /// kept apart, made on first use.
  struct Records {
    // The flags that a member's adapter takes as it is announced, where they are not the
    // inherited ones: set by `announceChild` for the length of its call, read by `announceMember`.
    std::optional<Kiv_BitSet> childFlags;
    // Added by `removalIsOwed`, taken as each ends, and let go of as the adapter leaves its log.
    KeySets<OwedRemoval> owedRemovals;
    // Set by `vacatedIs` as the peer's removal is applied, and emptied by `forgetVacated` once the
    // frame after it has been, or as the adapter leaves its log: one key at a time.
    KeySets<Kiv::EntityId> vacated;
    // Set by `WatchesReplacement` for the length of the deletion that the peer's announcement of a
    // member makes, and marked by the collection's `serializeMember` as this end changes that key.
    Replacement* replacement = nullptr;
  };
  /// Makes the block unless there is one. Raises `std::bad_alloc`, having changed nothing.
  Records& records();
  void dropRecordsIfEmpty() noexcept;

  AdapterClass const& class_;
  // Made by `records` and dropped by `dropRecordsIfEmpty` once it holds nothing, so that it
  // follows what the adapter owes and keeps, not what it once did.
  std::unique_ptr<Records> records_;
};

template <class Key>
void StateAdapter::heldBackRemovalsReweigh(CollectionReplicator const& collection) {
  auto* const keys = records_ ? records_->owedRemovals.find<Key>(collection.position()) : nullptr;
  if (!keys) {
    return;
  }
  std::vector<Key> ended;
  for (auto const& owed : *keys) {
    if (owed->value().isHeldBack && doubtAbout(collection, &owed->fwkKey()).kind != Doubt::held) {
      ended.push_back(owed->fwkKey());
    }
  }
  for (Key const& key : ended) {
    removalIsOwedNoMore(collection.position(), key);
  }
}

template <class Write>
bool StateAdapter::tryToWrite(Kiv::AttributeId id, Write write) {
  for (int attempt = 1;; ++attempt) {
    try {
      Kiv::Expect const guard(Kiv::Exception::entityIdUnavailableId);
      write();
      return true;
    } catch (Kiv::AttrLogRecordException const&) {
      if (attempt == maxWriteAttempts) {
        throw;
      }
    } catch (Kiv::EntityIdUnavailableException const&) {
      FlowRecord& flow = flowRecordFor(id);
      flow.kivDataBitsIs(flow.kivDataBits() | FlowRecord::mustRetry);
      return false;
    }
  }
}

}  // namespace Snmp
