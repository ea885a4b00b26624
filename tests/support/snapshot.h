#pragma once

#include <map>
#include <string>

#include "orvane/orvane.h"

namespace Support {

/// Everything that the getters of a tree give, as text by path: `community['c'].view` -> `'all'`.
using Snapshot = std::map<std::string, std::string>;

/// `root` may be of any class of the model.
Snapshot snapshot(Kiv::Entity const& root);

/// The first few paths at which two snapshots differ, one to a line. Empty if they are equal.
std::string difference(Snapshot const& expected, Snapshot const& actual);

inline std::string difference(Kiv::Entity const& expected, Kiv::Entity const& actual) {
  return difference(snapshot(expected), snapshot(actual));
}

}  // namespace Support
