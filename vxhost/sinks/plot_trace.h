// The plot's trace: for each column of the plot, the minimum and maximum
// of the samples that fall in it (and the first and last, to join
// neighbouring columns), so that any number of samples draws in the memory
// of one row of columns, at the cost of a compare or two per sample. The
// y range the plot shows is chosen from these columns too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "steps/steps.h"

namespace vxhost {

struct PlotColumn {
  int64_t samples = 0;
  int64_t withoutValue = 0;
  float min = 0, max = 0, first = 0, last = 0;  // of the samples with a value
  // Whether the column's first value follows on from the previous column's
  // last (same group, no sample without a value between them).
  bool joinsPrevious = false;
  bool hasValue() const { return samples > withoutValue; }
};

class PlotTrace {
 public:
  // Columns spread evenly over recording time 0 .. endSeconds.
  PlotTrace(int columns, double endSeconds);
  // Samples in time order, block by block: sample i lies at startSeconds + i / rate.
  void add(int32_t group, double startSeconds, double rate, const double* values, size_t n);

  int columns() const { return static_cast<int>(columns_.size()); }
  const PlotColumn& column(int c) const { return columns_[static_cast<size_t>(c)]; }
  double endSeconds() const { return endSeconds_; }
  // The same samples in fewer columns (`columns` <= columns()), each the
  // union of the columns it spans: how a plot area narrower than the trace
  // shows it.
  PlotTrace merged(int columns) const;
  int64_t samples() const;
  bool anyValue() const;

 private:
  void addRun(PlotColumn& column, const double* values, size_t n);

  std::vector<PlotColumn> columns_;
  double endSeconds_;
  int32_t lastGroup_ = 0;
  bool lastValued_ = false;
};

// What the plot says when it has no trace to show: "" when it has one.
std::string EmptyPlotReason(const PlotTrace& trace, bool absorbance);

struct ValueRange {
  double low = 0, high = 0;
};

// The values that matter for the y axis: for each of `steps` (the steps
// whose values count: the summary's, less those with many samples without
// a value), from the 1st percentile of its columns' minima to the 99th of
// their maxima (by rank, leaving out at least the most extreme column at
// each end of a step of five or more), and the union over the steps. Noise
// in a dark step and a lone spike then do not stretch the axis; they are
// clipped and marked. Without such steps, the same over every column.
// False when no column has a value.
bool RobustRange(const PlotTrace& trace, const std::vector<Stretch>& steps, ValueRange* range);

}  // namespace vxhost
