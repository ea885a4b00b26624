/*
 * Turns a list of benchmark rows into Google Benchmark cases and prints their results as Markdown.
 * The constructor registers `repeat` for each row, which passes the measured value and its
 * baseline through two named counters. When the library reports, `ReportRuns` finds the row again
 * by name, takes the pair from the median aggregate and has `print` judge and format it. Misses
 * and failures are kept in two flags that are never reset.
 */
#include "benchmarks/table.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "benchmarks/harness.h"

namespace Bench {
namespace {

using enum Target::Kind;

/// Three significant digits and `suffix`.
std::string rounded(double number, char const* suffix = "") {
  std::ostringstream text;
  // At three digits the default format would turn 999.5 and above into "1e+03", so a fourth keeps
  // a figure such as 1023 KiB readable.
  text << std::setprecision(number < 999.5 ? 3 : 4) << number << suffix;
  return text.str();
}

std::string shown(double value, Unit unit) {
  switch (unit) {
    case Unit::nanoseconds:
      return value < 1e3   ? rounded(value, " ns")
             : value < 1e6 ? rounded(value / 1e3, " µs")
                           : rounded(value / 1e6, " ms");
    case Unit::bytes:
      return value < 1 << 10   ? rounded(value, " B")
             : value < 1 << 20 ? rounded(value / (1 << 10), " KiB")
                               : rounded(value / (1 << 20), " MiB");
    case Unit::perSecond: return rounded(value / 1e6, " M/s");
  }
  return {};
}

// A rate's ratio is shown as a fraction: 0.25 gives "1/4" for perSecond, but "0.25x" for the other
// units.
std::string shownRatio(double ratio, Unit unit) {
  return unit == Unit::perSecond ? "1/" + rounded(1 / ratio) : rounded(ratio, "x");
}

std::string shown(Target target, Unit unit) {
  switch (target.kind) {
    case none: break;
    case ratioAtMost: return "at most " + shownRatio(target.limit, unit);
    case ratioAtLeast: return "at least " + shownRatio(target.limit, unit);
    case valueUnder: return "under " + shown(target.limit, unit);
  }
  return {};
}

// Ratio limits are inclusive and multiply the baseline instead of dividing by it: at most 1.5 with
// a baseline of 200 admits 300. `valueUnder` is strict and ignores the baseline.
bool meets(Sample sample, Target target) {
  switch (target.kind) {
    case none: break;
    case ratioAtMost: return sample.value <= target.limit * sample.baseline;
    case ratioAtLeast: return sample.value >= target.limit * sample.baseline;
    case valueUnder: return sample.value < target.limit;
  }
  return true;
}

/// Each repetition has a new process, so that no case inherits the heap that another has left.
void repeat(benchmark::State& state, Row const& row) {
  for ([[maybe_unused]] auto const once : state) {
    try {
      Sample const sample = apart(row.measure);
      state.counters["value"] = sample.value;
      state.counters["baseline"] = sample.baseline;
    } catch (std::exception const& error) {
      // The throw comes before either counter is set, and `ReportRuns` recognises a failure by
      // those empty counters.
      state.SkipWithError(error.what());
    }
  }
}

}  // namespace

// The span doesn't own the rows, so they must outlive the table.
Table::Table(std::span<Row const> rows) : rows_(rows) {
  for (Row const& row : rows) {
    benchmark::RegisterBenchmark(row.name, repeat, row)
        ->Iterations(1)
        ->Repetitions(row.repetitions);
  }
}

bool Table::ReportContext(Context const& /*context*/) {
  GetOutputStream() << "| Case | Measured | Baseline | Its figure | Ratio | Target | Result |\n"
                       "|---|--:|---|--:|--:|---|---|"
                    << std::endl;
  return true;
}

void Table::ReportRuns(std::vector<Run> const& runs) {
  for (Run const& run : runs) {
    // Names must be unique among the rows, as the first match wins, and every reported run must
    // stem from one of them.
    Row const& row = *std::ranges::find(rows_, run.run_name.function_name, &Row::name);
    if (run.aggregate_name == "median") {
      print(row, {run.counters.at("value"), run.counters.at("baseline")});
    } else if (run.run_type == Run::RT_Iteration && run.counters.empty()) {
      GetErrorStream() << row.name << " failed\n";
      hasFailure_ = true;
    }
  }
}

void Table::print(Row const& row, Sample median) {
  bool const isMet = meets(median, row.target);
  hasMiss_ = hasMiss_ || !isMet;
  // A null baseline leaves its three cells blank and skips the division.
  std::string const cells[] = {
      row.description,
      shown(median.value, row.unit),
      row.baseline ? row.baseline : "",
      row.baseline ? shown(median.baseline, row.unit) : "",
      row.baseline ? shownRatio(median.value / median.baseline, row.unit) : "",
      shown(row.target, row.unit),
      row.target.kind == none ? "" : (isMet ? "met" : "**missed**"),
  };
  for (std::string const& cell : cells) {
    GetOutputStream() << "| " << cell << ' ';
  }
  GetOutputStream() << '|' << std::endl;
}

}  // namespace Bench
