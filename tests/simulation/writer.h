#pragma once

#include <functional>
#include <vector>

#include "tests/simulation/outcome.h"
#include "tests/simulation/values.h"
#include "tests/simulation/witnesses.h"

namespace Simulation {

/// The name of the roots that last for a whole run.
inline Kiv::Name const rootName = "root";

/// Makes random changes to the entities of one process. It knows the model only through the
/// attribute lists, so it covers a new attribute with no edit. Reactors may call it while it is at
/// work, so it counts on nothing staying as it was.
class Writer {
 public:
  /// How many names there are for the entities that references are swapped among.
  static constexpr unsigned targetNames = 3;

  Writer(Random& random, Values const& values, History& history, Reached& reached)
      : random_(random), values_(values), history_(history), reached_(reached) {}

  /// Changes `entity` or something under it. `where` picks the attribute and the keys, so
  /// the same `where` strikes the same spot again, in another way.
  void change(Kiv::Entity const& entity, Random where);
  /// Changes all sorts of things in and under `entity`.
  void fill(Kiv::Entity const& entity, unsigned changes);
  /// Announces a member that was made silently, or changes or drops one that was removed.
  void followUp();
  /// Announces all that is unannounced and drops all that was removed.
  void finish();

 private:
  template <class E>
  Kiv::AttributeId pickAttribute(E const& entity, Random& where);
  template <class Attr>
  void set(typename Attr::Owner& owner);
  template <class Attr>
  void changeReference(typename Attr::Owner& owner, Random where);
  template <class Attr>
  void changeCollection(typename Attr::Owner& owner, Random where);
  template <class Attr>
  void add(typename Attr::Owner& owner, typename Attr::Key const& key);
  template <class Attr>
  void addSilently(typename Attr::Owner& owner, typename Attr::Key const& key);
  template <class Attr>
  void remove(typename Attr::Owner& owner, typename Attr::Key const& key);

  void countChange(Kiv::Entity const& entity, Kiv::AttributeId id);

  Random& random_;
  Values const& values_;
  History& history_;
  Reached& reached_;

  std::vector<std::function<void()>> announcements_;
  std::vector<Kiv::Ptr<Kiv::Entity const>> removed_;
  std::vector<Kiv::Ptr<Kiv::Entity const>> formerTargets_;
};

}  // namespace Simulation
