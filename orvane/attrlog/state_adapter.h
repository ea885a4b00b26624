#pragma once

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
    heldBack,       ///< not now, and it stays pending if it was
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

  /// A member under `key` of the collection at `position`, which the peer may know, has left
  /// without the peer being told: its removal waits in the flow-out, or the peer's transmission
  /// held it back, and `filed` is the identifier that it was filed under. Should another member be
  /// told of there first, the removal goes before it, so that the peer does not take the new
  /// member for the one that it knew.
  template <class Key>
  void removalIsOwed(int position, Key const& key, Kiv::EntityId filed = Kiv::EntityId::none()) {
    if (!owedRemovals_) {
      owedRemovals_ = std::make_unique<KeySets<Kiv::EntityId>>();
    }
    auto& keys = owedRemovals_->at<Key>(position);
    if (!keys[key]) {  // the first is the one that the peer knows
      keys.valueIs(key, filed);
    }
  }
  template <class Key>
  bool owesRemoval(int position, Key const& key) const noexcept {
    return owedRemovals_ && owedRemovals_->contains(position, key);
  }
  /// It has been written, if it was owed: the member's names name nothing any more.
  template <class Key>
  void removalWasWritten(int position, Key const& key) noexcept {
    if (Kiv::EntityId const filed = owedRemoval(position, key); filed != Kiv::EntityId::none()) {
      streamDemuxer()->departedIs(filed);
    }
  }
  /// The peer has told of a member there, which this end holds as the peer does: nothing is owed.
  template <class Key>
  void removalIsOwedNoMore(int position, Key const& key) noexcept {
    if (Kiv::EntityId const filed = owedRemoval(position, key); filed != Kiv::EntityId::none()) {
      streamDemuxer()->withheldIsNoMore(filed);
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
  /// Takes that adapter off the log and gives it back.
  Kiv::Ptr<StateAdapter> memberAdapterDel(Kiv::AttributeId id, Kiv::Entity const* member);
  /// Gives `member`, if any, the identifier that follows in the announcement being applied.
  void attachMember(Kiv::Entity* member);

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
  /// Takes the removal owed under `key` off the record; gives its member's identifier, or none.
  template <class Key>
  Kiv::EntityId owedRemoval(int position, Key const& key) noexcept {
    Kiv::EntityId const filed =
        owedRemovals_ ? owedRemovals_->erase(position, key) : Kiv::EntityId::none();
    return streamDemuxer() ? filed : Kiv::EntityId::none();
  }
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

  AdapterClass const& class_;
  std::unique_ptr<KeySets<Kiv::EntityId>> owedRemovals_;  // most adapters never owe one
};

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
