// The send decision and the flow-out driver.

#include "orvane/attrlog/state_adapter.h"

namespace Snmp {

using Kiv::AttributeId;

void StateAdapter::doNotification(AttributeId id, void const* key) {
  if (Replicator const* const attribute = class_.find(id); attribute && kivNotifierEntity()) {
    attribute->onChange(*this, key);
  }
}

StateAdapter::Verdict StateAdapter::admit(Replicator const& attribute, void const* key) {
  if (has(Flag::changingSyncMode)) {
    return Verdict::heldBack;
  }
  if (has(Flag::applyingReceived)) {
    // One applied change suppresses one message. What reactors change in turn is this end's own.
    kiv_bitSet().flagIs(Flag::applyingReceived, false);
    return Verdict::nothingToSend;
  }
  Kiv::NboAttrLog::Demuxer* const demuxer = streamDemuxer();
  // Only a change made here collides. A flow-out step, or an answer to a re-send, is none.
  bool const isLocal = demuxer && !has(Flag::inFlowOutStep | Flag::resending);
  // What the peer's transmission may still overrule is held back, and kept here only.
  Doubt doubt;
  if (demuxer && demuxer->isReceivingInParts()) {
    // A string that both ends send at once crosses: each flow-out step goes on, so that neither
    // end waits for the other's to end, and each keeps the other's. So does a full transmission
    // of a collection that this end has begun: the peer waits for its close.
    FlowRecord* const flow = flowRecord();
    bool const hasBegun = flow && flow->attrId() == attribute.id() && flow->bookmark().has_value();
    bool const waits = !has(Flag::inFlowOutStep) || (attribute.isCollection() && !hasBegun);
    doubt = waits && handlingFlowInFor(attribute.id()) ? Doubt{.kind = Doubt::held}
                                                       : doubtAbout(attribute, key);
  }
  if (doubt.kind == Doubt::held) {
    if (isLocal) {
      demuxer->countRefusal("a local change collided with a transmission from the peer");
    }
    return Verdict::heldBack;
  }
  Out const* const out = nboAttrLogOut().ptr();
  if (has(Flag::muted | Flag::unconfirmed) || !has(Flag::enabled) || !out || !out->isReady() ||
      !kivNotifierEntity()) {
    return Verdict::nothingToSend;
  }
  if (has(Flag::readOnly) && !convertedToWritable()) {
    doThrowReadOnly(attribute.descriptor());  // before anything changes hands
  }
  if (doubt.kind == Doubt::owned && isLocal) {
    return adopt(doubt, key);
  }
  if (has(Flag::unannounced)) {
    announceAnew();  // and this change travels with the rest of the entity, now or later
    return Verdict::heldBack;
  }
  return Verdict::send;
}

StateAdapter::Doubt StateAdapter::doubtAbout(Replicator const& attribute, void const* key) {
  Doubt doubt;
  if (!streamDemuxer() || !streamDemuxer()->hasTransmissions()) {
    return doubt;  // the common case, at the cost of a test
  }
  // False once the answer is `held`, which nothing above can change.
  auto const weigh = [&](CollectionReplicator::Standing standing, StateAdapter* owner,
                         CollectionReplicator const* collection, Kiv::Entity* member) {
    if (standing == CollectionReplicator::Standing::inDoubt) {
      doubt = {.kind = Doubt::held};
    } else if (standing == CollectionReplicator::Standing::closing) {
      doubt = {Doubt::owned, owner, collection, member};  // the outermost one wins
    }
    return doubt.kind != Doubt::held;
  };
  if (key && attribute.isCollection()) {
    auto const& collection = static_cast<CollectionReplicator const&>(attribute);
    if (!weigh(collection.standing(*this, key), this, &collection, nullptr)) {
      return doubt;
    }
  }
  // The entity as a member of its owner, and so on up: a member whose owner is in doubt is too.
  Kiv::Entity* member = kivNotifierEntity();
  for (auto [owner, collection] = this->owner(); owner && member;
       std::tie(owner, collection) = owner->owner()) {
    if (!weigh(collection->standingOf(*owner, *member), owner, collection, member)) {
      return doubt;
    }
    member = owner->kivNotifierEntity();
  }
  return doubt;
}

StateAdapter::Verdict StateAdapter::adopt(Doubt const& doubt, void const* key) {
  // A failure here must reach the log, whichever adapter the adoption has taken off it.
  Kiv::Ptr<Kiv::NboAttrLog::Demuxer> const demuxer = streamDemuxer();
  Kiv::Ptr<StateAdapter> const owner = doubt.owner;
  Kiv::Ptr<Kiv::Entity> const member = doubt.member;
  try {
    if (member) {
      doubt.collection->announceAnew(*owner, *member);  // the change travels with the member
      return Verdict::nothingToSend;
    }
    doubt.collection->adopt(*owner, key);
    return Verdict::send;
  } catch (...) {
    demuxer->refuseOrFailWithCurrentException();
    return Verdict::nothingToSend;
  }
}

void StateAdapter::announceAnew() {
  if (auto const [owner, collection] = this->owner(); owner && kivNotifierEntity()) {
    collection->announceAnew(*owner, *kivNotifierEntity());
  }
}

std::pair<StateAdapter*, CollectionReplicator const*> StateAdapter::owner() const {
  Kiv::Entity const* const entity = kivNotifierEntity();
  Kiv::Ptr<Kiv::Entity> const parent = entity ? entity->parent() : nullptr;
  Kiv::Ptr<KivNboAttrLogSa> const found =
      parent ? parent->kivNboAttrLogSa(nboAttrLogOut()) : nullptr;
  auto* const adapter = dynamic_cast<StateAdapter*>(found.ptr());
  Replicator const* const collection =
      adapter ? adapter->class_.find(entity->parentAttrId()) : nullptr;
  if (!collection || collection->kind() != Replicator::Kind::members) {
    return {};
  }
  return {adapter, static_cast<CollectionReplicator const*>(collection)};
}

bool StateAdapter::mayWriteNow(AttributeId id) {
  if (!has(Flag::noFlowOut)) {
    return prepareImmediateTransmission(id);
  }
  if (nboAttrLogOut()->hasSufficientBuffer() && !has(Flag::defersEverything)) {
    return true;
  }
  flowRecordFor(id);
  return false;
}

FlowRecord& StateAdapter::flowRecordFor(AttributeId id) {
  if (!flowOut()) {
    if (!streamDemuxer()) {
      Kiv::throwInternalException("a change cannot be deferred on a log without a connection");
    }
    streamDemuxer()->createFlowOut(*this, {}, FlowRecord::nothingDue).attrIdIs(id);
  }
  return *flowRecord();
}

AttributeId StateAdapter::handleAttrFlowOut(AttributeId id) {
  Kiv::Ptr<FlowRecord> const flow = flowRecord();
  if (!flow) {
    return 0;
  }
  HandlingScheduledFlowOutAnchor const inStep(*this);
  flow->kivDataBitsIs(flow->kivDataBits() & static_cast<Kiv::U8>(~FlowRecord::mustRetry));
  while (!flow->pendingAborts().empty()) {
    AttributeId const aborted = *flow->pendingAborts().begin();
    sendTransactionMarker(aborted, AttrTransactionType::abort, 0);
    flow->pendingAbortDel(aborted);
  }

  // What is parked carries no identifier of its own, so no other attribute may come near it.
  if (flow->isParked()) {
    id = flow->attrId();
  } else if (id < Kiv::FwkAttr::isNondestructing) {
    id = Kiv::FwkAttr::isNondestructing;
    if (!continueFlowOut()) {
      return id;
    }
  }

  for (auto rest = class_.from(id); !rest.empty(); rest = rest.subspan(1)) {
    Replicator const& attribute = *rest[0];
    bool const isDone = flowOutAttribute(attribute, *flow);
    bool const stops = rest.size() == 1 || !continueFlowOut();
    if (flow->has(FlowRecord::mustRetry) || flow->isParked() || (stops && !isDone)) {
      return attribute.id();
    }
    if (stops) {
      bool const mayGoOn =
          attribute.kind() == Replicator::Kind::scalar || flow->hasDirtyAttributes();
      return rest.size() > 1 && mayGoOn ? rest[1]->id() : 0;
    }
  }
  return 0;
}

/// Writes what is due of one attribute. False if it needs another step.
bool StateAdapter::flowOutAttribute(Replicator const& attribute, FlowRecord& flow) {
  flow.attrIdIs(attribute.id());
  if (attribute.isCollection()) {
    return attribute.serialize(*this);
  }
  if (!flow.isDue(attribute.position()) && !flow.isParked()) {
    return true;
  }
  bool const isDone = attribute.serialize(*this);
  if (attribute.kind() == Replicator::Kind::scalar) {
    return true;  // it keeps its own bit, and one that was held back waits for the next round
  }
  flow.isDueIs(attribute.position(), !isDone || flow.isParked());
  return isDone;
}

void StateAdapter::freeResyncState(Kiv::Ptr<Kiv::NboAttrLog::FlowOut> const& flow) {
  // Anything parked belongs to the current attribute, which stays due and so starts again.
  flow->valueIter().reset();
  flow->bookmark().reset();
}

}  // namespace Snmp
