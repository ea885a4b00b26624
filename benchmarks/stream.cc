/*
 * Measures how fast changes reach another process and how long one takes to go there and come
 * back, each time through the model and through a bare socket. In the rate cases this process
 * produces numbered values, while the peer checks their sequence and returns the moment it had the
 * last one. In the trip cases the peer echoes each value, and the next one leaves only when the
 * echo has arrived. The peer is forked before this process builds its own end, and set-up that
 * needs the connection is finished before the clock starts.
 */
#include <sys/socket.h>

#include <algorithm>
#include <vector>

#include "benchmarks/cases.h"
#include "benchmarks/peer.h"

namespace Bench {
namespace {

using Kiv::U64;

/// What a hand-written protocol would send for one change.
struct Record {
  U64 entity = 0, attribute = 0, value = 0, spare = 0;
};
static_assert(sizeof(Record) == 32);

// 65,536 / 32 = 2,048 records, which makes 2,048,000 changes in all. The total must stay a
// multiple of the batch, or the last changes would not be flushed and the raw reader would wait
// for a full batch.
constexpr U64 batchSize = (64 << 10) / sizeof(Record);
constexpr U64 streamedChanges = 1000 * batchSize;
constexpr U64 roundTrips = 2000;

void sendAll(int socket, void const* bytes, std::size_t size) {
  verify(send(socket, bytes, size, 0) == static_cast<ssize_t>(size), "a write failed");
}

void receiveAll(int socket, void* bytes, std::size_t size) {
  // `MSG_WAITALL` is needed because a stream socket may deliver a batch in pieces.
  verify(recv(socket, bytes, size, MSG_WAITALL) == static_cast<ssize_t>(size), "a read failed");
}

/// Runs `react` with each new value of `inPkts`.
template <class React>
class Watcher : public Snmp::Counters::Notifiee {
 public:
  Watcher(Kiv::Ptr<Snmp::Counters> const& counters, React react) : react_(react) {
    notifierIs(counters);
    isRegisteredNotifieeIs(true);
  }
  void onInPkts() override { react_(notifier()->inPkts()); }

 private:
  React react_;
};

template <class React>
auto watch(Kiv::Ptr<Snmp::Counters> const& counters, React react) {
  return Kiv::make<Watcher<React>>(counters, react);
}

double changeRate(Clock::time_point start, Clock::time_point end) {
  return streamedChanges / std::chrono::duration<double>(end - start).count();
}

double modelChangeRate() {
  Peer<Clock::time_point> const peer([](int socket) {
    // Made beforehand, so that the reactor is there for the very first change.
    auto const counters = Snmp::countersFactory("counters");
    U64 inSequence = 0;
    // Counts a value only if it is the successor of the last one counted. Should 3 be missing
    // after 2, the count stays at 2 to the end, so a full count proves that each change arrived
    // singly and in order.
    auto const watcher = watch(counters, [&](U64 value) { inSequence += value == inSequence + 1; });
    auto const replica = Endpoint::replica(socket);
    replica->dir()->entityIs(counters);
    replica.serveUntil([&] { return counters->inPkts() == streamedChanges; });
    verify(inSequence == streamedChanges, "changes were coalesced");
    return Clock::now();
  });
  auto const source = Endpoint::source(peer.socket());
  auto const counters = Snmp::countersFactory("counters");
  source->publish(counters);
  // Gets the root out of the way, so that the clock sees only the changes.
  source.flush();

  auto const start = Clock::now();
  for (U64 value = 1; value <= streamedChanges; ++value) {
    counters->inPktsIs(value);
    // Flushing every 2,048 changes gives the model the same rhythm as the raw writer. The last
    // flush falls on the last change.
    if (value % batchSize == 0) {
      source.flush();
    }
  }
  return changeRate(start, peer->result());
}

double rawChangeRate() {
  std::vector<Record> batch(batchSize);
  // The child fills its own copy of `batch`, since the fork has separated the two.
  Peer<Clock::time_point> const peer([&](int socket) {
    U64 inSequence = 0;
    for (U64 received = 0; received < streamedChanges; received += batchSize) {
      receiveAll(socket, batch.data(), batchSize * sizeof(Record));
      for (Record const& record : batch) {
        inSequence += record.value == inSequence + 1;
      }
    }
    verify(inSequence == streamedChanges, "records were lost");
    return Clock::now();
  });
  Kiv::SocketStream const owner(peer.socket());

  auto const start = Clock::now();
  // The inner loop advances `value`, by one batch each time round.
  for (U64 value = 0; value < streamedChanges;) {
    for (Record& record : batch) {
      record.value = ++value;
    }
    sendAll(peer.socket(), batch.data(), batchSize * sizeof(Record));
  }
  return changeRate(start, peer->result());
}

/// Calls `trip` with 1, 2, 3 and so on, and gives the median time of a call.
template <class Trip>
double medianTripTime(Trip trip) {
  std::vector<double> times;
  for (U64 value = 1; value <= roundTrips; ++value) {
    times.push_back(timeOf([&] { trip(value); }));
  }
  std::ranges::sort(times);
  // Element 1,000 of 2,000 sorted times. Unlike a mean, it is hardly moved by a few trips that the
  // scheduler interrupted.
  return times[times.size() / 2];
}

/// Each end writes a root of its own and holds a replica of the other's.
double modelTripTime() {
  Peer<bool> const peer([](int socket) {
    Endpoint const far(socket, Endpoint::End::connecting, Endpoint::Access::shared());
    auto const pong = Snmp::countersFactory("pong");
    // The watcher is in place before `pong` is published. The other end waits for `pong` before
    // its first trip, so no ping can come too early to be echoed.
    auto const echo = watch(far.await<Snmp::Counters>("ping"), [&](U64 n) { pong->inPktsIs(n); });
    far->publish(pong);
    far.serveUntil([&] { return pong->inPkts() == roundTrips; });
    // `pong` holds the last value here before the socket has necessarily taken it. Without this
    // flush the other end could wait for it in vain.
    far.flush();
    return true;
  });
  Endpoint const near(peer.socket(), Endpoint::End::accepting, Endpoint::Access::shared());
  auto const ping = Snmp::countersFactory("ping");
  near->publish(ping);
  auto const pong = near.await<Snmp::Counters>("pong");

  return medianTripTime([&](U64 value) {
    ping->inPktsIs(value);
    // Serving both sends the ping and takes in the echo.
    near.serveUntil([&] { return pong->inPkts() == value; });
  });
}

double rawTripTime() {
  auto const next = [](int socket) {
    Record record;
    // Polls before it reads, as `Endpoint` does, so that both sides pay for the same kind of wait.
    waitFor(socket, POLLIN);
    receiveAll(socket, &record, sizeof record);
    return record;
  };
  Peer<bool> const peer([&](int socket) {
    for (U64 trip = 0; trip < roundTrips; ++trip) {
      Record const record = next(socket);
      sendAll(socket, &record, sizeof record);
    }
    return true;
  });
  Kiv::SocketStream const owner(peer.socket());

  return medianTripTime([&](U64 value) {
    Record const record{.value = value};
    sendAll(peer.socket(), &record, sizeof record);
    verify(next(peer.socket()).value == value, "another record came back");
  });
}

}  // namespace

Sample changesPerSecond() { return {modelChangeRate(), rawChangeRate()}; }
Sample roundTrip() { return {modelTripTime(), rawTripTime()}; }

}  // namespace Bench
