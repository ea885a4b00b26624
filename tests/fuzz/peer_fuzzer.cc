// Bytes from a peer into a connection that holds a populated model. See victim.h.

#include <algorithm>
#include <cstdint>

#include "tests/fuzz/victim.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  Fuzz::Victim victim(data[0]);
  std::string_view script(reinterpret_cast<char const*>(data) + 1, size - 1);
  while (!script.empty()) {
    std::string_view const step = script.substr(0, script.find(Fuzz::separator));
    script.remove_prefix(std::min(script.size(), step.size() + Fuzz::separator.size()));
    if (!step.empty()) {
      victim.perform(Fuzz::Action{step[0]}, step.substr(1));
    }
  }
  victim.finish();
  return 0;
}
