/*
 * Joins two connections over a socket pair and services them by polling until both are quiet.
 */
#include "tests/support/link.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace Support {
namespace {

using Kiv::Connection;

// Asks for `POLLOUT` only if there is output, since an idle socket is normally writable and
// `drain` would never see it at rest. The zero timeout makes the poll return at once.
bool isReady(Connection const& connection) {
  short const events = connection.wantsToWrite() ? POLLIN | POLLOUT : POLLIN;
  pollfd request{connection.descriptor(), events, 0};
  return poll(&request, 1, 0) > 0;
}

}  // namespace

std::array<int, 2> socketPair() {
  std::array<int, 2> sockets{};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets.data()) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  return sockets;
}

void drain(std::initializer_list<Kiv::Ptr<Connection>> connections) {
  for (int round = 0; round < 1'000'000; ++round) {
    // Servicing one connection can give another something to read, so only a full round in which
    // none was ready ends the loop.
    bool atRest = true;
    for (auto const& connection : connections) {
      if (isReady(*connection)) {
        connection->service();
        atRest = false;
      }
    }
    if (atRest) {
      return;
    }
  }
  throw std::runtime_error("the connections never came to rest");
}

Link::Link(Connection::Access nearAccess, Kiv::Ptr<Kiv::Dir> const& farDir) {
  auto const [nearSocket, farSocket] = socketPair();
  near = Kiv::make<Connection>(
      nearSocket, Connection::Options{
                      .end = Connection::End::accepting, .access = nearAccess, .peerName = "far"});
  // The two rights change places: what the near end's peer may write is what this end writes.
  far = Kiv::make<Connection>(
      farSocket, Connection::Options{.end = Connection::End::connecting,
                                     .access = {nearAccess.peerWrites, nearAccess.thisEndWrites},
                                     .dir = farDir,
                                     .peerName = "near"});
}

}  // namespace Support
