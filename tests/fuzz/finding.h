#pragma once

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace Fuzz {

/// Stops the process, which makes libFuzzer keep the input.
[[noreturn]] inline void finding(std::string_view what, std::string_view detail = {}) {
  std::cerr << "finding: " << what << '\n' << detail << '\n';
  std::abort();
}

}  // namespace Fuzz
