#pragma once

#include <string>
#include <vector>

#include "orvane/orvane.h"

namespace Support {

struct Frame {
  Kiv::NboAttrLog::MsgHeader header;
  std::string payload;
};

/// The bytes that `items` make in a payload.
template <class... Items>
std::string encoded(Items const&... items) {
  auto const out = Kiv::make<Kiv::NboAttrLog::Out>();
  static_cast<void>((out << ... << items));
  out->commitUnframed();
  return std::string(out->unsent());
}

/// The bytes of a frame on the wire.
std::string encodedFrame(Frame const& frame);

/// Takes the whole frames off the front of `bytes`, which must not include the preamble.
std::vector<Frame> takeFrames(std::string& bytes);

/// A real connection, the accepting end, whose peer is played by hand over a real socket.
class RawPeer {
 public:
  explicit RawPeer(Kiv::Connection::Access access, Kiv::Ptr<Kiv::Dir> const& dir = nullptr);
  RawPeer(RawPeer const&) = delete;
  RawPeer& operator=(RawPeer const&) = delete;
  ~RawPeer() { hangUp(); }

  Kiv::Connection& connection() const { return *connection_; }

  /// Writes to the connection and services it until it has read all, or has closed.
  void sendBytes(std::string_view bytes);
  void send(Frame const& frame) { sendBytes(encodedFrame(frame)); }

  /// Services the connection until it has nothing more to say, and gives what it said.
  std::vector<Frame> receive();

  void hangUp();

 private:
  int socket_;
  Kiv::Ptr<Kiv::Connection> connection_;
  std::string received_;
  bool hasSeenPreamble_ = false;
};

}  // namespace Support
