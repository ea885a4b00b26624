// Two real connections, a writer and its replica, with a relay between them that the test steers.

#pragma once

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <functional>

#include "tests/support/link.h"
#include "tests/support/raw_peer.h"

namespace Support {

/// Carries the bytes between a writer and a replica. It can lose the writer's deletions, hold the
/// writer's frames until the test lets them go, and stop reading what the replica writes. It notes
/// what it has read of the replica's.
class Relay {
 public:
  /// The replica has the mirror image of `writerAccess`, and finds the roots in `replicaDir`.
  explicit Relay(Kiv::Connection::Access writerAccess = Kiv::Connection::Access::shared(),
                 Kiv::Ptr<Kiv::Dir> const& replicaDir = nullptr) {
    using Kiv::Connection;
    auto const [writerEnd, fromWriter] = socketPair();
    auto const [replicaEnd, fromReplica] = socketPair();
    writerSide_ = fromWriter;
    replicaSide_ = fromReplica;
    for (int const socket : {replicaEnd, fromReplica}) {  // so that a stalled replica fills up
      int const size = 4096;
      setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
      setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    writer = Kiv::make<Connection>(writerEnd, Connection::Options{.end = Connection::End::accepting,
                                                                  .access = writerAccess,
                                                                  .peerName = "replica"});
    replica = Kiv::make<Connection>(
        replicaEnd,
        Connection::Options{.end = Connection::End::connecting,
                            .access = {writerAccess.peerWrites, writerAccess.thisEndWrites},
                            .dir = replicaDir,
                            .peerName = "writer"});
  }
  Relay(Relay const&) = delete;
  Relay& operator=(Relay const&) = delete;
  ~Relay() { hangUp(); }

  /// Services both ends and moves the bytes until nothing moves any more.
  void settle() {
    for (int round = 0, quiet = 0; round < 100'000; ++round) {
      bool busy = writer->service();
      busy = pump() || busy;
      busy = replica->service() || busy;
      busy = pump() || busy;
      quiet = busy ? 0 : quiet + 1;
      if (quiet == 3) {
        return;
      }
    }
    ADD_FAILURE() << "the connections never came to rest";
  }

  /// Lets the held frames go, up to and including the first for which `isLast` is true.
  void release(std::function<bool(Frame const&)> const& isLast = nullptr) {
    while (!held_.empty()) {
      Frame const frame = std::move(held_.front());
      held_.pop_front();
      toReplica_ += encodedFrame(frame);
      if (isLast && isLast(frame)) {
        break;
      }
    }
  }

  /// The frames that the replica has written, as far as they have been read, since the last call.
  std::vector<Frame> replicaWrote() {
    if (!hasSkippedReplicaPreamble_ && fromReplica_.size() >= Kiv::NboAttrLog::preambleSize) {
      fromReplica_.erase(0, Kiv::NboAttrLog::preambleSize);
      hasSkippedReplicaPreamble_ = true;
    }
    return hasSkippedReplicaPreamble_ ? takeFrames(fromReplica_) : std::vector<Frame>{};
  }

  /// Cuts both streams where they stand: each end reads that its peer has left.
  void hangUp() {
    for (int* const socket : {&writerSide_, &replicaSide_}) {
      if (*socket >= 0) {
        close(std::exchange(*socket, -1));
      }
    }
  }

  Kiv::Ptr<Kiv::Connection> writer;
  Kiv::Ptr<Kiv::Connection> replica;
  bool losesDeletions = false;
  bool holds = false;
  bool stalls = false;  ///< what the replica writes is not read

 private:
  static bool receiveAll(int socket, std::string& into) {
    bool moved = false;
    std::array<char, 65536> buffer;
    for (ssize_t count; (count = recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0;) {
      into.append(buffer.data(), static_cast<std::size_t>(count));
      moved = true;
    }
    return moved;
  }

  static bool sendAll(int socket, std::string& from) {
    bool moved = false;
    while (!from.empty()) {
      ssize_t const count = send(socket, from.data(), from.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (count <= 0) {
        break;
      }
      from.erase(0, static_cast<std::size_t>(count));
      moved = true;
    }
    return moved;
  }

  bool pump() {
    if (writerSide_ < 0) {
      return false;
    }
    bool moved = receiveAll(writerSide_, fromWriter_);
    if (!hasPassedPreamble_ && fromWriter_.size() >= Kiv::NboAttrLog::preambleSize) {
      toReplica_ += fromWriter_.substr(0, Kiv::NboAttrLog::preambleSize);
      fromWriter_.erase(0, Kiv::NboAttrLog::preambleSize);
      hasPassedPreamble_ = true;
    }
    if (hasPassedPreamble_) {
      for (Frame& frame : takeFrames(fromWriter_)) {
        if (!losesDeletions || frame.header.attributeId >= 0) {
          held_.push_back(std::move(frame));
        }
      }
    }
    if (!holds) {
      release();
    }
    moved = sendAll(replicaSide_, toReplica_) || moved;
    if (!stalls) {
      std::size_t const before = toWriter_.size();
      moved = receiveAll(replicaSide_, toWriter_) || moved;
      fromReplica_.append(toWriter_, before);
    }
    return sendAll(writerSide_, toWriter_) || moved;
  }

  int writerSide_;
  int replicaSide_;
  std::string fromWriter_;
  std::deque<Frame> held_;
  std::string toReplica_;
  std::string toWriter_;
  std::string fromReplica_;  // a copy, for `replicaWrote`
  bool hasPassedPreamble_ = false;
  bool hasSkippedReplicaPreamble_ = false;
};

}  // namespace Support
