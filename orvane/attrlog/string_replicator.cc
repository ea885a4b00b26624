/*
 * Moves a string attribute in chunks, keeping an iterator wherever a string is only partly
 * through. Outgoing, `serialize` asks `admit` first, then writes until the string ends or it must
 * stop, and parks its iterator in the flow record for a later step. Incoming, `receive` extends an
 * iterator kept in the flow-in and sets the value only once the string is complete.
 */
#include "orvane/attrlog/string_replicator.h"

namespace Snmp {

namespace Log = Kiv::NboAttrLog;

bool StringReplicator::serialize(StateAdapter& adapter) const {
  if (auto const verdict = adapter.admit(*this); verdict != StateAdapter::Verdict::send) {
    // False, for a change held back or travelling whole, makes `flowOutAttribute` leave the
    // attribute due.
    return verdict == StateAdapter::Verdict::nothingToSend;
  }
  FlowRecord* const flow = adapter.flowRecord();
  if (flow && !adapter.prepareImmediateTransmission(id())) {
    flow->isDueIs(position(), true);
    return false;
  }

  // A setter writes one chunk at most, and only into ample room. A step writes while it may.
  constexpr Kiv::U32 ampleRoom = Log::Out::maxMessageSize() * 3 / 2;
  auto const& out = adapter.nboAttrLogOut();
  Kiv::String8::IteratorConst next = flow && flow->valueIter()
                                         ? Log::kivFlowOutValueDeq(flow)
                                         : get_(*adapter.kivNotifierEntity()).beginConst();
  // With no flow record the body runs at most once: of a string needing three messages, one goes
  // now and two wait.
  for (bool mayWrite = flow ? adapter.continueFlowOut() : out->room() >= ampleRoom; mayWrite;
       mayWrite = flow && adapter.continueFlowOut()) {
    writeMessage(out, {adapter.nameAtPeer(), id()}, next);
    if (next.eot()) {
      return true;
    }
  }
  FlowRecord& later = adapter.flowRecordFor(id());
  later.isDueIs(position(), true);
  Log::kivFlowOutValueEnq(&later, next);
  return false;
}

void StringReplicator::receive(StateAdapter& adapter, Incoming const& message) const {
  adapter.channelModeIs(Kiv::MsgChannel::Mode::receiving);
  if (message.resends) {
    // `applyingReceived` is not set for a re-send, so `admit` does not swallow this answer.
    serialize(adapter);
    return;
  }

  Log::FlowIn* const flow = adapter.flowIn();
  Kiv::String8::Iterator* const pending = flow ? Log::kivFlowInIterator(flow, id(), true) : nullptr;
  if (pending && flow->aid() != id()) {
    Kiv::throwRangeException(Kiv::format(
        "a chunk of attribute %d arrived while attribute %d is incomplete", id(), flow->aid()));
  }
  Kiv::String8::Iterator fresh;
  Kiv::String8::Iterator& string = pending ? *pending : fresh;
  if (message.size != 0) {
    Kiv::ConnectionInSizeAnchor const chunk(message.in, message.size);
    message.in.nextChunk(string);
  }

  if (string.position() == 0) {
    // Taken out before `flowInDel`, as `string` may refer to the flow-in's own iterator.
    Kiv::String8 value = string.string();
    if (flow) {
      message.demuxer.flowInDel(adapter.entityId());  // first: reactors must find nothing pending
    }
    set_(message.entity, std::move(value));
  } else if (!pending) {
    Log::kivFlowInIteratorIs(message.demuxer.flowInIs(adapter.entityId()), id(), std::move(fresh));
  }
}

}  // namespace Snmp
