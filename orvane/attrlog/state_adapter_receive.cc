// The receive frame and the transaction handler.

#include <optional>
#include <vector>

#include "orvane/attrlog/state_adapter.h"
#include "orvane/framework/log/demuxer_manager.h"

namespace Snmp {

using Kiv::AttributeId;
using Kiv::Ptr;

namespace {

/// Whether it has a string or a collection, and so any use for a flow-in.
bool receivesInParts(AdapterClass const& adapterClass) {
  return std::ranges::any_of(adapterClass.replicators, [](Replicator const* attribute) {
    return attribute->kind() != Replicator::Kind::scalar;
  });
}

}  // namespace

void StateAdapter::checkPeerMayWrite(AttributeId id) {
  if (has(Flag::readOnlyProxy) && !readOnlyRemoteOk(id) && !convertedToWritable()) {
    Kiv::NboAttrLog::throwReadOnlyProxy(kivNotifierEntity()->fullName(), *nboAttrLogOut());
  }
}

void StateAdapter::handleAttrDeserialization(AttributeId id, DeserializationOptions /*options*/,
                                             Kiv::U32 size, Ptr<Kiv::NboAttrLog::In> const& in) {
  // A reactor may close the connection or drop the entity, so everything is held to the end.
  Ptr<StateAdapter> const keepAlive = this;
  Ptr<Kiv::NboAttrLog::Demuxer> const demuxer = streamDemuxer();
  Ptr<Kiv::Entity> const entity = kivNotifierEntity();
  if (!demuxer || !entity) {
    return;
  }
  // Either the peer's value is applied, or this end's own is sent again.
  std::optional<Kiv::ScopedFlag> role;
  if (!in) {
    if (has(Flag::applyingReceived)) {
      Kiv::throwInternalException("entity reactor is already active");
    }
    checkPeerMayWrite(id);
    role.emplace(kiv_bitSet(), Flag::applyingReceived);
  } else {
    role.emplace(kiv_bitSet(), Flag::resending);
  }

  Incoming message{
      in ? *in : *demuxer->out()->reverseLog(), *demuxer, *entity, id, size, in != nullptr};
  if ((id == Kiv::FwkAttr::envelope || id == -Kiv::FwkAttr::envelope) &&
      !class_.memberCollections.empty()) {
    openEnvelope(message);
  }
  if (Replicator const* const attribute = class_.find(message.id)) {
    attribute->receive(*this, message);
  } else if (message.id == Kiv::FwkAttr::syncMode) {
    receiveSyncMode(message);
  } else {
    doBaseKivNboAttrLogSaMsg(message.id);
  }
}

///     envelope = blockEnd:u16 keyRecordEnd:u16 identifier:s32* [unused:u32] payload
///
/// Both ends count from the envelope's first byte. The first identifier that names a collection of
/// entities becomes the message's, and `unused` is there if the result is positive.
void StateAdapter::openEnvelope(Incoming& message) const {
  Kiv::NboAttrLog::In& in = message.in;
  std::size_t const start = in.position();
  Kiv::U32 const size = in.remaining();
  std::size_t const blockEnd = start + in.nextU16();
  if (Kiv::U16 const keyRecordEnd = in.nextU16(); keyRecordEnd > size) {
    Kiv::NboAttrLog::In::throwMalformed();  // also for a deletion, which never skips to it
  } else if (keyRecordEnd != 0) {
    message.keyRecordEnd = start + keyRecordEnd;
  }
  while (in.position() < blockEnd) {
    AttributeId const wrapped = in.nextint();
    Replicator const* const attribute = class_.find(wrapped);
    if (attribute && attribute->kind() == Replicator::Kind::members) {
      message.id = wrapped;
      break;
    }
  }
  in.skipTo(blockEnd);
  if (message.id > 0) {
    in.nextU32();
  }
}

void StateAdapter::receiveSyncMode(Incoming const& message) {
  SyncMode const mode = SyncModeInstance(message.in.nextU32());
  Kiv::EntityId const id = entityId();
  // What a close raises is raised once the mode has been taken in everywhere.
  std::exception_ptr failure;
  auto demuxer = Kiv::globalNboAttrLogDemuxerManager()->nboDemuxerIterator();
  for (; demuxer && id.isOdd(); ++demuxer) {
    // Asking the entity, not the demultiplexer, keeps off those that other threads serve.
    Ptr<KivNboAttrLogSa> const adapter = message.entity.kivNboAttrLogSaOn(demuxer.ptr());
    if (adapter && adapter->entityId() == id) {
      Kiv::ScopedFlag const changing(adapter->kiv_bitSet(), Flag::changingSyncMode);
      try {
        adapter->syncModeIs(mode);
      } catch (...) {
        failure = failure ? failure : std::current_exception();
      }
    }
  }
  channelModeIs(Kiv::MsgChannel::Mode::syncModeChanged);

  Ptr<Kiv::Dir> const dir = Kiv::dynamicCast<Kiv::Dir>(message.entity.parent());
  if (mode == SyncMode::synchronized && dir) {
    Ptr<Kiv::Dir::Entry> const entry = dir->entry(message.entity.name(), message.entity.fwkType());
    if (entry && entry->entity() == &message.entity) {
      entry->stateIs(Kiv::Dir::Entry::synchronized);
    }
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void StateAdapter::syncModeIs(SyncMode mode) {
  KivNboAttrLogSa::syncModeIs(mode);
  followSyncMode();
}

void StateAdapter::followSyncMode() {
  if (!has(Flag::applyingReceived)) {
    return;
  }
  // The mode is set. What follows is the peer's markers for every collection at once, applied as
  // theirs are: what the close deletes is not sent back, and what reactors change in answer is
  // sent, so this adapter's messages are no longer held back.
  kiv_bitSet().flagIs(Flag::changingSyncMode, false);
  std::vector<AttributeId> collections;
  for (Replicator const* const attribute : class_.replicators) {
    if (attribute->isCollection()) {
      collections.push_back(attribute->id());
    }
  }
  if (syncMode() == SyncMode::synchronizing) {
    for (AttributeId const id : collections) {
      openTransmission(id, Framing::syncMode);
    }
  } else {
    closeTransmission(collections);
  }
}

void StateAdapter::handleAttrTransaction(AttributeId id, AttrTransactionType type, Kiv::U32 count) {
  if (streamDemuxer() && kivNotifierEntity()) {
    checkPeerMayWrite(id);  // an opening and a closing marker are enough to empty a collection
    applyMarker(id, type, Framing::markers);
    KivNboAttrLogSa::handleAttrTransaction(id, type, count);  // drops a half-received string
  }
}

void StateAdapter::applyMarker(AttributeId id, AttrTransactionType type, Framing framing) {
  Ptr<StateAdapter> const keepAlive = this;
  auto const found = class_.from(id);
  if (found.empty() || !found[0]->isCollection()) {
    // A string between markers, which an abort or a close drops.
    if (type == AttrTransactionType::open && !flowIn() && receivesInParts(class_)) {
      streamDemuxer()->flowInIs(entityId())->aidIs(id);
    }
    return;
  }
  if (type == AttrTransactionType::open) {
    openTransmission(id, framing);
  } else if (type == AttrTransactionType::close) {
    closeTransmission(std::span(&id, 1));
  } else if (Transmission::Collection* const open = transmitted(id)) {
    open->phase = Transmission::Phase::aborted;  // what it has not named stays in doubt
    collectionReplicator(id).transmissionEnds(*this, open);
  }
}

void StateAdapter::openTransmission(AttributeId id, Framing framing) {
  Transmission::Collection& open =
      streamDemuxer()->transmissionIs(entityId()).collectionIs(id, framing);
  collectionReplicator(id).markMembers(*this, open);
}

void StateAdapter::closeTransmission(std::span<AttributeId const> ids) {
  Ptr<StateAdapter> const keepAlive = this;
  // First all, then each in turn: once the peer has named all it will, what this end writes in
  // answer to a deletion is its own, in any collection that closes.
  std::vector<AttributeId> closing;
  for (AttributeId const id : ids) {
    if (Transmission::Collection* const open = transmitted(id)) {
      open->phase = Transmission::Phase::closing;
      closing.push_back(id);
    }
  }
  std::exception_ptr failure;
  for (AttributeId const id : closing) {
    if (std::exception_ptr const failed = collectionReplicator(id).sweepMembers(*this); !failure) {
      failure = failed;
    }
  }
  // The close is complete whatever the sweep met: nothing is left in doubt, and nothing open.
  for (AttributeId const id : closing) {
    if (Transmission* const open = transmission()) {
      open->collectionDel(id);
      if (open->empty()) {
        streamDemuxer()->transmissionDel(entityId());
      }
    }
    if (streamDemuxer()) {
      collectionReplicator(id).transmissionEnds(*this, nullptr);
    }
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

}  // namespace Snmp
