// An adapter's life, and that of its members' adapters.

#include "orvane/attrlog/state_adapter.h"

#include "orvane/framework/reflect/kiv_type.h"

namespace Snmp {

using Kiv::AttributeId;
using Kiv::Ptr;

StateAdapter::StateAdapter(AdapterClass const& adapterClass, Kiv_BitSet flags, Kiv::Entity& entity,
                           Ptr<Out> const& out, Kiv::PtrInterface* channel)
    : KivNboAttrLogSa(flags, out, channel), class_(adapterClass) {
  // The relay comes from the class object, so this one constructor can listen to entities of
  // differing types. `class_` has to be set before this runs.
  listenThrough(class_.newRelay(), &entity);
  followSyncMode();
}

Ptr<StateAdapter> StateAdapter::findOrMake(AdapterClass const& adapterClass, Kiv::Entity& entity,
                                           Kiv_BitSet flags, Ptr<Out> const& out,
                                           Kiv::PtrInterface* channel) {
  // A null log is refused with an exception before the entity is touched, so a caller never gets
  // null back for it.
  if (!out) {
    Kiv::throwNullValidPtr();
  }
  // An entity may already have an adapter on this log, but of another class. The cast below holds
  // only after `isInstance`; an adapter that fails the test is taken off the log first, and a new
  // one of the wanted class takes its place.
  if (Ptr<KivNboAttrLogSa> const found = entity.kivNboAttrLogSa(out)) {
    if (adapterClass.isInstance(*found)) {
      // A reused adapter takes over the notification flags only. The `channel` argument has no
      // effect on this path.
      found->kiv_bitSet().notificationFlagsIs(flags);
      return static_cast<StateAdapter*>(found.ptr());
    }
    entity.kivNboAttrLogSaDel(out);
  }
  return adapterClass.newAdapter(flags, entity, out, channel);
}

void StateAdapter::doSerializeOrphan() {
  Ptr<Out> const out = nboAttrLogOut();
  Kiv::Entity const* const entity = kivNotifierEntity();
  if (!out || !entity) {
    return;
  }
  out->nextHeaderIs({Kiv::EntityId::logRoot(), Kiv::FwkAttr::announcement});
  out << Out::TransactToken::open << Out::PayloadSection::typeIds;
  // The type names run from the most derived class towards the base, and the common `Entity` type
  // is left out. A class C derived from B derived from `Entity` is written as C, then B.
  for (auto const* type = class_.type(); type != Kiv::Entity::_fwkType(); type = type->base()) {
    out << Kiv::TypeId{type->fullName()};
  }
  out << Out::PayloadSection::constructorArguments;
  class_.writeConstructorArguments(out, *entity);
  out << Out::PayloadSection::entityId << entityId() << Out::TransactToken::commit;
  // The contents follow only after the commit, when the announcement that introduces the
  // identifier is complete in the log.
  doThis();
}

void StateAdapter::doRemountSelf(Ptr<Out> const& out) {
  // The members go first, while this adapter still knows which log they are on.
  Ptr<StateAdapter> const keepAlive = this;
  for (CollectionReplicator const* const collection : class_.memberCollections) {
    // Asked again for each collection, since detaching the members of one may leave this adapter
    // without its entity before the next is reached.
    if (kivNotifierEntity()) {
      collection->detachMembers(*this);
    }
  }
  KivNboAttrLogSa::doRemountSelf(out);
}

void StateAdapter::leavingLog(Kiv::NboAttrLog::Demuxer& demuxer) noexcept {
  // What it owed goes with it, and the peer on another log learns the state afresh.
  if (!records_) {
    return;
  }
  // Growing this list can raise, and the function is `noexcept`, so the collecting has to stay
  // inside the `try`. It also has to come before the records are emptied below, because the names
  // are read from them.
  std::vector<Kiv::EntityId> heldBack;
  try {
    collectHeldBackNames(heldBack);
  } catch (...) {
    demuxer.failWithCurrentException();  // which forgets the count
  }
  if (demuxer.isOpen()) {
    // The demuxer's count is shared by the adapters on the log, so only this adapter's part is
    // taken off. Three removals held back give six names, and the count falls by three.
    demuxer.heldBackRemovalsDec(static_cast<Kiv::U32>(heldBack.size() / 2));  // two names each
  }
  records_->owedRemovals = {};
  records_->vacated = {};
  dropRecordsIfEmpty();  // kept while the child routine that holds its flags runs
}

void StateAdapter::heldBackRemovalsReweigh() {
  for (CollectionReplicator const* const collection : class_.memberCollections) {
    // Tested before each collection, not once, because weighing one collection can end the last
    // removal held back and spare the rest of the loop.
    if (!streamDemuxer() || streamDemuxer()->heldBackRemovals() == 0) {
      return;  // none left anywhere: the common case, at the cost of a test
    }
    collection->heldBackRemovalsReweigh(*this);
  }
}

bool StateAdapter::holdsBackOnlyWhatIsOpen() const noexcept {
  // Without records nothing is held back, so the answer is true, as it is for a class without
  // member collections.
  return !records_ || std::ranges::all_of(class_.memberCollections, [this](auto const* collection) {
    return collection->holdsBackOnlyWhatIsOpen(*this);
  });
}

bool StateAdapter::liesUnderTransmission() const noexcept {
  // The walk starts at the owner, so a transmission of this adapter's own collections does not
  // count. For an entity in collection c of A, where A lies in collection d of R, it asks A about
  // c and then R about d.
  for (auto [owner, collection] = this->owner(); owner;
       std::tie(owner, collection) = owner->owner()) {
    if (owner->transmitted(collection->id())) {
      return true;
    }
  }
  return false;
}

// The reference is good only until `dropRecordsIfEmpty` finds the block empty. Do not keep it
// across calls that may end a removal.
StateAdapter::Records& StateAdapter::records() {
  if (!records_) {
    records_ = std::make_unique<Records>();
  }
  return *records_;
}

void StateAdapter::dropRecordsIfEmpty() noexcept {
  // All four parts must be unused. A removal that ends during `announceChild` or under a
  // `WatchesReplacement` must not free the block, since their destructors still write to it.
  if (records_ && !records_->childFlags && records_->owedRemovals.empty() &&
      records_->vacated.empty() && !records_->replacement) {
    records_.reset();
  }
}

void StateAdapter::forgetVacated() noexcept {
  if (records_) {
    records_->vacated = {};
    dropRecordsIfEmpty();
  }
}

StateAdapter::Kiv_BitSet StateAdapter::memberFlags() const noexcept {
  // A bit passes only if it is set in all three. With made-up bits, flags 1101, inherited mask
  // 0111 and notification mask 0110 give 0100.
  return kiv_bitSet() & inheritedFlagsMask() & Kiv_BitSet::notificationBitMask();
}

Ptr<StateAdapter> StateAdapter::memberAdapter(AttributeId id, Kiv::Entity const& member) const {
  Ptr<KivNboAttrLogSa> const found =
      nboAttrLogOut() ? member.kivNboAttrLogSa(nboAttrLogOut()) : nullptr;
  // An adapter of another class on the same log counts as none, which keeps the cast below valid.
  bool const isOurs = found && collectionReplicator(id).memberClass()->isInstance(*found);
  return isOurs ? static_cast<StateAdapter*>(found.ptr()) : nullptr;
}

Ptr<StateAdapter> StateAdapter::memberAdapterIs(AttributeId id, Kiv_BitSet flags,
                                                Kiv::Entity& member, Kiv::PtrInterface* channel) {
  Ptr<Out> const& out = nboAttrLogOut();
  AdapterClass const& memberClass = *collectionReplicator(id).memberClass();
  Ptr<StateAdapter> adapter = memberAdapter(id, member);
  if (!adapter) {
    adapter = memberClass.newAdapter(flags, member, out, channel);
  } else {
    adapter->kiv_bitSet().notificationFlagsIs(flags);
    // The peer has been told of this member before, so only the flags change and no second
    // announcement is written.
    if (adapter->has(Flag::announcedOnce)) {
      return adapter;
    }
  }
  if (!adapter->isFiled() || adapter->has(Flag::unannounced)) {
    adapter->kivOnInit();  // the peer knows nothing of it yet, whoever made the adapter
  }
  writeAnnouncement(id, memberClass, member, adapter->entityId());
  // Cleared only after the announcement has been written. If the write raises and `tryToWrite`
  // runs this again, a flagged adapter still counts as unknown to the peer.
  adapter->kiv_bitSet().flagIs(Flag::unannounced, false);
  return adapter;
}

void StateAdapter::writeAnnouncement(AttributeId id, AdapterClass const& memberClass,
                                     Kiv::Entity const& member, Kiv::EntityId memberId) {
  Ptr<Out> const& out = nboAttrLogOut();
  // The message goes out under the owner's name and the collection's identifier. The member's own
  // identifier comes after its constructor arguments, which is the order in which `attachMember`
  // expects it.
  out->nextHeaderIs({.entityId = nameAtPeer(),
                     .attributeId = id,
                     .code = Kiv::NboAttrLog::MsgHeader::memberAnnouncement});
  out << Out::TransactToken::open;
  memberClass.writeConstructorArguments(out, member);
  out << memberId << Out::TransactToken::commit;
}

Ptr<StateAdapter> StateAdapter::memberAdapterFor(AttributeId id, Kiv::Entity& member) {
  Ptr<StateAdapter> adapter = memberAdapter(id, member);
  if (adapter || !streamDemuxer()) {
    return adapter;
  }
  adapter = collectionReplicator(id).memberClass()->newAdapter(memberFlags(), member,
                                                               nboAttrLogOut(), msgChannel());
  doFixChildFlags(*adapter);
  // This mark lets `memberAdapterIs` tell an adapter made ahead of time from one that the peer
  // knows, and initialise it before announcing it.
  adapter->kiv_bitSet().flagIs(Flag::unannounced, true);
  adapter->doAssignEntityId();  // which keeps it alive for as long as it is on the log
  // Reaches the member's own collections in turn, so that changes deeper down find this log too.
  adapter->attachMembers();
  return adapter;
}

void StateAdapter::attachMembers() {
  if (class_.memberCollections.empty()) {
    return;  // most classes
  }
  Ptr<StateAdapter> const keepAlive = this;
  for (CollectionReplicator const* const collection : class_.memberCollections) {
    if (kivNotifierEntity()) {
      collection->attachMembers(*this);
    }
  }
}

void StateAdapter::reattachMembers() {
  Ptr<StateAdapter> const keepAlive = this;
  for (CollectionReplicator const* const collection : class_.memberCollections) {
    if (kivNotifierEntity()) {
      collection->detachMembers(*this);
    }
  }
  attachMembers();
}

void StateAdapter::memberChanges(AttributeId id, void const* key, bool arrives) {
  if (Kiv::NboAttrLog::Demuxer const* const demuxer = streamDemuxer();
      demuxer && demuxer->hasTransmissions()) {
    collectionReplicator(id).memberChanges(*this, key, arrives);
  }
}

void StateAdapter::hasNotificationActiveIs(bool active) {
  // Only the step from active to inactive needs the names. The base class is told last, so they
  // are written down while arrivals can still be heard, and a failure here does not stop the
  // switching off.
  if (!active && hasNotificationActive()) {
    try {
      for (CollectionReplicator const* const collection : class_.memberCollections) {
        if (Transmission::Collection* const open = transmitted(collection->id());
            open && open->namesByPresence) {
          collection->namesWrittenDown(*this, *open);
        }
      }
    } catch (...) {
      if (Ptr<Kiv::NboAttrLog::Demuxer> const demuxer = streamDemuxer()) {
        demuxer->failWithCurrentException();
      }
    }
  }
  KivNboAttrLogSa::hasNotificationActiveIs(active);
}

StateAdapter::Transmission::Collection* StateAdapter::transmitted(AttributeId id) const noexcept {
  Transmission* const open = transmission();
  return open ? open->collection(id) : nullptr;
}

bool StateAdapter::announceMember(AttributeId id, Kiv::Entity& member) {
  // The body may run up to four times when a write is displaced, so each step in it must bear
  // repeating.
  return tryToWrite(id, [&] {
    Ptr<StateAdapter> const adapter = memberAdapterIs(
        id, records_ && records_->childFlags ? *records_->childFlags : memberFlags(), member,
        msgChannel());
    doFixChildFlags(*adapter);
    // A full transmission sends a member whole. Between markers, one that the peer has announced
    // is only named: the peer's values of it have come or are on their way, and this end's own
    // would cross them. A mode opens the member's collections as well, and so needs all of them.
    if (syncMode() == SyncMode::synchronizing ||
        (has(Flag::inFlowOutStep) && !adapter->hasUnifiedEntityId())) {
      adapter->doThis();
    }
  });
}

void StateAdapter::collectHeldBackNames(std::vector<Kiv::EntityId>& into) const {
  for (CollectionReplicator const* const collection : class_.memberCollections) {
    collection->collectHeldBackNames(*this, into);
  }
}

void StateAdapter::announceChild(AttributeId id, Kiv::Entity& member, Kiv_BitSet flags) {
  // Declared before `given` and so released after it: the destructor of `given` still uses this
  // adapter.
  Ptr<StateAdapter> const keepAlive = this;
  // The block stays while the flags are in it, and goes afterwards unless it holds more.
  struct Given {
    StateAdapter& adapter;
    std::optional<Kiv_BitSet> const earlier;
    ~Given() {
      adapter.records_->childFlags = earlier;
      adapter.dropRecordsIfEmpty();
    }
  } const given{*this, std::exchange(records().childFlags, flags)};
  // Calls can nest, because the earlier flags are put back on leaving, also when this raises. If a
  // call with flags A leads to one with flags B, the inner end restores A, and the outer end
  // restores what was there before.
  collectionReplicator(id).announce(*this, member);
}

Ptr<StateAdapter> StateAdapter::memberAdapterDel(AttributeId id, Kiv::Entity const* member) {
  Ptr<StateAdapter> adapter = member ? memberAdapter(id, *member) : nullptr;
  if (adapter) {
    // A null log takes the adapter, and first its members' adapters, off the log. The local
    // pointer keeps it alive for the caller.
    adapter->doRemountSelf(nullptr);
  }
  return adapter;
}

void StateAdapter::attachMember(Kiv::Entity* member) {
  kiv_bitSet().flagIs(Flag::applyingReceived, false);
  Ptr<Kiv::NboAttrLog::Demuxer> const demuxer = streamDemuxer();
  if (!member || !demuxer) {
    return;
  }
  Kiv::NboAttrLog::In& in = *demuxer->out()->reverseLog();
  Kiv::EntityId const id = in.nextEntityId();
  auto const adapter = member->kivNboAttrLogSaIs(memberFlags(), 1, demuxer->out(), msgChannel());
  // The peer's identifier is recorded before the member's own collections are attached, and the
  // mark is cleared because the peer was the one to announce this member.
  demuxer->peerNames(*adapter, id);
  adapter->kiv_bitSet().flagIs(Flag::unannounced, false);
  adapter->attachMembers();  // those that it has already
  if (!entityId().isOdd()) {
    // Whoever reads the message after us finds the member under its owner's identifier.
    in.lastEntityIdIs(entityId());
  }
}

}  // namespace Snmp
