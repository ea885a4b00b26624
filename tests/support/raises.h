#pragma once

#include <gmock/gmock.h>

#include <string>

#include "orvane/framework/core/exception.h"

namespace Support {

/// Matches a callable that raises `Kiv::RangeException` with exactly this message.
inline auto raisesRange(std::string message) {
  return testing::ThrowsMessage<Kiv::RangeException>(testing::StrEq(std::move(message)));
}

}  // namespace Support
