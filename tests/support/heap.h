// A program that links `test_heap` replaces the global `operator new`, through which the libraries
// take all their memory, with one that counts and can be made to fail.

#pragma once

#include <cstddef>

namespace Support {

/// How many blocks have been allocated so far.
std::size_t allocatedBlocks();

/// How many of them have not been freed.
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

}  // namespace Support
