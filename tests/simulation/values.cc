#include "tests/simulation/values.h"

#include <algorithm>
#include <array>

namespace Simulation {
namespace {

namespace Log = Kiv::NboAttrLog;

constexpr unsigned chunkSize = Log::Out::maxMessageSize() - Log::lengthSize -
                               Log::MsgHeader::encodedSize - Log::chunkPrefixSize;

/// Mostly letters, so that a report can be read, but any byte may occur. There is no pattern: a
/// piece out of place makes another string.
Kiv::String8 noise(Random& random, unsigned size) {
  static auto const bytes = [] {
    std::array<char, 8 * chunkSize> result{};
    Random source(0);
    std::ranges::generate(result, [&] {
      return static_cast<char>(source.oneIn(64) ? source.below(256) : 'a' + source.below(26));
    });
    return result;
  }();
  return std::string_view(bytes.data() + random.below(bytes.size() - size), size);
}

}  // namespace

Values::Values(Random& random)
    : keySeed_(random.next()),
      keyCount_(2 + random.amount(5)),
      longFieldOneIn_(4 + random.below(60)),
      longTextOneIn_(2 + random.below(8)) {}

Kiv::String8 Values::word(Random& random) { return noise(random, random.below(12)); }

Kiv::String8 Values::manyChunks(Random& random, unsigned chunks) const {
  // A piece of noise is at most a few chunks long, so a longer string is made of several.
  constexpr unsigned chunksInPiece = 4;
  std::string text;
  for (unsigned left = chunks; left > 0; left -= std::min(left, chunksInPiece)) {
    text += longString(random, std::min(left, chunksInPiece)).view();
  }
  return text;
}

Kiv::String8 Values::longString(Random& random, unsigned chunks) {
  return noise(random, chunks * chunkSize - 1 + random.below(random.oneIn(2) ? 3 : chunkSize));
}

}  // namespace Simulation
