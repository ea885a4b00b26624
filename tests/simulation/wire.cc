/*
 * Runs two connection ends over a throttled socket pair and checks their conduct after every
 * service. Each lane's byte counts serve both to catch a replica that writes and to tell when
 * nothing is on its way. `connect` must come before `service`, as there are no ends until then,
 * but the writers may be set earlier: while cut, they are only stored for the next connection.
 */
#include "tests/simulation/wire.h"

#include "tests/support/link.h"

namespace Simulation {

using Kiv::Connection;

/// The last frame may overrun the room, and the largest has two fields of up to two chunks each.
constexpr std::size_t mostUnsent =
    Connection::Out::roomLimit + 4 * Connection::Out::maxMessageSize();

Connection::Access Wire::accessOf(unsigned side) const {
  return isShared_ ? Connection::Access::shared()
                   : Connection::Access{writers_[side], writers_[1 - side]};
}

void Wire::writersAre(Sides writers) {
  writers_ = writers;
  // What was written before the change of roles is no echo: a replica that had written 500 bytes
  // passes at 500 and fails at 501.
  echoAbove_ = {lanes_[0].written, lanes_[1].written};
  for (unsigned side = 0; side < 2 && !isCut_; ++side) {
    end(side).accessIs(accessOf(side));
  }
}

void Wire::connect() {
  // The old streams refer to the lanes, so the ends are dropped before the lanes are reset.
  ends_ = {};
  lanes_ = {};
  // Even a replica may send its preamble.
  echoAbove_.fill(Kiv::NboAttrLog::preambleSize);
  isCut_ = false;
  isShared_ = random_.oneIn(2);
  unsigned const accepting = random_.below(2);
  auto const sockets = Support::socketPair();
  for (unsigned side = 0; side < 2; ++side) {
    ends_[side] = Kiv::make<Connection>(
        std::make_unique<ThrottledStream>(sockets[side], lanes_[1 - side], lanes_[side],
                                          random_.next()),
        Connection::Options{
            .end = side == accepting ? Connection::End::accepting : Connection::End::connecting,
            .access = accessOf(side),
            .dir = dirs_[side]});
  }
  changePace();
}

void Wire::cut() {
  // Further calls do nothing until the next `connect`.
  if (!std::exchange(isCut_, true)) {
    reached_.cutsInMidTransmission +=
        end(0).demuxer().hasIncompleteInput() || end(1).demuxer().hasIncompleteInput();
    random_.among(ends_)->close();
  }
}

void Wire::service(unsigned side) {
  Connection& connection = end(side);
  connection.service();
  if (connection.refusedMessages() != 0) {
    fail("something was refused: " + std::string(connection.lastError()));
  }
  if (connection.out()->unsent().size() > mostUnsent) {
    fail("a writer ran on although it had no room: " +
         std::to_string(connection.out()->unsent().size()));
  }
  if (!writers_[side] && lanes_[side].written > echoAbove_[side]) {
    fail("a replica echoed");
  }
  if (!connection.isOpen() && !isCut_) {
    fail("a connection closed by itself: " + std::string(connection.lastError()));
  }
}

void Wire::changePace() { Simulation::changePace(lanes_, random_); }

void Wire::unthrottle() {
  for (Lane& lane : lanes_) {
    lane.writePace = lane.readPace = Lane::fastest;
  }
}

bool Wire::isAtRest() const {
  // Both halves are needed: bytes still queued in an end are not yet in `written`.
  return lanes_[0].read == lanes_[0].written && lanes_[1].read == lanes_[1].written &&
         !end(0).wantsToWrite() && !end(1).wantsToWrite();
}

}  // namespace Simulation
