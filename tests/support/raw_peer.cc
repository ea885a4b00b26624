/*
 * Plays the far end of a connection by hand, turning frames into bytes and back. The constructor
 * opens with the connecting end's preamble; after that, `sendBytes` and `receive` both service the
 * real connection on the caller's thread, so neither side waits for the other.
 */
#include "tests/support/raw_peer.h"

#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/link.h"

namespace Support {

namespace Log = Kiv::NboAttrLog;
using Kiv::U32;

std::string encodedFrame(Frame const& frame) {
  Log::MsgHeader const& h = frame.header;
  // The length covers header and payload, but not the length field itself.
  auto const length = static_cast<U32>(Log::MsgHeader::encodedSize + frame.payload.size());
  return encoded(length, h.entityId, h.attributeId, h.flag, h.size, h.code, h.trailer) +
         frame.payload;
}

std::vector<Frame> takeFrames(std::string& bytes) {
  std::vector<Frame> frames;
  std::string_view rest = bytes;
  // The first test guards both the subtraction and the reading of the length.
  while (rest.size() >= Log::lengthSize &&
         rest.size() - Log::lengthSize >= Log::loadNumber<U32>(rest.data())) {
    std::string_view const frame = rest.substr(Log::lengthSize, Log::loadNumber<U32>(rest.data()));
    char const* const h = frame.data();
    // The offsets follow the order in `encodedFrame`: entity 0 to 7, attribute 8 to 11, flag 12,
    // size 13 to 16, code 17 to 20, trailer 21.
    frames.push_back({{.entityId = {Log::loadNumber<Kiv::U64>(h)},
                       .attributeId = static_cast<Kiv::AttributeId>(Log::loadNumber<U32>(h + 8)),
                       .flag = Log::loadNumber<Kiv::U8>(h + 12),
                       .size = Log::loadNumber<U32>(h + 13),
                       .code = Log::loadNumber<U32>(h + 17),
                       .trailer = Log::loadNumber<Kiv::U8>(h + 21)},
                      std::string(frame.substr(Log::MsgHeader::encodedSize))});
    rest.remove_prefix(Log::lengthSize + frame.size());
  }
  // An incomplete frame stays for the next call. `rest` looks into `bytes`, so the erasure has to
  // come last.
  bytes.erase(0, bytes.size() - rest.size());
  return frames;
}

RawPeer::RawPeer(Kiv::Connection::Access access, Kiv::Ptr<Kiv::Dir> const& dir) {
  auto const [ours, theirs] = socketPair();
  socket_ = ours;
  connection_ = Kiv::make<Kiv::Connection>(
      theirs, Kiv::Connection::Options{
                  .end = Log::End::accepting, .access = access, .dir = dir, .peerName = "peer"});
  sendBytes(encoded(Log::streamMagic, Log::formatVersion, Log::End::connecting));
}

void RawPeer::sendBytes(std::string_view bytes) {
  while (!bytes.empty() && connection_->isOpen()) {
    ssize_t const sent = ::send(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // A full socket buffer makes `send` fail, and nothing is dropped; servicing then makes room
    // for another try.
    bytes.remove_prefix(sent > 0 ? static_cast<std::size_t>(sent) : 0);
    while (connection_->service()) {
    }
  }
}

std::vector<Frame> RawPeer::receive() {
  std::array<char, 65536> buffer;
  ssize_t count = 0;
  do {
    connection_->service();
    count = recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    received_.append(buffer.data(), count > 0 ? static_cast<std::size_t>(count) : 0);
  } while (count > 0 || connection_->wantsToWrite());

  // The connection's own preamble comes before its first frame and is cut off once.
  if (!std::exchange(hasSeenPreamble_, true)) {
    received_.erase(0, Log::preambleSize);
  }
  return takeFrames(received_);
}

void RawPeer::hangUp() {
  if (socket_ >= 0) {
    // Setting -1 makes a second call harmless, such as the destructor's after an explicit one.
    close(std::exchange(socket_, -1));
  }
}

}  // namespace Support
