// Taking turns among the flow-outs.

#include "orvane/framework/log/demuxer.h"

namespace Kiv::NboAttrLog {

FlowOut& Demuxer::createFlowOut(StreamAdapter& adapter, ConnectDesc const& connectDesc,
                                AttributeId start) {
  if (!adapter.flowOut_) {
    adapter.installFlowOut(adapter.flowOutIs(connectDesc, start));
    adapter.flowOut_->moveToBackOf(runnable_);
  }
  return *adapter.flowOut_;
}

void Demuxer::wakeFlowOuts() noexcept {
  while (waiting_.isLinked()) {
    waiting_.next()->moveToBackOf(runnable_);
  }
}

void Demuxer::runFlowOuts() noexcept {
  try {
    while (hasRunnableFlowOut() && out_->hasRoomForChunk()) {
      step(static_cast<FlowOut&>(*runnable_.next()));
      checkInvariantsIfAsked();
    }
  } catch (...) {
    failWithCurrentException();
  }
  if (!displacedRoots_.empty()) {
    std::exchange(displacedRoots_, {}).clear();
  }
}

void Demuxer::step(FlowOut& flow) {
  Ptr<FlowOut> const keepAlive = &flow;
  Ptr<StreamAdapter> const adapter = &flow.adapter_;
  AttributeId const begin = flow.resumeAt_.value_or(flow.attrId());
  std::size_t const unsentBefore = out_->unsent().size();

  if (flow.next() != &runnable_) {
    // The members of a large collection queue up in map order, which is random in memory.
    prefetch(static_cast<FlowOut*>(flow.next())->adapter_.kivNotifierEntity());
  }
  flow.resumeAt_ = begin;  // it has begun, and can no longer serve a new `doThis()`
  flow.resumeAt_ = adapter->handleAttrFlowOut(begin);
  if (adapter->flowOut_ != keepAlive) {
    return;  // the adapter has left the log
  }

  // An answer of 0 only says that the step reached the last attribute. Something before the one at
  // which it began may have been marked, and then the next step goes round from the start.
  if (flow.resumeAt_ == 0 && !flow.hasDirtyAttributes()) {
    adapter->installFlowOut(nullptr);
    if (std::exchange(adapter->wholeFlowOutFollows_, false)) {
      adapter->doThis();
    }
    return;
  }
  bool const isStuck = flow.resumeAt_ == begin && out_->unsent().size() == unsentBefore;
  flow.moveToBackOf(isStuck ? waiting_ : runnable_);
}

}  // namespace Kiv::NboAttrLog
