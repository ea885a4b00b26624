#pragma once

#include <array>

#include "tests/simulation/outcome.h"
#include "tests/simulation/throttle.h"

namespace Simulation {

/// Joins two processes through one socket pair after another. Its sides are 0 and 1.
class Wire {
 public:
  using Sides = std::array<bool, 2>;

  Wire(std::array<Kiv::Ptr<Kiv::Dir>, 2> dirs, Random& random, Reached& reached)
      : dirs_(std::move(dirs)), random_(random), reached_(reached) {}

  /// Says which sides have something to write. Nothing may be on its way.
  void writersAre(Sides writers);

  /// Makes a new connection, in place of what is left of the last.
  void connect();
  /// Closes one end. The other goes on until it notices.
  void cut();
  bool isCut() const { return isCut_; }

  Kiv::Connection& end(unsigned side) const { return *ends_[side]; }
  /// Fails the run if that end refuses, hoards or echoes anything, or closes without being cut.
  void service(unsigned side);

  void changePace();
  void unthrottle();
  bool isAtRest() const;

 private:
  Kiv::Connection::Access accessOf(unsigned side) const;

  std::array<Kiv::Ptr<Kiv::Dir>, 2> dirs_;
  Random& random_;
  Reached& reached_;

  Sides writers_{};
  bool isShared_ = false;  // both sides may write, whether they have anything to write or not
  bool isCut_ = true;
  std::array<Lane, 2> lanes_;            // by the side that writes into it
  std::array<Kiv::U64, 2> echoAbove_{};  // what a side had written when it became a replica
  std::array<Kiv::Ptr<Kiv::Connection>, 2> ends_;
};

}  // namespace Simulation
