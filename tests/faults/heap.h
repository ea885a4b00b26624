// This program replaces the global `operator new`, through which the libraries take all their
// memory, with one that counts and can be made to fail.

#pragma once

#include <cstddef>

namespace Faults {

/// How many blocks have been allocated and not freed.
std::size_t liveBlocks();

/// A planned lack of memory.
class Shortage {
 public:
  enum class Kind {
    once,    ///< one allocation fails
    lasting  ///< so does every later one, until the code under test returns
  };

  /// It strikes after `allocations` have succeeded.
  Shortage(Kind kind, std::size_t allocations) : kind_(kind), left_(allocations) {}

  bool hasStruck() const { return hasStruck_; }

  /// Counts one allocation, and says whether it is to fail.
  bool refuses();

  /// Only allocations within such a scope count, so that the test's own never fail.
  class Scope {
   public:
    /// It does nothing once the shortage has struck.
    explicit Scope(Shortage& shortage);
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;
    ~Scope();
  };

 private:
  Kind kind_;
  std::size_t left_;
  bool hasStruck_ = false;
};

}  // namespace Faults
