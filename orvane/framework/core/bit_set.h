#pragma once

#include <limits>

#include "orvane/framework/core/basics.h"

namespace Kiv {

/// `bits` flags in one word. A position outside 0 to `bits - 1` stops the process.
template <int bits, class Word>
class BitSet {
  static_assert(bits <= std::numeric_limits<Word>::digits);

 public:
  void set(int pos) { word_ |= mask(pos, 37); }
  void reset(int pos) { word_ &= ~mask(pos, 43); }
  void bitIs(int pos, bool value) { value ? set(pos) : reset(pos); }
  bool test(int pos) const { return (word_ & mask(pos, 49)) != 0; }
  bool any() const { return word_ != 0; }

 private:
  static Word mask(int pos, int label) {
    require(pos >= 0 && pos < bits, "pos>=0 && pos<bits", "Kiv/BitSet", label);
    return Word{1} << pos;
  }

  Word word_ = 0;
};

}  // namespace Kiv
