/*
 * Drives a connection through a stream held in memory, without a socket. Bytes fed in are cut at
 * the ends of the preamble and of each frame, and the connection is serviced after each piece; its
 * output collects in `wire_` until taken. The same cutting lets the port see which entities a peer
 * makes nondestructing.
 */
#include "tests/fuzz/port.h"

#include "tests/fuzz/finding.h"

namespace Fuzz {

namespace Log = Kiv::NboAttrLog;

class Port::Stream final : public Kiv::ByteStream {
 public:
  explicit Stream(Wire& wire) : wire_(wire) {}

  Transfer read(std::span<char> into) noexcept override {
    std::size_t const count = wire_.input.copy(into.data(), into.size());
    wire_.input.remove_prefix(count);
    // The end is reported only when nothing was left to copy, so bytes fed earlier are read first.
    return {.bytes = count, .ended = count == 0 && wire_.hasEnded};
  }

  Transfer write(std::string_view bytes) noexcept override {
    // With an allowance of 8, a write of 20 bytes takes 8 and the next takes none, which is how a
    // peer stalls.
    std::string_view const taken = bytes.substr(0, wire_.allowance);
    wire_.output += taken;
    wire_.allowance -= taken.size();
    return {.bytes = taken.size()};
  }

 private:
  Wire& wire_;
};

Port::Port(Kiv::Connection::Options options)
    : connection_(Kiv::make<Kiv::Connection>(std::make_unique<Stream>(wire_), std::move(options))) {
}

Port::~Port() {
  // Closed first, so that the peer can pin nothing more. An entity that is already gone is not
  // found by its serial number.
  connection_->close();
  for (Kiv::U64 const serial : pinned_) {
    if (auto const entity = Kiv::Entity::withSerial(serial)) {
      entity->isNondestructingIs(false);
    }
  }
}

void Port::feed(std::string_view bytes) {
  while (!bytes.empty() && connection_->isOpen()) {
    if (missingFromPreamble_ != 0) {
      wire_.input = bytes.substr(0, missingFromPreamble_);
      missingFromPreamble_ -= wire_.input.size();
    } else {
      wire_.input = bytes.substr(0, missingFromFrame());
      frame_ += wire_.input;
      if (missingFromFrame() == 0) {
        // Before `service()`, because handling this or a later frame may remove the entity.
        noteIfPinned();
        frame_.clear();
      }
    }
    // Must precede `service()`, whose reads shorten `wire_.input`.
    bytes.remove_prefix(wire_.input.size());
    service();
  }
}

/// While the length is incomplete, what is missing from that.
std::size_t Port::missingFromFrame() const {
  bool const hasLength = frame_.size() >= Log::lengthSize;
  std::size_t const length = hasLength ? Log::loadNumber<Kiv::U32>(frame_.data()) : 0;
  // The length does not count itself: with a length of 10 just read, 10 bytes are missing.
  // `feed()` appends no more than this, so the subtraction cannot wrap.
  return Log::lengthSize + length - frame_.size();
}

void Port::noteIfPinned() {
  if (frame_.size() < Log::lengthSize + Log::MsgHeader::encodedSize) {
    return;
  }
  char const* const header = frame_.data() + Log::lengthSize;
  // By the peer's identifier, which may name a member that is filed here under another.
  auto const* const adapter = connection_->demuxer().addressee({Log::loadNumber<Kiv::U64>(header)});
  if (adapter && Log::loadNumber<Kiv::U32>(header + 8) == Kiv::FwkAttr::isNondestructing) {
    pinned_.push_back(adapter->kivNotifierEntity()->serial());
  }
}

void Port::hangUp() {
  wire_.hasEnded = true;
  service();
}

std::string Port::takeOutput() {
  service();
  return std::exchange(wire_.output, {});
}

void Port::service() {
  for (int calls = 0; connection_->service(); ++calls) {
    if (calls == 1000) {
      finding("a connection never comes to rest");
    }
  }
}

void exchange(Port& a, Port& b) {
  for (std::string bytes = a.takeOutput();; bytes = a.takeOutput()) {
    b.feed(bytes);
    std::string const answer = b.takeOutput();
    if (bytes.empty() && answer.empty()) {
      return;
    }
    a.feed(answer);
  }
}

}  // namespace Fuzz
