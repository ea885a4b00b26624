#pragma once

#include <string>
#include <vector>

#include "orvane/framework/collections/link_queue.h"

namespace Snmp::Testing {

/// The short names of a queue of types or attributes.
template <class T>
std::vector<std::string> namesOf(Kiv::LinkQueue<T> const& queue) {
  std::vector<std::string> names;
  for (Kiv::Ptr<T> const& entry : queue) {
    names.emplace_back(entry->name().charPtr());
  }
  return names;
}

}  // namespace Snmp::Testing
