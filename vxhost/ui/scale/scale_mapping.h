// The host scale's arithmetic, apart from any drawing: which pixel row a
// stored value lands on, which values get labels and how they read, and how
// a click or a drag changes the range. Numbers in, numbers out.
#pragma once

#include <string>

#include "vxabi/records.h"

namespace vxhost {

// The stored values at the scale's top row (upper) and its bottom row
// (lower); upper > lower, both finite.
struct ScaleRange {
  double upper = 0;
  double lower = 0;
};
bool UsableRange(ScaleRange range);

// pixel row = value x factor + offset (factor < 0: greater values higher up).
struct RowMapping {
  double offset = 0;
  double factor = 0;
};
// upper lands on bounds.top, lower on the last row, bounds.bottom - 1, so
// both ends of the range are inside the rectangle. A rectangle one row high
// maps every value to its row.
RowMapping MapToRows(const Rect& bounds, ScaleRange range);
double ValueAtRow(RowMapping mapping, double row);

// How a stored value reads to the user: shown = stored x perStored + offset.
// With UCvtOn 1 this is the conversion through the units (absorbance, %T);
// with UCvtOn 0 the units alone (stored x unitScale) and bytes 0-43 are not
// read. Units without a usable scale read as the stored values themselves.
struct ShownValues {
  double perStored = 1;
  double offset = 0;
};
ShownValues ShownValuesOf(const ScaleUnits& units);
inline double Shown(ShownValues s, double stored) { return stored * s.perStored + s.offset; }

// The smallest of 1, 2 or 5 x 10^n that is at least `minimum` (> 0).
double RoundStep(double minimum);

// Labels at every multiple of a round step of shown values, the step chosen
// so that labels are at least minSpacing pixels apart. In stored values: the
// lowest labelled value and the interval between labels (always > 0). With
// no label inside the range (a scale too short for one), firstStored lies
// above the range, so that a loop "from firstStored while <= upper" draws
// nothing.
struct LabelPlan {
  double firstStored = 0;
  double intervalStored = 1;
  double stepShown = 1;  // the round step in shown values
  int decimals = 0;      // enough to tell two labels apart, none more
  int count = 0;         // labels inside the range
};
LabelPlan ChooseLabels(ScaleRange range, RowMapping mapping, ShownValues shown, int minSpacing = 20);
// The shown value of label k (0 = the lowest stored value), exactly a
// multiple of the step.
double LabelShown(const LabelPlan& plan, ShownValues shown, int k);
// A label's text: the value with the plan's decimals; "-0" reads as "0".
std::string LabelText(double shown, int decimals);

// A click: half (zoom in) or twice (zoom out) the span about the range's
// middle, kept between kMinimumSpan and kMaximumSpan.
constexpr double kMinimumSpan = 1e-6;
constexpr double kMaximumSpan = 1e6;
ScaleRange Zoomed(ScaleRange range, bool in);
// A drag of `rows` pixels (down positive) with the mapping the drag started
// with: the value that was under the mouse stays under it.
ScaleRange Shifted(ScaleRange range, RowMapping mapping, double rows);

}  // namespace vxhost
