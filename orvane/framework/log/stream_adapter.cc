/*
 * Ties an entity to the log that it is sent on, and manages how it joins, is refiled on and leaves
 * that log. `streamDemuxer()` is null once `out_` has been dropped or the connection has closed,
 * and the methods treat that as being off the log. Sending is deferred: `doThis` asks the
 * demultiplexer for a flow-out, and `prepareImmediateTransmission` allows an immediate write only
 * inside a step. `leaveLog` has a fixed order: what is half sent is ended while the name and the
 * output still stand, then the output goes, then the flow-out, then the filing.
 */
#include "orvane/framework/log/stream_adapter.h"

#include "orvane/framework/log/demuxer.h"
#include "orvane/framework/reflect/kiv_type.h"

namespace Kiv {

using NboAttrLog::Demuxer;
using NboAttrLog::FlowOut;

StreamAdapter::SyncMode StreamAdapter::SyncModeInstance(U32 number) {
  if (number > static_cast<U32>(SyncMode::synchronizing)) {
    throwRangeException("SyncMode");
  }
  return static_cast<SyncMode>(number);
}

StreamAdapter::StreamAdapter(Kiv_BitSet flags, Ptr<NboAttrLog::Out> out,
                             PtrInterface* channel) noexcept
    : out_(std::move(out)), msgChannel_(dynamic_cast<MsgChannel::Constrainer::KivEntry*>(channel)) {
  // A new adapter has no flow-out yet, which `noFlowOut` must mirror; `installFlowOut` keeps the
  // two in step from here on.
  kiv_bitSet() = flags.word() | Flag::enabled | Flag::noFlowOut;
  isWeakReferenceIs(has(Flag::holdsWeakly));
}

StreamAdapter::~StreamAdapter() { installFlowOut(nullptr); }

bool StreamAdapter::isFiled() const noexcept {
  Demuxer const* const demuxer = streamDemuxer();
  // An identifier alone proves nothing: the demultiplexer must also lead from it back to this
  // adapter.
  return entityId_ != EntityId::none() && demuxer && demuxer->reactor(entityId_) == this;
}

void StreamAdapter::doEntityIdIs(EntityId id, Demuxer& demuxer, bool unified) {
  if (id != entityId_ || demuxer.reactor(id) != this) {
    demuxer.file(*this, id);
    hasUnifiedEntityId_ = unified;
  }
}

void StreamAdapter::doAssignEntityId() {
  Demuxer* const demuxer = streamDemuxer();
  if (!demuxer) {
    throw EntityIdUnavailableException("the attribute log is closed");
  }
  if (!isFiled()) {
    doEntityIdIs(demuxer->newEntityId(), *demuxer, false);
  }
}

void StreamAdapter::kivOnInit() {
  doAssignEntityId();
  doThis();
}

void StreamAdapter::doRemountSelf(Ptr<NboAttrLog::Out> const& out) {
  // Leaving drops the demultiplexer's hold, which may be the last one.
  Ptr<StreamAdapter> const self = this;
  Ptr<Entity> const entity = kivNotifierEntity();
  Ptr<NboAttrLog::Out> const target = out;  // `out` may be our own field
  leaveLog();
  // With no new log, or with the entity dead, it has only left the old one. `out_` is set before
  // `followAccess`, which reads the demultiplexer through it.
  if (target && entity) {
    out_ = target;
    msgChannel_ = target->demuxer() ? target->demuxer()->channel_ : nullptr;
    followAccess();
    Demuxer::announceRoot(*this);
  }
}

void StreamAdapter::leaveLog() noexcept {
  Ptr<StreamAdapter> const self = this;
  // Taken now, because `streamDemuxer()` answers null once `out_` is gone and `forget` is still to
  // come. A second call finds null here and sends nothing.
  Ptr<Demuxer> const demuxer = streamDemuxer();
  if (demuxer && flowOut_ && isFiled() && !has(Flag::unannounced)) {
    endWhatIsHalfSent(*demuxer, AttrTransactionType::close);
  }
  if (demuxer && demuxer->isOpen()) {
    leavingLog(*demuxer);
  }
  // First, since letting go of a root can run reactors, which must find it off the log.
  out_ = nullptr;
  wholeFlowOutFollows_ = false;
  installFlowOut(nullptr);
  if (demuxer) {
    demuxer->forget(*this);
  }
}

// Answers the collection whose transmission it ended with `cutShortEnds`, or 0 if there was none
// or sending failed.
AttributeId StreamAdapter::endWhatIsHalfSent(Demuxer& demuxer,
                                             AttrTransactionType cutShortEnds) noexcept {
  // The peer would wait for the rest for ever: a string is dropped there. A transmission of a
  // collection is given up where the member's removal follows, and else ends with what it has
  // named, as what is not here any more has gone.
  try {
    for (AttributeId const aborted : flowOut_->pendingAborts()) {
      sendTransactionMarker(aborted, AttrTransactionType::abort, 0);
    }
    // An iterator means that a string is half sent; a bookmark without one means a collection.
    if (flowOut_->valueIter()) {
      sendTransactionMarker(flowOut_->attrId(), AttrTransactionType::abort, 0);
    } else if (flowOut_->bookmark().has_value()) {
      sendTransactionMarker(flowOut_->attrId(), cutShortEnds, 0);
      return flowOut_->attrId();
    }
  } catch (...) {
    demuxer.failWithCurrentException();
  }
  return 0;
}

StreamAdapter::Departure StreamAdapter::leaveLogAsRemoved(Entity const& member) noexcept {
  Ptr<StreamAdapter> const self = this;
  // The names are read before anything is undone: `nameAtPeer` asks the flow-out, which is dropped
  // below.
  Departure departure{.member = &member, .names = names(), .cutShortUnder = nameAtPeer()};
  // Ended here, as the removal follows; with the flow-out gone, leaving the log finds nothing.
  if (Ptr<Demuxer> const demuxer = streamDemuxer();
      demuxer && flowOut_ && isFiled() && !has(Flag::unannounced)) {
    departure.cutShort = endWhatIsHalfSent(*demuxer, AttrTransactionType::abort);
    // Otherwise `leaveLog` would find the flow-out and send a second marker, `close`, after the
    // abort.
    installFlowOut(nullptr);
  }
  doRemountSelf(nullptr);  // with its members, as `StateAdapter` takes them along
  return departure;
}

void StreamAdapter::departureIs(Departure departure) noexcept {
  if (Demuxer* const demuxer = streamDemuxer()) {
    demuxer->departureIs(*this, departure);
  }
}

StreamAdapter::Departure StreamAdapter::takeDeparture() noexcept {
  Demuxer* const demuxer = streamDemuxer();
  return demuxer ? demuxer->takeDeparture(*this) : Departure{};
}

void StreamAdapter::closeCutShort(AttributeId collection, EntityId under) noexcept {
  Ptr<Demuxer> const demuxer = streamDemuxer();
  if (collection == 0 || !demuxer || !demuxer->isOpen() || !out_) {
    return;
  }
  try {
    // Written out here since `sendTransactionMarker` would use this adapter's own name, while
    // `under` is the name that the transmission went by.
    NboAttrLog::writeMessage(out_,
                             {.entityId = under,
                              .attributeId = collection,
                              .code = NboAttrLog::MsgHeader::transactionMarker},
                             AttrTransactionType::close, U32{0});
  } catch (...) {
    demuxer->failWithCurrentException();
  }
}

void StreamAdapter::goesOnUnder(EntityId filed) noexcept {
  // The earliest name wins. If a string began under 4 and the adapter moves to 8 and then to 12,
  // the rest still goes under 4.
  if (!flowOut_ || flowOut_->halfSentUnder() != EntityId::none()) {
    return;
  }
  if (has(Flag::unannounced)) {
    // The peer has heard nothing under that name that it could keep: all goes again under the next.
    while (!flowOut_->pendingAborts().empty()) {
      flowOut_->pendingAbortDel(*flowOut_->pendingAborts().begin());
    }
    freeResyncState(flowOut_);
  } else if (flowOut_->isParked() || !flowOut_->pendingAborts().empty()) {
    flowOut_->halfSentUnderIs(filed);
  }
}

void StreamAdapter::followAccess() noexcept {
  if (Demuxer const* const demuxer = streamDemuxer()) {
    // Each flag is the opposite of a right: `readOnly` is set when this end may not write,
    // `readOnlyProxy` when the peer may not.
    kiv_bitSet().flagIs(Flag::readOnly, !demuxer->access().thisEndWrites);
    kiv_bitSet().flagIs(Flag::readOnlyProxy, !demuxer->access().peerWrites);
  }
}

void StreamAdapter::doFixChildFlags(StreamAdapter& child) const noexcept {
  // This only sets flags: a child that is read-only already stays so under a writable owner.
  child.kiv_bitSet().flagIs(kiv_bitSet().word() & (Flag::readOnly | Flag::readOnlyProxy), true);
}

bool StreamAdapter::kivInstantiateSerialize() {
  doThis();
  return streamDemuxer() != nullptr;
}

void StreamAdapter::doThis() {
  if (flowOut_) {
    // A flow-out that is whole and fresh covers the request. For any other, a whole one is noted
    // to follow, and a note already made stands.
    wholeFlowOutFollows_ = wholeFlowOutFollows_ || !flowOut_->isWholeAndFresh();
  } else if (Demuxer* const demuxer = streamDemuxer()) {
    demuxer->createFlowOut(*this, {}, FlowOut::fromTheStart);
  }
}

void StreamAdapter::installFlowOut(Ptr<FlowOut> flow) noexcept {
  if (flowOut_) {
    Demuxer::unschedule(*flowOut_);  // somebody else may keep it alive
  }
  kiv_bitSet().flagIs(Flag::noFlowOut, !flow);
  flowOut_ = std::move(flow);
}

bool StreamAdapter::prepareImmediateTransmission(AttributeId id) {
  // Inside a step the caller may write at once. Outside, the change is left to a later step.
  if (has(Flag::inFlowOutStep)) {
    return true;
  }
  if (flowOut_ && flowOut_->valueIter() && flowOut_->attrId() == id) {
    // Left alone, the old value would be finished and its completion taken for the new one's.
    flowOut_->pendingAbortIs(id);
    freeResyncState(flowOut_);
  }
  if (Demuxer* const demuxer = streamDemuxer()) {
    demuxer->wakeFlowOuts();
  }
  return false;
}

void StreamAdapter::sendTransactionMarker(AttributeId id, AttrTransactionType type, U32 count) {
  if (out_) {
    // Goes under `nameAtPeer()`, so that a marker ends a transmission under the name that it began
    // with.
    NboAttrLog::writeMessage(out_,
                             {.entityId = nameAtPeer(),
                              .attributeId = id,
                              .code = NboAttrLog::MsgHeader::transactionMarker},
                             type, count);
  }
}

void StreamAdapter::handleAttrTransaction(AttributeId id, AttrTransactionType type, U32 /*count*/) {
  NboAttrLog::FlowIn const* const flow = flowIn();
  // Only an `abort` or `close` for the very attribute being received ends it. The flow-in was
  // found through the demultiplexer, so that is not null below.
  if (flow && flow->aid() == id && type != AttrTransactionType::open) {
    streamDemuxer()->flowInDel(entityId_);
  }
}

void StreamAdapter::doBaseKivNboAttrLogSaMsg(AttributeId id) const {
  Entity const* const entity = kivNotifierEntity();
  throw UnknownAttrException(format("attribute %d of ", id) +
                             (entity ? entity->fwkType()->fullName() : "a dead entity") +
                             " is not replicated");
}

NboAttrLog::FlowIn* StreamAdapter::flowIn() const noexcept {
  Demuxer const* const demuxer = streamDemuxer();
  return demuxer ? demuxer->flowIn(entityId_) : nullptr;
}

NboAttrLog::Transmission* StreamAdapter::transmission() const noexcept {
  Demuxer const* const demuxer = streamDemuxer();
  return demuxer ? demuxer->transmission(entityId_) : nullptr;
}

bool StreamAdapter::handlingFlowInFor(AttributeId id) const noexcept {
  NboAttrLog::FlowIn const* const flow = flowIn();
  NboAttrLog::Transmission* const open = transmission();
  auto const* const collection = open ? open->collection(id) : nullptr;
  return (flow && flow->isReceiving(id)) ||
         (collection && collection->framing == NboAttrLog::Transmission::Framing::markers &&
          collection->phase == NboAttrLog::Transmission::Phase::open);
}

void StreamAdapter::doThrowReadOnly(KivAttr const* attr) const {
  Entity const* const entity = kivNotifierEntity();
  throw ReadOnlyException(
      "local change to a read-only replica: " + (attr ? attr->name() : Name("an attribute")) +
      " of " + (entity ? entity->fullName() : "a dead entity"));
}

void StreamAdapter::onNotificationException(AttributeId /*id*/) {
  // This acts only while an exception is being handled: with none in flight there is nothing to
  // refuse or fail with.
  if (Ptr<Demuxer> const demuxer = streamDemuxer(); demuxer && std::current_exception()) {
    demuxer->refuseOrFailWithCurrentException();
  }
}

}  // namespace Kiv
