/*
 * Prints the failed condition with its label, then aborts, so a failed check never returns.
 */
#include "orvane/framework/core/basics.h"

#include <cstdio>
#include <cstdlib>

namespace Kiv {

void assertionFailed(char const* condition, char const* header, int line) noexcept {
  std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", header, line, condition);
  std::abort();
}

}  // namespace Kiv
