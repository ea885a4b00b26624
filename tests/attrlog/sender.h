#pragma once

#include "orvane/attrlog/adapters.h"
#include "tests/support/transcript.h"

namespace Support {

/// The accepting end of a log, whose reader takes the bytes only when a test says so.
class Sender {
 public:
  using Log = Kiv::NboAttrLog::Demuxer;
  using Out = Kiv::NboAttrLog::Out;
  using Access = Kiv::NboAttrLog::Access;

  explicit Sender(Access access = Access::source(),
                  Kiv::Ptr<Kiv::MsgChannel::Constrainer::KivEntry> const& channel = nullptr)
      : log_(Kiv::make<Log>(Kiv::NboAttrLog::Options{
            .end = Kiv::NboAttrLog::End::accepting, .access = access, .channel = channel})) {
    out()->markSent(Kiv::NboAttrLog::preambleSize);
  }

  Log& log() const { return *log_; }
  Kiv::Ptr<Out> const& out() const { return log_->out(); }

  template <class E>
  Kiv::Ptr<typename E::KivNboAttrLogSa> adapterOf(Kiv::Ptr<E> const& entity) const {
    return Kiv::dynamicCast<typename E::KivNboAttrLogSa>(entity->kivNboAttrLogSa(out()));
  }

  /// Publishes `root`, throws its first transmission away, and gives its adapter.
  template <class E>
  auto settled(Kiv::Ptr<E> const& root) {
    log_->publish(*root);
    drained();
    return adapterOf(root);
  }

  /// Takes what has been written. It runs no flow-out.
  Lines written() {
    std::string bytes(out()->unsent());
    out()->markSent(bytes.size());
    std::vector<Frame> frames = takeFrames(bytes);
    std::erase_if(frames, [](Frame const& frame) { return frame.header.entityId == filler; });
    return transcript_.lines(frames);
  }

  /// Takes what has been written, and all that the flow-outs have to add.
  Lines drained() {
    Lines all = written();
    while (log_->hasRunnableFlowOut()) {
      log_->runFlowOuts();
      std::ranges::move(written(), std::back_inserter(all));
    }
    return all;
  }

  /// Takes what the flow-outs write when the room is gone after one message.
  Lines afterTightStep() {
    roomIs(Out::maxMessageSize());
    log_->runFlowOuts();
    return written();
  }

  /// Fills the buffer, until it is next taken, with a frame that no line shows.
  void roomIs(Kiv::U32 room) const {
    constexpr Kiv::U32 overhead =
        2 * Kiv::NboAttrLog::lengthSize + Kiv::NboAttrLog::MsgHeader::encodedSize;
    writeMessage(out(), {filler}, Kiv::String8(std::string(out()->room() - room - overhead, ' ')));
  }

 private:
  static constexpr Kiv::EntityId filler{~Kiv::U64{0}};

  Kiv::Ptr<Log> log_;
  Transcript transcript_;
};

/// The keys of `map`, in the order in which it is sent.
template <class Map>
std::vector<std::string> keysOf(Map const& map) {
  std::vector<std::string> keys;
  for (auto const& member : map) {
    keys.emplace_back(member->fwkKey().view());
  }
  return keys;
}

/// A string that takes three chunks.
inline Kiv::String8 longString(char letter) { return std::string(70'000, letter); }

}  // namespace Support
