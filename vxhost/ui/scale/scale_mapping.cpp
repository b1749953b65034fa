/*
 * Converts between stored values, pixel rows and shown values, and derives label positions and new
 * ranges from them. A label plan is chosen in shown units, where the steps must look round, then
 * turned back into stored units for drawing. The functions keep no state, so a caller must pass
 * LabelShown the same conversion that the plan was made with.
 */
#include "ui/scale/scale_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vxhost {

bool UsableRange(ScaleRange r) { return std::isfinite(r.upper) && std::isfinite(r.lower) && r.upper > r.lower; }

RowMapping MapToRows(const Rect& bounds, ScaleRange range) {
  const double first = bounds.top;
  const double last = std::max<double>(bounds.top, bounds.bottom - 1);
  RowMapping m;
  // For rows 0 to 100 and a range of 10 down to 0 the factor is -10 and the offset 100, so 10
  // lands on row 0 and 0 on row 100.
  m.factor = (last - first) / (range.lower - range.upper);
  m.offset = first - range.upper * m.factor;
  return m;
}

double ValueAtRow(RowMapping m, double row) { return m.factor == 0 ? 0.0 : (row - m.offset) / m.factor; }

ShownValues ShownValuesOf(const ScaleUnits& units) {
  ShownValues s;
  const double unitScale = units.units.unitScale;
  s.perStored = unitScale;
  s.offset = 0;
  if (units.UCvtOn) {
    s.perStored = unitScale * units.UScale;
    s.offset = units.UOffset;
  }
  // Falling back to the plain stored values also keeps ChooseLabels from dividing by a zero
  // perStored.
  if (!std::isfinite(s.perStored) || s.perStored == 0 || !std::isfinite(s.offset)) return ShownValues{};
  return s;
}

double RoundStep(double minimum) {
  if (!(minimum > 0) || !std::isfinite(minimum)) return 1.0;
  // For a minimum of 0.03 the decade is 0.01; 0.01 and 0.02 are too small, so the step is 0.05.
  const double decade = std::pow(10.0, std::floor(std::log10(minimum)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // A small tolerance keeps 0.2 from becoming 0.5 through rounding.
    if (m * decade >= minimum * (1 - 1e-9)) return m * decade;
  }
  return 10.0 * decade;
}

LabelPlan ChooseLabels(ScaleRange range, RowMapping mapping, ShownValues shown, int minSpacing) {
  LabelPlan plan;
  const double rowsPerStored = std::fabs(mapping.factor);
  const double span = range.upper - range.lower;
  if (!UsableRange(range) || !(rowsPerStored > 0) || !std::isfinite(rowsPerStored)) {
    plan.intervalStored = span > 0 && std::isfinite(span) ? span : 1.0;
    // The count stays 0 here, and the interval is still positive for callers that step by it.
    plan.firstStored = (std::isfinite(range.upper) ? range.upper : 0.0) + plan.intervalStored;
    return plan;
  }
  const double perStored = std::fabs(shown.perStored);
  // Shown units per pixel, times the spacing.
  const double minimumStep = std::max(1, minSpacing) / rowsPerStored * perStored;
  plan.stepShown = RoundStep(minimumStep);
  plan.intervalStored = plan.stepShown / perStored;
  // A step of 0.05 gives 2 decimals and a step of 20 gives 0; the small addition keeps an exact
  // power of ten from rounding down to one decimal too many.
  plan.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(plan.stepShown) + 1e-9)));

  const double a = Shown(shown, range.lower), b = Shown(shown, range.upper);
  const double low = std::min(a, b), high = std::max(a, b);
  const double tolerance = plan.stepShown * 1e-9;
  const double firstMultiple = std::ceil((low - tolerance) / plan.stepShown);
  const double lastMultiple = std::floor((high + tolerance) / plan.stepShown);
  // With 10 rows per unit and a spacing of 20, a range of 0 to 10 gets step 2, multiples 0 to 5
  // and so 6 labels.
  plan.count = lastMultiple >= firstMultiple ? static_cast<int>(lastMultiple - firstMultiple) + 1 : 0;
  // The lowest stored value is the lowest shown one unless the units turn
  // the scale over.
  const double lowestStoredShown = shown.perStored > 0 ? firstMultiple * plan.stepShown : lastMultiple * plan.stepShown;
  plan.firstStored =
      plan.count > 0 ? (lowestStoredShown - shown.offset) / shown.perStored : range.upper + plan.intervalStored;
  return plan;
}

double LabelShown(const LabelPlan& plan, ShownValues shown, int k) {
  const double stored = plan.firstStored + k * plan.intervalStored;
  // Snapping to the step removes the error picked up on the way through stored values.
  return std::round(Shown(shown, stored) / plan.stepShown) * plan.stepShown;
}

std::string LabelText(double shown, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 12), shown);
  std::string s = text;
  // Drops the sign from "-0.00" but keeps it in "-0.05", which has another digit.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

ScaleRange Zoomed(ScaleRange range, bool in) {
  const double middle = (range.upper + range.lower) / 2;
  // A range of 10 down to 0 zooms in to 7.5 and 2.5.
  const double span = std::clamp((range.upper - range.lower) * (in ? 0.5 : 2.0), kMinimumSpan, kMaximumSpan);
  return ScaleRange{middle + span / 2, middle - span / 2};
}

ScaleRange Shifted(ScaleRange range, RowMapping mapping, double rows) {
  if (mapping.factor == 0 || !std::isfinite(mapping.factor)) return range;
  // With factor -10, dragging down 20 rows adds 2 to both ends.
  const double by = -rows / mapping.factor;  // dragging down shows greater values
  return ScaleRange{range.upper + by, range.lower + by};
}

}  // namespace vxhost
