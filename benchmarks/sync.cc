#include <algorithm>
#include <array>
#include <utility>

#include "benchmarks/cases.h"
#include "benchmarks/names.h"
#include "benchmarks/peer.h"

namespace Bench {
namespace {

using Snmp::Config;

/// More than a connection needs for itself.
constexpr std::size_t buffers = 1 << 20;

/// Tells the replica that it has everything up to `stage`. Changes of different entities may
/// overtake each other, so the mark is sent on its own.
void mark(Endpoint const& source, Config& config, char const* stage) {
  source.flush();
  config.contactIs(stage);
  source.flush();
}

void awaitMark(Endpoint const& replica, Config const& config, char const* stage) {
  replica.serveUntil([&] { return config.contact() == stage; });
}

// The first transmission of a whole configuration.

void addCommunities(Config& config, std::vector<std::string> const& names) {
  for (std::string const& name : names) {
    auto const community = config.communityIs(name);
    community->viewIs("system");
    community->accessIs(Snmp::rw);
    community->aclIs("managers");
    community->acl6Is("managers6");
  }
}

void verifyCommunities(Config const& config, int count, std::string_view view = "system") {
  verify(std::cmp_equal(config.communityMap().size(), count), "the replica has other members");
  for (int number = 0; number < count; ++number) {
    auto const community = config.community(communityName(number));
    verify(community && community->view() == view && community->access() == Snmp::rw &&
               community->acl() == "managers" && community->acl6() == "managers6",
           "a member of the replica differs");
  }
}

/// Has this process run the code of both ends once, and gives it a warm heap for `count` members.
void warmUp(int count) {
  auto const config = Snmp::configFactory("snmp");
  addCommunities(*config, communityNames(100));
  Support::Link().replicate(config);
  warmHeap(static_cast<std::size_t>(count) * 550 + buffers);
}

/// Taking a large model apart would take longer than measuring it did.
void keepUntilExit(Endpoint const& endpoint) { endpoint->isNondestructingIs(true); }

/// All for one member. The heap is the model's and the connection's together.
struct SyncCost {
  double buildTime, syncTime, sourceHeap, replicaHeap;
};

SyncCost syncCost(int count) {
  struct Arrival {
    Clock::time_point time;
    double heap;
  };
  Peer<Arrival> const peer([&](int socket) {
    warmUp(count);
    double const heapBefore = heapInUse();
    auto const replica = Endpoint::replica(socket);
    auto const config = replica.await<Config>("snmp");
    awaitMark(replica, *config, "done");
    Arrival const arrival{Clock::now(), heapInUse() - heapBefore};
    verifyCommunities(*config, count);
    keepUntilExit(replica);
    return arrival;
  });
  auto const names = communityNames(count);
  warmUp(count);
  peer.awaitFirstBytes();
  double const heapBefore = heapInUse();
  auto const config = Snmp::configFactory("snmp");
  double const buildTime = timeOf([&] { addCommunities(*config, names); });

  auto const source = Endpoint::source(peer.socket());
  auto const start = Clock::now();
  source->publish(config);
  mark(source, *config, "done");
  Arrival const arrival = peer->result();
  keepUntilExit(source);
  return {buildTime / count, nanoseconds(arrival.time - start) / count,
          (heapInUse() - heapBefore) / count, arrival.heap / count};
}

// Long strings.

std::string textOfSize(std::size_t size, std::size_t seed) {
  std::string text(size, '\0');
  std::ranges::generate(text, [&] { return static_cast<char>(seed++ % 251); });
  return text;
}

/// Sends two strings in turn, as many bytes in all whatever their size, so that what it costs to
/// get going weighs the same.
double stringTimePerByte(std::size_t size) {
  constexpr std::size_t total = 128 << 20;
  Peer<Clock::time_point> const peer([&](int socket) {
    warmHeap(3 * size + buffers);  // the old value, the new one, and the moves as that grows
    auto const replica = Endpoint::replica(socket);
    auto const config = replica.await<Config>("snmp");
    awaitMark(replica, *config, "done");
    auto const arrival = Clock::now();
    verify(config->location() == textOfSize(size, 1), "the replica has another string");
    return arrival;
  });
  auto const source = Endpoint::source(peer.socket());
  auto const config = Snmp::configFactory("snmp");
  std::array<Kiv::String8, 2> const texts{textOfSize(size, 0), textOfSize(size, 1)};
  warmHeap(buffers);
  peer.awaitFirstBytes();
  source->publish(config);
  source.flush();

  auto const start = Clock::now();
  for (std::size_t i = 0; i < total / size; ++i) {
    config->locationIs(texts[i % 2]);
    source.flush();
  }
  mark(source, *config, "done");
  return nanoseconds(peer->result() - start) / total;
}

// Members that come and go.

struct Births : Config::Notifiee {
  void onCommunity(Kiv::Name name) override { count += notifier()->community(name) ? 1 : 0; }
  int count = 0;
};

/// What removing a view costs this end, once the peer's open transmission of the communities has
/// held back `refused` removals of its own: the records of those must not make it dearer.
double sentRemovalCost(int refused) {
  constexpr int removals = 20'000;
  constexpr Kiv::AttributeId communities = 274;
  using End = Kiv::Connection::End;
  using Access = Kiv::Connection::Access;

  Peer<bool> const peer([&](int socket) {
    Endpoint const writer(socket, End::accepting, Access::shared());
    auto const config = Snmp::configFactory("snmp");
    addCommunities(*config, communityNames(refused));
    writer->publish(config);
    writer.flush();
    // A transmission of the communities that never ends: every removal of one is held back there.
    config->kivNboAttrLogSa(writer->out())
        ->sendTransactionMarker(communities, Kiv::StreamAdapter::AttrTransactionType::open, 0);
    writer.flush();
    awaitMark(writer, *config, "done");
    return config->viewMap().empty();
  });
  Endpoint const replica(peer.socket(), End::connecting, Access::shared());
  auto const config = replica.await<Config>("snmp");
  replica.serveUntil([&] {
    return std::cmp_equal(config->communityMap().size(), refused) &&
           replica->demuxer().isReceivingInParts();
  });
  config->communityDelAll();
  verify(std::cmp_equal(replica->refusedMessages(), refused), "a removal was not held back");
  // The connection says why it refused them, so it is served here without `Endpoint`'s check.
  auto const flush = [&] {
    while (replica->wantsToWrite()) {
      verify(replica->isOpen(), "the connection failed");
      replica->service();
      if (replica->wantsToWrite()) {
        waitFor(replica->descriptor(), POLLIN | POLLOUT);
      }
    }
  };

  std::vector<std::string> const names = communityNames(removals);
  double spent = 0;
  for (int number = 0; number < removals; ++number) {
    std::string const& name = names[static_cast<std::size_t>(number)];
    config->viewIs(name);
    spent += timeOf([&] { config->viewDel(name); });
    if (number % 64 == 63) {
      flush();
    }
  }
  config->contactIs("done");
  flush();
  verify(peer->result(), "a removal did not reach the peer");
  verify(std::cmp_equal(replica->refusedMessages(), refused), "a sent removal was refused");
  return spent / removals;
}

}  // namespace

Sample firstSync() {
  SyncCost const cost = syncCost(100'000);
  return {cost.syncTime, cost.buildTime};
}

Sample syncScaling() {
  return {apart([] { return syncCost(1'000'000).syncTime; }),
          apart([] { return syncCost(10'000).syncTime; })};
}

Sample heapPerReplicatedMember(Side side) {
  SyncCost const cost = syncCost(100'000);
  return {side == Side::source ? cost.sourceHeap : cost.replicaHeap};
}

Sample sentRemoval() {
  return {apart([] { return sentRemovalCost(20'000); }), apart([] { return sentRemovalCost(0); })};
}

Sample stringScaling() {
  return {apart([] { return stringTimePerByte(64 << 20); }),
          apart([] { return stringTimePerByte(1 << 20); })};
}

Sample heapGrowthWhileStalled() {
  constexpr int members = 1000;
  constexpr int rounds = 10'000;
  auto const viewOf = [](int round) { return "view-" + std::to_string(round); };

  Peer<bool> const peer([&](int socket) {
    auto const replica = Endpoint::replica(socket);
    auto const config = replica.await<Config>("snmp");
    awaitMark(replica, *config, "done");
    verifyCommunities(*config, members, viewOf(rounds));
    return true;
  });
  auto const source = Endpoint::source(peer.socket());
  auto const config = Snmp::configFactory("snmp");
  addCommunities(*config, communityNames(members));
  source->publish(config);
  source.flush();

  peer->pause();
  double const before = heapInUse();
  double peak = before;
  for (int round = 1; round <= rounds; ++round) {
    std::string const view = viewOf(round);
    for (auto const& community : config->communityMap()) {
      community->viewIs(view);
    }
    source->service();
    peak = std::max(peak, heapInUse());
  }
  peer->resume();
  mark(source, *config, "done");
  peer->result();
  return {peak - before};
}

Sample heapGrowthAfterChurn(Side side) {
  constexpr int cycles = 1'000'000;
  constexpr int batchSize = 100;

  Peer<double> const peer([&](int socket) {
    auto const config = Snmp::configFactory("snmp");
    auto const births = Kiv::make<Births>();
    births->notifierIs(config);
    births->isRegisteredNotifieeIs(true);
    auto const replica = Endpoint::replica(socket);
    replica->dir()->entityIs(config);

    double const before = heapInUse();
    awaitMark(replica, *config, "done");
    verify(births->count == cycles && config->communityMap().empty(), "the replica missed a cycle");
    return heapInUse() - before;
  });
  auto const source = Endpoint::source(peer.socket());
  auto const config = Snmp::configFactory("snmp");
  source->publish(config);
  source.flush();

  double const before = heapInUse();
  for (int first = 0; first < cycles; first += batchSize) {
    for (int number = first; number < first + batchSize; ++number) {
      config->communityIs(communityName(number))->viewIs("system");
    }
    source.flush();
    config->communityDelAll();
  }
  mark(source, *config, "done");
  double const replicaGrowth = peer->result();
  return {side == Side::source ? heapInUse() - before : replicaGrowth};
}

}  // namespace Bench
