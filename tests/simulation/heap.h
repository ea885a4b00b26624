#pragma once

namespace Simulation {

/// The blocks that `new` has handed out, in this program and the libraries, and not got back.
long liveHeapBlocks();

}  // namespace Simulation
