#include <algorithm>
#include <memory>
#include <random>
#include <unordered_map>

#include "benchmarks/cases.h"
#include "benchmarks/harness.h"
#include "benchmarks/names.h"
#include "orvane/orvane.h"

namespace Bench {
namespace {

constexpr int memberCount = 100'000;

using Names = std::vector<std::string>;

// The two sides have the same operations, so that each measurement is written once.

class ModelCommunities {
 public:
  using Key = Kiv::Name;

  void insert(std::string const& name) { config_->communityIs(name); }
  Snmp::AccessType accessOf(Key const& name) const { return config_->community(name)->access(); }

  int readOnlyCount() const {
    int count = 0;
    for (auto const& community : config_->communityMap()) {
      count += community->access() == Snmp::ro;
    }
    return count;
  }

 private:
  Kiv::Ptr<Snmp::Config> config_ = Snmp::configFactory("snmp");
};

class StandardCommunities {
 public:
  using Key = std::string;

  void insert(std::string const& name) {
    if (auto const [place, isNew] = map_.try_emplace(name); isNew) {
      place->second = std::make_shared<Community>(name);
    }
  }
  Snmp::AccessType accessOf(Key const& name) const { return map_.find(name)->second->access; }

  int readOnlyCount() const {
    int count = 0;
    for (auto const& [name, community] : map_) {
      count += community->access == Snmp::ro;
    }
    return count;
  }

 private:
  struct Community {
    explicit Community(std::string const& secret) : name(secret) {}

    std::string name, view, acl, acl6;
    Snmp::AccessType access = Snmp::ro;
  };

  std::unordered_map<std::string, std::shared_ptr<Community>> map_;
};

template <class Communities>
void fill(Communities& communities, Names const& names) {
  for (std::string const& name : names) {
    communities.insert(name);
  }
}

/// Runs `measure` on an empty collection of each side, and divides by the number of members.
template <class Measure>
Sample perMember(Measure measure) {
  Names const names = communityNames(memberCount);
  warmHeap(500 * memberCount);
  auto const run = [&](auto* communities) {
    double const figure = measure(*communities, names);
    verify(communities->readOnlyCount() == memberCount, "a community is missing");
    return figure / memberCount;
  };
  // Neither is freed, or the second would find its memory in the order in which the first died.
  return {run(new ModelCommunities), run(new StandardCommunities)};
}

}  // namespace

Sample insertCommunities() {
  return perMember([](auto& communities, Names const& names) {
    return timeOf([&] { fill(communities, names); });
  });
}

Sample findCommunities() {
  return perMember([]<class Communities>(Communities& communities, Names const& names) {
    fill(communities, names);
    // New keys, as requests would bring them: none has been hashed, or shares a member's bytes.
    Names shuffled = names;
    std::ranges::shuffle(shuffled, std::mt19937());
    std::vector<typename Communities::Key> const keys(shuffled.begin(), shuffled.end());

    int hits = 0;
    double const time = timeOf([&] {
      for (auto const& key : keys) {
        hits += communities.accessOf(key) == Snmp::ro;
      }
    });
    verify(hits == memberCount, "a look-up missed");
    return time;
  });
}

Sample walkCommunities() {
  return perMember([](auto& communities, Names const& names) {
    fill(communities, names);
    int met = 0;
    double const time = timeOf([&] { met = communities.readOnlyCount(); });
    verify(met == memberCount, "a walk missed a member");
    return time;
  });
}

Sample heapPerCommunity() {
  return perMember([](auto& communities, Names const& names) {
    double const before = heapInUse();
    fill(communities, names);
    return heapInUse() - before;
  });
}

}  // namespace Bench
