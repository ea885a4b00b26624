// The send decision and the flow-out driver.

#include <algorithm>

#include "orvane/attrlog/state_adapter.h"

namespace Snmp {

using Kiv::AttributeId;

void StateAdapter::doNotification(AttributeId id, void const* key) {
  if (Replicator const* const attribute = class_.find(id); attribute && kivNotifierEntity()) {
    attribute->onChange(*this, key);
  }
}

namespace {

/// Who asks whether a change may go on the log now. Every door that puts one there asks `admit`.
enum class Door : Kiv::U8 {
  setter,  ///< a change made here: by the application, a reactor, or the child routine
  step,    ///< a flow-out step, for what was marked: an attribute, or a collection key by key
  resend,  ///< an answer to a re-send
};

/// Where the peer's transmissions stand on the change.
enum class Standing : Kiv::U8 {
  free,    ///< nothing that the peer has open can overrule it
  string,  ///< its string is half received: the peer's value is on its way
  held,    ///< the peer may still name, and so overrule, the key or a member above it
  owned,   ///< the close is applied without naming it: the member is this end's now
};

enum class Answer : Kiv::U8 {
  send,
  wait,    ///< held back, and it stays due if it was
  refuse,  ///< held back, kept here only, and counted as refused
  adopt,   ///< this end's own: the member travels anew and whole
};

/// The one table of the decision; docs/attribute-log.md says the same for a user. A step of this
/// end's own full transmission of a collection, once begun, sends every member: the peer waits for
/// its close. Before it begins, it waits for the peer's to close.
constexpr Answer answers[3][4] = {
    //               free          string         held           owned
    /* setter */ {Answer::send, Answer::refuse, Answer::refuse, Answer::adopt},
    /* step   */ {Answer::send, Answer::send, Answer::wait, Answer::send},  // strings cross
    /* resend */ {Answer::send, Answer::wait, Answer::wait, Answer::send},
};
static_assert(std::ranges::all_of(answers, [](auto const& row) { return row[0] == Answer::send; }),
              "with nothing open, every door sends: `admit` does not ask which door it is");

}  // namespace

[[gnu::always_inline]] inline StateAdapter::Verdict StateAdapter::admitToLog(
    Replicator const& attribute, Doubt const* adopting, void const* key) {
  Out const* const out = nboAttrLogOut().ptr();
  if (has(Flag::muted | Flag::unconfirmed) || !has(Flag::enabled) || !out || !out->isReady() ||
      !kivNotifierEntity()) {
    return Verdict::nothingToSend;
  }
  if (has(Flag::readOnly) && !convertedToWritable()) {
    doThrowReadOnly(attribute.descriptor());  // before anything changes hands
  }
  if (adopting) {
    return adopt(*adopting, key);
  }
  if (has(Flag::unannounced)) {
    announceAnew();  // and this change travels with the rest of the entity, now or later
    return Verdict::travelsWhole;
  }
  return Verdict::send;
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
  // The one question of the common case.
  Kiv::NboAttrLog::Demuxer const* const demuxer = streamDemuxer();
  if (demuxer && demuxer->isReceivingInParts()) [[unlikely]] {
    return admitWhileReceiving(attribute, key);
  }
  return admitToLog(attribute, nullptr, key);  // with nothing open, whatever the door
}

StateAdapter::Verdict StateAdapter::admitWhileReceiving(Replicator const& attribute,
                                                        void const* key) {
  Door const door = has(Flag::inFlowOutStep) ? Door::step
                    : has(Flag::resending)   ? Door::resend
                                             : Door::setter;
  Doubt doubt;
  Standing standing = Standing::string;
  if (attribute.isCollection() || !handlingFlowInFor(attribute.id())) {
    doubt = doubtAbout(attribute, key);
    standing = doubt.kind == Doubt::held    ? Standing::held
               : doubt.kind == Doubt::owned ? Standing::owned
                                            : Standing::free;
  }
  switch (answers[static_cast<int>(door)][static_cast<int>(standing)]) {
    case Answer::refuse:
      streamDemuxer()->countRefusal("a local change collided with a transmission from the peer");
      return Verdict::heldBack;
    case Answer::wait: return Verdict::heldBack;
    case Answer::adopt: return admitToLog(attribute, &doubt, key);
    case Answer::send: break;
  }
  return admitToLog(attribute, nullptr, key);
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
  } else {
    halfSentIsOver();
  }
  if (!flow->isParked() && id < Kiv::FwkAttr::isNondestructing) {
    id = Kiv::FwkAttr::isNondestructing;
    if (!continueFlowOut()) {
      return id;
    }
  }

  for (auto rest = class_.from(id); !rest.empty(); rest = rest.subspan(1)) {
    Replicator const& attribute = *rest[0];
    bool const isDone = flowOutAttribute(attribute, *flow);
    if (!flow->isParked()) {
      halfSentIsOver();
    }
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
