#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "tests/simulation/values.h"
#include "tests/simulation/witnesses.h"

namespace Simulation {

/// A level of the tree above a spot: a collection, and the member of it that leads there. Paths
/// are a snapshot's.
struct Step {
  std::string collection;
  std::string member;
};

/// The path of `entity` within `root`, as a snapshot writes it, if it is there.
std::optional<std::string> pathWithin(Kiv::Entity const& root, Kiv::Entity const& entity);
/// The level above `member` of `root`'s tree, if it is there.
std::optional<Step> stepTo(Kiv::Entity const& root, Kiv::Entity const& member);
/// The member entity at `path` within `root`, or null.
Kiv::Entity* entityAt(Kiv::Entity const& root, std::string const& path);

/// A change that the replica is about to make: where and what, and how to find that spot again in
/// either end's tree.
struct Plan {
  std::string spot{};
  std::string what{};         ///< "set to 'x'", "created", "deleted", "made anew"
  std::vector<Step> chain{};  ///< from the root down to the spot's entity, or to the spot itself
  bool isMember = false;      ///< the spot is a member of the last collection of `chain`
  bool isValue = false;       ///< a member of a collection of values
  bool isAnew = false;        ///< it ends as it began, with another object
  std::function<std::string(Kiv::Entity const& root)> probe{};  ///< the spot's state in a tree
  std::function<void()> make{};
};

/// Plans the replica's own changes anywhere in its tree: attributes set, members and values
/// created, made anew and deleted. Unlike `Writer` it leaves references, pins and `contact` alone,
/// which are for the writer to change.
class ReplicaWriter {
 public:
  ReplicaWriter(Random& random, Values const& values, History& history)
      : random_(random), values_(values), history_(history) {}

  /// A change in or under `root`, at the spot that `where` picks; none if it would change nothing.
  std::optional<Plan> plan(Snmp::Config& root, Random where);
  /// The same within `member`, a member of `root`'s tree at `path`.
  std::optional<Plan> planWithin(Snmp::Config& root, std::string const& path, Random where);
  /// The member at `path` made anew, with arguments drawn from `draws`; none if it is not there.
  std::optional<Plan> planAnew(Snmp::Config& root, std::string const& path, Random& draws);

  /// What `probe` gives for a string: short ones as they are, long ones by length and hash.
  static std::string described(Kiv::String8 const& value);

 private:
  /// Where the walk stands: an entity, and how to find it from the root.
  struct Place {
    std::string path;
    std::vector<Step> chain;
    std::function<Kiv::Entity const*(Kiv::Entity const& root)> find;

    template <class Attr>
    Place into(typename Attr::Key const& key) const;
  };

  template <class E>
  std::optional<Plan> planIn(E& entity, Random& where, Place const& place, unsigned depth);
  template <class Attr>
  std::optional<Plan> planSetting(typename Attr::Owner& owner, Place const& place);
  template <class Attr>
  std::optional<Plan> planInCollection(typename Attr::Owner& owner, Random& where,
                                       Place const& place, unsigned depth);
  template <class Attr>
  Plan planAt(typename Attr::Owner& owner, Place const& place, typename Attr::Key const& key,
              Random* anew = nullptr);
  template <class Attr>
  void planMembers(Plan& plan, typename Attr::Owner& owner, typename Attr::Key const& key,
                   Random* anew = nullptr);
  template <class Attr>
  void planValues(Plan& plan, typename Attr::Owner& owner, typename Attr::Key const& key);

  Random& random_;
  Values const& values_;
  History& history_;
};

}  // namespace Simulation
