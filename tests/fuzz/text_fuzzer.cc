// Text into every type's parser: it gives a value or a `RangeException`, and the text of that value
// gives an equal one.

#include <cstdint>

#include "tests/fuzz/finding.h"
#include "tests/fuzz/parsers.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  Fuzz::livingReferences();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  Fuzz::Parser const& parser = Fuzz::parsers()[data[0] % Fuzz::parsers().size()];
  std::string_view const text(reinterpret_cast<char const*>(data) + 1, size - 1);
  if (auto const value = parse(parser, text)) {
    auto const again = parse(parser, value->strRep());
    if (!again || !parser.areEqual(*value, *again)) {
      Fuzz::finding("a value's text does not give that value", value->strRep());
    }
  }
  return 0;
}
