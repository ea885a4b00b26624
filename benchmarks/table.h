#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <span>

#include "benchmarks/cases.h"

namespace Bench {

enum class Unit { nanoseconds, bytes, perSecond };

struct Target {
  enum class Kind { none, ratioAtMost, ratioAtLeast, valueUnder };

  Kind kind = Kind::none;
  double limit = 0;
};

struct Row {
  char const* name;  ///< for `--benchmark_filter`
  char const* description;
  char const* baseline;  ///< null for a figure that stands alone
  Unit unit;
  Target target;
  int repetitions;  ///< at least two, or there is no median
  std::function<Sample()> measure;
};

/// Registers each row as a benchmark, and prints its medians as a line of a Markdown table.
class Table : public benchmark::BenchmarkReporter {
 public:
  explicit Table(std::span<Row const> rows);

  bool hasMiss() const { return hasMiss_; }
  /// Whether a case did its work wrongly or not at all.
  bool hasFailure() const { return hasFailure_; }

  bool ReportContext(Context const& context) override;
  void ReportRuns(std::vector<Run> const& runs) override;

 private:
  void print(Row const& row, Sample median);

  std::span<Row const> rows_;
  bool hasMiss_ = false;
  bool hasFailure_ = false;
};

}  // namespace Bench
