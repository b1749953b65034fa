// The scale's arithmetic on known ranges: rows of values, labels in the
// units the user reads, and what clicks and drags do to the range.
#include <gtest/gtest.h>

#include <cmath>

#include "core/host_state.h"
#include "ui/scale/scale_mapping.h"

using namespace vxhost;

namespace {

// The preview plot's rows: 40 .. 199.
const Rect kBounds{40, 320, 200, 340};
const ScaleRange kFullRange{kFullScale, -kFullScale};

ScaleUnits Converted(double offset, double scale) {
  ScaleUnits u{};
  u.UOffset = offset;
  u.UScale = scale;
  u.UCvtOn = 1;
  u.units = DefaultUnits();
  return u;
}

ScaleUnits Volts() {
  ScaleUnits u{};
  // Bytes 0-43 are not read with the conversion off, whatever they hold.
  u.UOffset = 1e300;
  u.UScale = std::nan("");
  u.units = PhysicalUnits("V", -10, 10);
  return u;
}

}  // namespace

TEST(ScaleMapping, TheRangeSpansTheRowsFromTheFirstToTheLast) {
  const RowMapping m = MapToRows(kBounds, kFullRange);
  EXPECT_DOUBLE_EQ(kFullScale * m.factor + m.offset, 40.0);
  EXPECT_DOUBLE_EQ(-kFullScale * m.factor + m.offset, 199.0);
  EXPECT_DOUBLE_EQ(m.offset, 119.5);
  EXPECT_LT(m.factor, 0);
  EXPECT_DOUBLE_EQ(ValueAtRow(m, 40.0), kFullScale);
  EXPECT_DOUBLE_EQ(ValueAtRow(m, 119.5), 0.0);

  const RowMapping half = MapToRows(Rect{0, 0, 101, 10}, ScaleRange{0.5, -0.5});
  EXPECT_DOUBLE_EQ(half.factor, -100.0);
  EXPECT_DOUBLE_EQ(half.offset, 50.0);
}

TEST(ScaleMapping, RoundStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  const struct {
    double minimum, step;
  } cases[] = {
      {0.4025, 0.5}, {17.6, 20},  {2.5, 5},        {1.0, 1.0},   {0.2, 0.2},
      {0.21, 0.5},   {7.0, 10.0}, {0.0013, 0.002}, {5e-7, 5e-7}, {1234, 2000},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundStep(c.minimum), c.step) << c.minimum;
}

