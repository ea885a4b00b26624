/*
 * Gives each thread its own constant-initialised constrainer, so access needs no lock.
 */
#include "orvane/framework/log/msg_channel.h"

namespace Kiv::MsgChannel {

Constrainer* constrainer() noexcept {
  static constinit thread_local Constrainer instance;
  return &instance;
}

}  // namespace Kiv::MsgChannel
