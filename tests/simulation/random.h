#pragma once

#include <cstdint>
#include <iterator>

namespace Simulation {

/// SplitMix64. Unlike the standard distributions it gives the same numbers with every compiler and
/// word size, provided that no call has two arguments that draw: their order is the compiler's.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t bits = state_ += 0x9e3779b97f4a7c15;
    bits = (bits ^ bits >> 30) * 0xbf58476d1ce4e5b9;
    bits = (bits ^ bits >> 27) * 0x94d049bb133111eb;
    return bits ^ bits >> 31;
  }

  unsigned below(std::size_t limit) { return static_cast<unsigned>(next() % limit); }
  bool oneIn(unsigned cases) { return below(cases) == 0; }

  /// From 1 to 2^`bits`, with every order of magnitude about as likely as any other.
  unsigned amount(unsigned bits) { return 1 + below(1U << below(bits + 1)); }

  auto& among(auto& choices) { return choices[below(std::size(choices))]; }

 private:
  std::uint64_t state_;
};

}  // namespace Simulation
