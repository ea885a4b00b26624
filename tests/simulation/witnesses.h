#pragma once

#include <functional>
#include <map>
#include <set>

#include "orvane/orvane.h"

namespace Simulation {

/// Every value that a writer has given to each string attribute.
class History {
 public:
  void add(Kiv::AttributeId id, std::string_view value) { values_.insert(entry(id, value)); }
  bool has(Kiv::AttributeId id, std::string_view value) const {
    return values_.contains(entry(id, value));
  }

 private:
  using Entry = std::pair<Kiv::AttributeId, std::size_t>;
  static Entry entry(Kiv::AttributeId id, std::string_view value) {
    return {id, std::hash<std::string_view>()(value)};
  }

  std::set<Entry> values_;
};

/// A reactor on every entity of one process. It fails the run if it is shown a string that no
/// writer has set: part of one, a mix of two, or another attribute's.
class Witnesses {
 public:
  /// Each of them calls `react` whenever it has been told of a change. What `react` raises as a
  /// `Kiv::Exception` reaches the change's maker if `passesOnRaises`, as from any reactor that
  /// passes on its failures; else it stops at the reactor.
  Witnesses(History const& history, std::function<void()> react, bool passesOnRaises = false)
      : history_(history), react_(std::move(react)), passesOnRaises_(passesOnRaises) {}

  /// Watches `entity` and all that is or comes to be under it, without keeping anything alive.
  void watch(Kiv::Entity const& entity);

  /// How many changes to collections have been announced.
  unsigned memberChanges() const { return memberChanges_; }
  /// The watched entities that are still alive.
  std::size_t living();
  /// Whether a member is alive although it has been removed.
  bool seeRemovedMember() const;
  /// Lets those die that are nondestructing.
  void unpinAll();

 private:
  template <class E>
  class Witness;

  History const& history_;
  std::function<void()> react_;
  bool passesOnRaises_;
  std::map<Kiv::Entity const*, Kiv::Ptr<Kiv::Entity::NotifieeConst>> witnesses_;
  unsigned memberChanges_ = 0;
};

}  // namespace Simulation
