// Two processes with a socket between them, and the loops with which each serves its end.

#pragma once

#include <poll.h>
#include <unistd.h>

#include "benchmarks/harness.h"
#include "orvane/orvane.h"
#include "tests/support/link.h"

namespace Bench {

inline void waitFor(int socket, short events) {
  pollfd request{socket, events, 0};
  poll(&request, 1, -1);
}

/// A second process, which runs `work` on its end of the socket.
///
/// Start it before building anything, or the first write to each page would have to copy it.
template <class Result>
class Peer {
 public:
  explicit Peer(std::function<Result(int socket)> const& work)
      : sockets_(Support::socketPair()), task_([&] {
          close(sockets_[0]);
          return work(sockets_[1]);
        }) {
    close(sockets_[1]);
  }

  /// This process's end, which the caller takes over.
  int socket() const { return sockets_[0]; }
  /// A replica is ready once it has opened its stream.
  void awaitFirstBytes() const { waitFor(socket(), POLLIN); }
  Task<Result> const* operator->() const { return &task_; }

 private:
  std::array<int, 2> sockets_;
  Task<Result> task_;
};

/// One end of an attribute log, which owns its socket.
class Endpoint {
 public:
  using End = Kiv::Connection::End;
  using Access = Kiv::Connection::Access;

  Endpoint(int socket, End end, Access access)
      : connection_(Kiv::make<Kiv::Connection>(
            socket, Kiv::Connection::Options{.end = end, .access = access})) {}

  static Endpoint source(int socket) { return {socket, End::accepting, Access::source()}; }
  static Endpoint replica(int socket) { return {socket, End::connecting, Access::replica()}; }

  Kiv::Connection* operator->() const { return connection_.ptr(); }

  template <class Done>
  void serveUntil(Done done) const {
    while (!done()) {
      verify(connection_->isOpen() && connection_->lastError().empty(), "the connection failed");
      if (connection_->wantsToWrite()) {
        connection_->service();
        if (connection_->wantsToWrite()) {
          waitFor(connection_->descriptor(), POLLIN | POLLOUT);
        }
      } else {
        waitFor(connection_->descriptor(), POLLIN);
        connection_->service();
      }
    }
  }

  /// Serves until the socket has taken every change so far.
  void flush() const {
    serveUntil([&] { return !connection_->wantsToWrite(); });
  }

  /// Serves until the peer has announced that root.
  template <class E>
  Kiv::Ptr<E> await(Kiv::Name const& name) const {
    serveUntil([&] { return static_cast<bool>(connection_->dir()->entity<E>(name)); });
    return connection_->dir()->entity<E>(name);
  }

 private:
  Kiv::Ptr<Kiv::Connection> connection_;
};

}  // namespace Bench
