#pragma once

#include "orvane/orvane.h"

namespace Simulation {

/// Whether every getter of two trees of the same class gives the same. Unlike a snapshot it copies
/// nothing, which matters with strings as long as ours.
bool areEqual(Kiv::Entity const& a, Kiv::Entity const& b);

}  // namespace Simulation
