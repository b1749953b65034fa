// The plot of a computed signal over a whole recording, as a PNG drawn with
// the toolbox's own QuickDraw.
//
// The trace keeps, for each pixel column, the minimum and maximum of the
// samples that fall in it (and the first and last, to join neighbouring
// columns), so that any number of samples draws in the memory of one row of
// columns. Stretches without a value are shaded, block-group boundaries
// dotted, the summary's steps marked and labelled above the plot, and both
// axes carry their units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolbox/quickdraw.h"
#include "steps/steps.h"

namespace vxhost {

constexpr int kPlotWidth = 1000;
constexpr int kPlotHeight = 420;
// The plot area within the image: one trace column per pixel.
constexpr Rect kPlotArea = {48, 72, kPlotHeight - 52, kPlotWidth - 20};
constexpr int kPlotColumns = kPlotArea.right - kPlotArea.left;

struct PlotColumn {
  int64_t samples = 0;
  int64_t withoutValue = 0;
  float min = 0, max = 0, first = 0, last = 0;  // of the samples with a value
  // Whether the column's first value follows on from the previous column's
  // last (same group, no sample without a value between them).
  bool joinsPrevious = false;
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
  // The range of the values, over every column; false when no sample has a value.
  bool range(double* low, double* high) const;

 private:
  std::vector<PlotColumn> columns_;
  double endSeconds_;
  int32_t lastGroup_ = 0;
  bool lastValued_ = false;
};

// Axis labels: count values first, first + step, ..., each shown with
// `decimals` decimal places. A step of 1, 2 or 5 times a power of ten.
struct Ticks {
  double first = 0;
  double step = 1;
  int count = 0;
  int decimals = 0;
};
// At most `most` labels (>= 2) from low to high, the outermost at or
// just outside them, so that an axis from first to first + (count - 1) x
// step covers the range.
Ticks NiceTicks(double low, double high, int most);

struct PlotDescription {
  std::string title;        // "photometer.edf: Photometer A (absorbance of Photometer)"
  std::string unit;         // of the values: "A" or "%T"
  std::vector<Stretch> groups;  // the block groups, in recording time
  std::vector<Stretch> steps;   // the summary's steps, labelled
  // The y range, low then high in `unit`: the channel's display range where
  // a setup file gives one; none: the values' own range with a margin.
  std::optional<std::pair<double, double>> yRange;
};

// Text drawn in a cell of its own, on a plain background: only the cells'
// pixels depend on the font.
struct PlotText {
  Rect rect;
  uint32_t background;      // 0xRRGGBB
};

// Draws the plot into the current port (kPlotWidth x kPlotHeight, local
// coordinates from (0, 0)) and lists where text went.
void DrawPlot(const PlotTrace& trace, const PlotDescription& description, std::vector<PlotText>* texts);
// Draws into an offscreen world and saves it as a PNG. Throws
// RecordingError naming the path when it cannot be written.
void SavePlot(const std::string& path, const PlotTrace& trace, const PlotDescription& description);

}  // namespace vxhost
