/*
 * Gathers count, sum, minimum and maximum per block as values arrive, then prints them as a table
 * with a total row. NaN marks a sample without a value: it is counted, but stays out of the sum
 * and the extremes.
 */
#include "recordings/result_summary.h"

#include <algorithm>
#include <cmath>

namespace vxhost {

void BlockResult::add(const double* values, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const double v = values[i];
    // Must be read before samples goes up, since hasValues() compares the two counters. The first
    // real value then replaces the initial 0, which would otherwise pass for a minimum or maximum.
    const bool first = !hasValues();
    ++samples;
    if (std::isnan(v)) {
      ++withoutValue;
      continue;
    }
    min = first ? v : std::min(min, v);
    max = first ? v : std::max(max, v);
    sum += v;
  }
}

namespace {

std::string Cell(bool has, double v, int decimals) {
  if (!has) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void PrintRow(FILE* out, const std::string& block, const std::string& group, const std::string& start,
              const BlockResult& r, int decimals) {
  std::fprintf(out, "%6s %6s %12s %10lld %10s %10s %10s %9lld\n", block.c_str(), group.c_str(), start.c_str(),
               static_cast<long long>(r.samples), Cell(r.hasValues(), r.mean(), decimals).c_str(),
               Cell(r.hasValues(), r.min, decimals).c_str(), Cell(r.hasValues(), r.max, decimals).c_str(),
               static_cast<long long>(r.withoutValue));
}

}  // namespace

void PrintResultTable(FILE* out, const std::vector<BlockResult>& blocks, int decimals) {
  std::fprintf(out, "%6s %6s %12s %10s %10s %10s %10s %9s\n", "block", "group", "start (s)", "samples", "mean", "min",
               "max", "no value");
  BlockResult total;
  for (const BlockResult& b : blocks) {
    char start[32];
    std::snprintf(start, sizeof start, "%.3f", b.startSeconds);
    PrintRow(out, std::to_string(b.block), std::to_string(b.group), start, b, decimals);
    // A block without values still holds 0 in min and max, which must not reach the total.
    if (b.hasValues()) {
      const bool first = !total.hasValues();
      total.min = first ? b.min : std::min(total.min, b.min);
      total.max = first ? b.max : std::max(total.max, b.max);
    }
    total.samples += b.samples;
    total.withoutValue += b.withoutValue;
    // Adding sums and counts weights the overall mean by samples: three values averaging 2 and one
    // of 6 give 3, not 4.
    total.sum += b.sum;
  }
  PrintRow(out, "all", "", "", total, decimals);
}

}  // namespace vxhost
