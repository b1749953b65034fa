#include "sinks/plot_trace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxhost {

PlotTrace::PlotTrace(int columns, double endSeconds)
    : columns_(static_cast<size_t>(std::max(1, columns))), endSeconds_(endSeconds > 0 ? endSeconds : 1) {}

// The block is cut into the runs of samples that share a column, so that
// the loop over the samples does nothing but compare: no time, no division
// and no rounding per sample.
void PlotTrace::add(int32_t group, double startSeconds, double rate, const double* values, size_t n) {
  if (group != lastGroup_) lastValued_ = false;
  lastGroup_ = group;
  if (n == 0 || !(rate > 0)) return;
  const double columnsPerSecond = static_cast<double>(columns_.size()) / endSeconds_;
  const double perSample = columnsPerSecond / rate;   // columns a sample moves on
  const double at = startSeconds * columnsPerSecond;  // sample 0's column, fractional
  const int64_t last = static_cast<int64_t>(columns_.size()) - 1;
  auto columnOf = [&](size_t i) {
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor(at + static_cast<double>(i) * perSample)), 0, last);
  };
  size_t i = 0;
  while (i < n) {
    const int64_t c = columnOf(i);
    size_t next = n;
    if (c < last) {
      // The first sample of a later column: worked out, then checked
      // against the rounding of the column each sample falls in.
      const double into = std::ceil((static_cast<double>(c + 1) - at) / perSample);
      next = into >= static_cast<double>(n) ? n : std::max(i + 1, static_cast<size_t>(std::max(0.0, into)));
      while (next > i + 1 && columnOf(next - 1) > c) --next;
      while (next < n && columnOf(next) <= c) ++next;
    }
    addRun(columns_[static_cast<size_t>(c)], values + i, next - i);
    i = next;
  }
}

void PlotTrace::addRun(PlotColumn& col, const double* v, size_t n) {
  // A NaN fails both compares, so it changes neither extreme.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  int64_t nan = 0;
  for (size_t k = 0; k < n; ++k) {
    const double x = v[k];
    low = x < low ? x : low;
    high = x > high ? x : high;
    nan += x != x;
  }
  col.samples += static_cast<int64_t>(n);
  const bool hadValue = col.samples - static_cast<int64_t>(n) > col.withoutValue;
  col.withoutValue += nan;
  if (nan == static_cast<int64_t>(n)) {
    lastValued_ = false;
    return;
  }
  size_t firstValued = 0, lastValuedAt = n - 1;
  while (std::isnan(v[firstValued])) ++firstValued;
  while (std::isnan(v[lastValuedAt])) --lastValuedAt;
  if (!hadValue) {
    col.min = static_cast<float>(low);
    col.max = static_cast<float>(high);
    col.first = static_cast<float>(v[firstValued]);
    col.joinsPrevious = lastValued_ && firstValued == 0;
  } else {
    col.min = std::min(col.min, static_cast<float>(low));
    col.max = std::max(col.max, static_cast<float>(high));
  }
  col.last = static_cast<float>(v[lastValuedAt]);
  lastValued_ = lastValuedAt == n - 1;
}

PlotTrace PlotTrace::merged(int columns) const {
  const size_t from = columns_.size();
  const size_t to = static_cast<size_t>(std::clamp(columns, 1, static_cast<int>(from)));
  PlotTrace out(static_cast<int>(to), endSeconds_);
  if (to == from) {
    out.columns_ = columns_;
    return out;
  }
  for (size_t c = 0; c < from; ++c) {
    const PlotColumn& in = columns_[c];
    PlotColumn& m = out.columns_[c * to / from];
    if (in.hasValue()) {
      if (!m.hasValue()) {
        m.min = in.min, m.max = in.max, m.first = in.first;
        // Samples without a value before this column's first break the join.
        m.joinsPrevious = in.joinsPrevious && m.withoutValue == 0;
      } else {
        m.min = std::min(m.min, in.min);
        m.max = std::max(m.max, in.max);
      }
      m.last = in.last;
    }
    m.samples += in.samples;
    m.withoutValue += in.withoutValue;
  }
  return out;
}

int64_t PlotTrace::samples() const {
  int64_t n = 0;
  for (const PlotColumn& c : columns_) n += c.samples;
  return n;
}

bool PlotTrace::anyValue() const {
  return std::any_of(columns_.begin(), columns_.end(), [](const PlotColumn& c) { return c.hasValue(); });
}

std::string EmptyPlotReason(const PlotTrace& trace, bool absorbance) {
  if (trace.anyValue()) return "";
  if (trace.samples() == 0) return "the recording holds no samples";
  return absorbance ? "no sample has a value: %T is at or below 0 throughout" : "no sample has a value";
}

namespace {

// The columns whose middle lies in [start, end) seconds, as a range.
void ColumnsOf(const PlotTrace& trace, double start, double end, int* first, int* past) {
  const double perSecond = trace.columns() / trace.endSeconds();
  *first = std::clamp(static_cast<int>(std::ceil(start * perSecond - 0.5)), 0, trace.columns());
  *past = std::clamp(static_cast<int>(std::ceil(end * perSecond - 0.5)), *first, trace.columns());
}

// From the 1st percentile of the columns' minima to the 99th of their
// maxima, by rank: the extreme 1 % of the columns at each end left out,
// and at least one column once there are five.
bool RangeOfColumns(const PlotTrace& trace, int first, int past, ValueRange* range) {
  std::vector<float> mins, maxes;
  for (int c = first; c < past; ++c)
    if (trace.column(c).hasValue()) {
      mins.push_back(trace.column(c).min);
      maxes.push_back(trace.column(c).max);
    }
  const size_t n = mins.size();
  if (n == 0) return false;
  const size_t out = n < 5 ? 0 : std::max<size_t>(1, static_cast<size_t>(std::lround(0.01 * static_cast<double>(n))));
  std::nth_element(mins.begin(), mins.begin() + static_cast<std::ptrdiff_t>(out), mins.end());
  std::nth_element(maxes.begin(), maxes.begin() + static_cast<std::ptrdiff_t>(n - 1 - out), maxes.end());
  range->low = mins[out];
  range->high = maxes[n - 1 - out];
  return true;
}

}  // namespace

bool RobustRange(const PlotTrace& trace, const std::vector<Stretch>& steps, ValueRange* range) {
  bool any = false;
  for (const Stretch& s : steps) {
    int first = 0, past = 0;
    ColumnsOf(trace, s.startSeconds, s.endSeconds, &first, &past);
    ValueRange r;
    if (!RangeOfColumns(trace, first, past, &r)) continue;
    range->low = any ? std::min(range->low, r.low) : r.low;
    range->high = any ? std::max(range->high, r.high) : r.high;
    any = true;
  }
  return any || RangeOfColumns(trace, 0, trace.columns(), range);
}

}  // namespace vxhost