TEST(ScaleMapping, LabelsAreRoundInTheUnitsShownAndAtLeastTwentyPixelsApart) {
  const RowMapping m = MapToRows(kBounds, kFullRange);
  const struct {
    const char* view;
    ScaleUnits units;
    double step;
    int count, decimals;
    double lowest, highest;  // shown values of the lowest and highest stored label
  } cases[] = {
      // Absorbance -0.2 .. 3.0 over 159 pixels: steps of 0.5 from 0 to 3.
      {"absorbance", Converted(1.4, 1.6), 0.5, 7, 1, 0.0, 3.0},
      // %T -20 .. 120: steps of 20.
      {"transmittance", Converted(50, 70), 20, 8, 0, -20, 120},
      // The source in volts, +-10 V: steps of 5.
      {"volts", Volts(), 5, 5, 0, -10, 10},
      // Units that turn the scale over: the lowest stored value reads highest.
      {"turned over", Converted(0, -1.6), 0.5, 7, 1, 1.5, -1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    const ShownValues shown = ShownValuesOf(c.units);
    const LabelPlan plan = ChooseLabels(kFullRange, m, shown);
    EXPECT_DOUBLE_EQ(plan.stepShown, c.step);
    EXPECT_EQ(plan.count, c.count);
    EXPECT_EQ(plan.decimals, c.decimals);
    EXPECT_GE(plan.intervalStored * std::fabs(m.factor), 20.0);
    EXPECT_NEAR(LabelShown(plan, shown, 0), c.lowest, 1e-12);
    EXPECT_NEAR(LabelShown(plan, shown, plan.count - 1), c.highest, 1e-12);
    // Every label lies inside the range; the next one would not.
    EXPECT_GE(plan.firstStored, -kFullScale - 1e-12);
    EXPECT_LE(plan.firstStored + (plan.count - 1) * plan.intervalStored, kFullScale + 1e-12);
    EXPECT_GT(plan.firstStored + plan.count * plan.intervalStored, kFullScale);
  }
}

TEST(ScaleMapping, TheAbsorbanceLabelsAreTheStoredValuesOfRoundAbsorbances) {
  const RowMapping m = MapToRows(kBounds, kFullRange);
  const LabelPlan plan = ChooseLabels(kFullRange, m, ShownValuesOf(Converted(1.4, 1.6)));
  // A = 0 is the stored value -1.4 / 1.6 x full scale.
  EXPECT_DOUBLE_EQ(plan.firstStored, -1.4 / 1.6 * kFullScale);
  EXPECT_DOUBLE_EQ(plan.intervalStored, 0.5 / 1.6 * kFullScale);
  EXPECT_EQ(LabelText(LabelShown(plan, ShownValuesOf(Converted(1.4, 1.6)), 3), plan.decimals), "1.5");
}

TEST(ScaleMapping, AScaleTooShortOrUnusableGetsNoLabelsButAPositiveInterval) {
  // Three rows over 0.50001 .. 0.50009: the step would be 0.001, and no
  // multiple of it lies inside.
  const ScaleRange narrow{0.50009, 0.50001};
  const LabelPlan none = ChooseLabels(narrow, MapToRows(Rect{0, 0, 3, 10}, narrow), ShownValues{});
  EXPECT_EQ(none.count, 0);
  EXPECT_GT(none.intervalStored, 0);
  EXPECT_GT(none.firstStored, narrow.upper);
  const struct {
    const char* what;
    ScaleRange range;
    Rect bounds;
  } unusable[] = {
      {"reversed", ScaleRange{-1, 1}, kBounds},
      {"empty", ScaleRange{1, 1}, kBounds},
      {"NaN", ScaleRange{std::nan(""), 0}, kBounds},
      {"one row", kFullRange, Rect{10, 0, 11, 10}},
  };
  for (const auto& u : unusable) {
    SCOPED_TRACE(u.what);
    const LabelPlan plan = ChooseLabels(u.range, MapToRows(u.bounds, u.range), ShownValues{});
    EXPECT_EQ(plan.count, 0);
    EXPECT_GT(plan.intervalStored, 0);
    if (std::isfinite(u.range.upper)) {
      EXPECT_GT(plan.firstStored, u.range.upper);
    }
  }
}

TEST(ScaleMapping, UnitsWithoutAUsableScaleReadAsStoredValues) {
  ScaleUnits broken = Converted(1.4, 0);
  EXPECT_DOUBLE_EQ(ShownValuesOf(broken).perStored, 1.0);
  broken.units.unitScale = std::nan("");
  broken.UCvtOn = 0;
  EXPECT_DOUBLE_EQ(ShownValuesOf(broken).perStored, 1.0);
  EXPECT_DOUBLE_EQ(ShownValuesOf(broken).offset, 0.0);
}

TEST(ScaleMapping, LabelTextsHaveThePlansDecimalsAndNoNegativeZero) {
  EXPECT_EQ(LabelText(0.5, 1), "0.5");
  EXPECT_EQ(LabelText(-0.0, 1), "0.0");
  EXPECT_EQ(LabelText(-1e-17, 2), "0.00");
  EXPECT_EQ(LabelText(120, 0), "120");
  EXPECT_EQ(LabelText(-2.5, 1), "-2.5");
}

TEST(ScaleMapping, AClickHalvesOrDoublesTheSpanAboutItsMiddle) {
  const ScaleRange in = Zoomed(ScaleRange{1.0, -0.5}, true);
  EXPECT_DOUBLE_EQ(in.upper, 0.625);
  EXPECT_DOUBLE_EQ(in.lower, -0.125);
  const ScaleRange out = Zoomed(ScaleRange{1.0, -0.5}, false);
  EXPECT_DOUBLE_EQ(out.upper, 1.75);
  EXPECT_DOUBLE_EQ(out.lower, -1.25);
  // Kept between the limits, so that labels and rows stay finite.
  const ScaleRange tiny = Zoomed(ScaleRange{1e-7, -1e-7}, true);
  EXPECT_NEAR(tiny.upper - tiny.lower, kMinimumSpan, 1e-18);
  const ScaleRange huge = Zoomed(ScaleRange{1e6, -1e6}, false);
  EXPECT_DOUBLE_EQ(huge.upper - huge.lower, kMaximumSpan);
}

TEST(ScaleMapping, ADragKeepsTheValueUnderTheMouse) {
  const RowMapping m = MapToRows(Rect{0, 0, 101, 10}, ScaleRange{0.5, -0.5});  // 100 rows per unit
  const double grabbed = ValueAtRow(m, 30);
  const ScaleRange moved = Shifted(ScaleRange{0.5, -0.5}, m, 20);  // 20 rows down
  EXPECT_DOUBLE_EQ(moved.upper, 0.7);
  EXPECT_DOUBLE_EQ(moved.lower, -0.3);
  EXPECT_DOUBLE_EQ(ValueAtRow(MapToRows(Rect{0, 0, 101, 10}, moved), 50), grabbed);
}
