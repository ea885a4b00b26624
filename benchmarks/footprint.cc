/*
 * Gets its figures from shell commands that each print one number, and leaves the baseline at 0
 * because there is nothing to compare with.
 */
#include <cstdio>

#include "benchmarks/cases.h"
#include "benchmarks/harness.h"

namespace Bench {
namespace {

std::string quotedPathOf(std::string const& library) {
  return "'" LIBRARY_DIR "/" + library + ".so.0'";
}

/// The number that a shell command prints.
double numberFrom(std::string const& command) {
  std::FILE* const output = popen(command.c_str(), "r");
  verify(output != nullptr, "cannot start a shell");
  double number = 0;
  bool const isRead = std::fscanf(output, "%lf", &number) == 1;
  // `pclose` stands first so that the shell is reaped even when no number could be read.
  verify(pclose(output) == 0 && isRead, "a command failed");
  return number;
}

}  // namespace

Sample strippedSize(std::string const& library) {
  // `wc` reads from a redirection, so it prints the size without a file name.
  return {numberFrom("copy=$(mktemp) && '" STRIP_PROGRAM "' -o $copy " + quotedPathOf(library) +
                     " && wc -c <$copy && rm $copy")};
}

Sample loadTime() { return {numberFrom("'" LOAD_TIME_PROGRAM "' " + quotedPathOf("libOrvane"))}; }

}  // namespace Bench
