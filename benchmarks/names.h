#pragma once

#include <string>
#include <vector>

namespace Bench {

/// Up to 100,000 of them are short enough for `std::string` to hold without the heap.
inline std::string communityName(int number) { return "community-" + std::to_string(number); }

inline std::vector<std::string> communityNames(int count) {
  std::vector<std::string> names;
  for (int number = 0; number < count; ++number) {
    names.push_back(communityName(number));
  }
  return names;
}

}  // namespace Bench
