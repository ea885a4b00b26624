#pragma once

#include <map>
#include <string>
#include <vector>

#include "orvane/orvane.h"

namespace Support {

/// Everything that the getters of a tree give, as text by path: `community['c'].view` -> `'all'`.
using Snapshot = std::map<std::string, std::string>;

/// A value as a snapshot shows it, and a key as it stands in a path: `'public'`, `('alice', v3)`.
template <class T>
std::string shown(T const& value) {
  using Kiv::valueToStrep;
  return std::string(valueToStrep(value).view());
}

/// Strings are taken as they are, since escaping the long ones would cost more than the test.
inline std::string shown(Kiv::String8 const& value) {
  std::string text = "'";
  return text.append(value.view()).append("'");
}

/// `root` may be of any class of the model.
Snapshot snapshot(Kiv::Entity const& root);

/// What a snapshot holds at `path`, or "nothing".
std::string valueAt(Snapshot const& snapshot, std::string const& path);

/// Every path at which two snapshots differ, in order.
std::vector<std::string> differingPaths(Snapshot const& expected, Snapshot const& actual);

/// The first few paths at which two snapshots differ, one to a line. Empty if they are equal.
std::string difference(Snapshot const& expected, Snapshot const& actual);

inline std::string difference(Kiv::Entity const& expected, Kiv::Entity const& actual) {
  return difference(snapshot(expected), snapshot(actual));
}

}  // namespace Support
