#pragma once

#include <span>
#include <vector>

#include "orvane/orvane.h"

namespace Faults {

/// A configuration, its reactors, and a connection to a replica that starts out stale.
struct World {
  World();

  /// Replaces both ends of the connection and publishes `source`.
  void connect();
  void drain() const;
  Kiv::Ptr<Snmp::Config> replica() const { return farDir->entity<Snmp::Config>("snmp"); }

  Kiv::Ptr<Snmp::Config> source;
  Kiv::Ptr<Kiv::Dir> farDir;
  Kiv::Ptr<Kiv::Connection> near;
  Kiv::Ptr<Kiv::Connection> far;
  Kiv::Ptr<Kiv::GenericIfEntity> generic;
  Kiv::Ptr<Snmp::Config> scratch;

  std::vector<Kiv::Ptr<Kiv::PtrInterface>> reactors;
  int callbacks = 0;  ///< that the reactors of `source` have had
};

/// It changes `source` at most once, and may be repeated.
struct Step {
  enum Kind {
    mayRaise,
    drains,    ///< a failure shows on the connection instead
    releases,  ///< there is nobody to raise to
  };

  char const* name;
  void (*run)(World& world);
  Kind kind = mayRaise;
};

/// Setters, collections, parsing, generic operations and replication, in turns.
std::span<Step const> scenario();

}  // namespace Faults
