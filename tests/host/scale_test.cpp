// The host's scale control through the table's entries: made over a
// rectangle of the current port, its range, options and units kept, its
// mapping and labels as the plot reads them, its cursor, clicks and
// drawing, and what it does with references and arguments it cannot use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host_fixtures.h"
#include "port_fixture.h"
#include "toolbox/tbhost.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/scale/scale_mapping.h"

using namespace vxhost;
using vxhost_test::ProbeBundle;
using vxhost_test::Quiet;
using vxhost_test::TestPort;

namespace {

// The setup dialog's scale: item 23's columns with the plot's rows.
const Rect kScaleRect{40, 20, 200, 60};

// A stored value reads as 1.4 + 1.6 x its fraction of full scale, so the ends of the full range
// read 3.0 and -0.2. The suffix is a Pascal string: a length byte of 1, then one character.
ScaleUnits Absorbance() {
  ScaleUnits u{};
  u.UOffset = 1.4;
  u.UScale = 1.6;
  u.USuffixStr[0] = 1;
  u.USuffixStr[1] = 0xCA;
  u.UDecPlaces = 3;
  u.UCvtOn = 1;
  u.units = DefaultUnits();
  return u;
}

// Each test gets a fresh host and a white port, which is current before SetUp runs. Members are
// destroyed in reverse order, so the earlier port is restored while the host still exists.
class Scales : public ::testing::Test {
 protected:
  // The logs are cleared after loading, so that the reports a test counts come from its own calls.
  void SetUp() override {
    host_.loadBundle(ProbeBundle("Probe"));
    host_.clearLogs();
  }
  VXScaleRef make(const Rect& r = kScaleRect, double top = kFullScale, double bottom = -kFullScale) {
    return ENTRY(host_, HostNewScale, &r, top, bottom, Boolean(1), Boolean(1));
  }
  ScaleRange range(VXScaleRef s) {
    ScaleRange r;
    ENTRY(host_, HostGetScaleRange, s, &r.upper, &r.lower);
    return r;
  }
  // Point holds the vertical coordinate first while the parameters here are h, v: mouseDownAt(30,
  // 60) means column 30, row 60.
  EventRecord mouseDownAt(int16_t h, int16_t v) {
    EventRecord e{};
    e.what = mouseDown;
    e.where = Point{v, h};  // the port's local and global coordinates agree
    return e;
  }
  const std::vector<std::string>& reports() const { return host_.misbehaviourReports(); }
  Host host_{Quiet()};
  TestPort port_{400, 240};
};

}  // namespace

// With 0.5 at row 40 and -0.5 at row 199 the factor is -159 and the offset 119.5: 0.5 x -159 +
// 119.5 = 40. The entry has to agree with MapToRows and ChooseLabels, called here directly on the
// same range and units.
TEST_F(Scales, AScaleMapsItsRangeOntoItsRowsWithLabelsInTheUnitsGiven) {
  VXScaleRef s = make();
  ASSERT_NE(s, nullptr);
  ENTRY(host_, HostSetScaleRange, s, 0.5, -0.5);
  const ScaleUnits absorbance = Absorbance();
  ENTRY(host_, HostSetScaleUnits, s, &absorbance);
  ScaleUnits units;
  ScaleLabels labels;
  double offset = 0, factor = 0;
  ENTRY(host_, HostGetScaleMapping, s, &units, &labels, &offset, &factor);
  EXPECT_DOUBLE_EQ(0.5 * factor + offset, 40.0);
  EXPECT_DOUBLE_EQ(-0.5 * factor + offset, 199.0);
  // The units must come back byte for byte, so a field lost or altered on the way shows up here.
  EXPECT_EQ(std::memcmp(&units, &absorbance, sizeof units), 0);
  const LabelPlan plan =
      ChooseLabels(ScaleRange{0.5, -0.5}, MapToRows(kScaleRect, ScaleRange{0.5, -0.5}), ShownValuesOf(absorbance));
  EXPECT_DOUBLE_EQ(labels.firstLabel, plan.firstStored);
  EXPECT_DOUBLE_EQ(labels.labelInterval, plan.intervalStored);
  // The plot's grid loop from the first label while <= the top ends.
  EXPECT_GT(labels.labelInterval, 0);
  EXPECT_EQ(range(s).upper, 0.5);
  EXPECT_EQ(range(s).lower, -0.5);
  ENTRY(host_, HostDisposeScale, s);
  EXPECT_TRUE(reports().empty());
}

TEST_F(Scales, SourceUnitsIgnoreTheConversionBytes) {
  VXScaleRef s = make();
  ScaleUnits volts{};
  std::memset(&volts, 0x7F, 44);  // garbage where the conversion would be
  volts.UCvtOn = 0;
  volts.units = PhysicalUnits("V", -10, 10);
  ENTRY(host_, HostSetScaleUnits, s, &volts);
  ScaleLabels labels;
  double offset, factor;
  // The units pointer may be null when the caller wants only the labels and the mapping.
  ENTRY(host_, HostGetScaleMapping, s, static_cast<ScaleUnits*>(nullptr), &labels, &offset, &factor);
  // +-10 V over 159 rows: a label every 5 V, the lowest at -10 V.
  EXPECT_DOUBLE_EQ(labels.firstLabel * volts.units.unitScale, -10.0);
  // 20 V over 159 rows is about 0.126 V a row, so labels at least 20 rows apart need 2.52 V or
  // more, which rounds up to a step of 5.
  EXPECT_DOUBLE_EQ(labels.labelInterval * volts.units.unitScale, 5.0);
  ENTRY(host_, HostDisposeScale, s);
}

TEST_F(Scales, TheAxisIsTheEdgeBesideThePlot) {
  // In the left half of the port the plot lies to the right, and the other way round.
  VXScaleRef left = make();
  // The rectangle covers columns 20 to 59, since its right edge 60 is excluded. It lies left of
  // the port's middle at 200, so the axis is its last column; the one moved to 340 lies right of
  // the middle and has its axis in its first column.
  const ScaleAxisPoint a = ENTRY(host_, HostGetScaleAxisPoint, left);
  EXPECT_EQ(a.axisH, 59);
  const Rect moved{40, 340, 200, 380};
  ENTRY(host_, HostSetScaleBounds, left, &moved, Boolean(1), SInt16(16));
  EXPECT_EQ(ENTRY(host_, HostGetScaleAxisPoint, left).axisH, 340);
  EXPECT_EQ(ENTRY(host_, HostGetScaleAxisPoint, left).top, 40);
  ENTRY(host_, HostDisposeScale, left);
}

TEST_F(Scales, TheCursorIsZoomInAboveTheMiddleZoomOutBelowAndNoneElsewhere) {
  VXScaleRef s = make();
  // Points are row first: row 50 and row 190 lie on either side of the middle row 120, both in
  // column 30.
  EXPECT_EQ(ENTRY(host_, HostScaleCursor, Point{50, 30}, s), kZoomInCursor);
  EXPECT_EQ(ENTRY(host_, HostScaleCursor, Point{190, 30}, s), kZoomOutCursor);
  EXPECT_EQ(ENTRY(host_, HostScaleCursor, Point{100, 60}, s), 0);  // just right of it
  EXPECT_EQ(ENTRY(host_, HostScaleCursor, Point{39, 30}, s), 0);
  // The point that gave the zoom-in cursor above must give none once this option is on.
  ENTRY(host_, HostSetScaleOption, s, SInt32(128), Boolean(1));
  EXPECT_EQ(ENTRY(host_, HostScaleCursor, Point{50, 30}, s), 0);
  ENTRY(host_, HostDisposeScale, s);
  EXPECT_TRUE(reports().empty());
}

// The clicks build on each other. The range 1.0 .. -0.5 has span 1.5 and middle 0.25; zooming in
// halves the span to 0.75, giving 0.625 .. -0.125, and zooming out doubles it back to the start.
// The result tells whether the click fell on the scale, not whether the range changed.
TEST_F(Scales, AClickZoomsInOnTheUpperHalfAndOutOnTheLowerOutsideItChangesNothing) {
  VXScaleRef s = make();
  ENTRY(host_, HostSetScaleRange, s, 1.0, -0.5);
  TBSetButtonState(false);  // released at once: a click, not a drag
  EventRecord outside = mouseDownAt(61, 100);
  EXPECT_EQ(ENTRY(host_, HostScaleClick, s, &outside), 0);
  EXPECT_EQ(range(s).upper, 1.0);
  EventRecord upper = mouseDownAt(30, 60);
  EXPECT_NE(ENTRY(host_, HostScaleClick, s, &upper), 0);
  EXPECT_DOUBLE_EQ(range(s).upper, 0.625);
  EXPECT_DOUBLE_EQ(range(s).lower, -0.125);
  EventRecord lower = mouseDownAt(30, 180);
  EXPECT_NE(ENTRY(host_, HostScaleClick, s, &lower), 0);
  EXPECT_DOUBLE_EQ(range(s).upper, 1.0);
  EXPECT_DOUBLE_EQ(range(s).lower, -0.5);
  // Locked, or with zooming off: on the scale, but the range stays.
  ENTRY(host_, HostSetScaleOption, s, SInt32(32), Boolean(0));
  EXPECT_NE(ENTRY(host_, HostScaleClick, s, &upper), 0);
  EXPECT_DOUBLE_EQ(range(s).upper, 1.0);
  // Same place, different event: the kind of event is checked as well as the position.
  EventRecord up = upper;
  up.what = mouseUp;
  EXPECT_EQ(ENTRY(host_, HostScaleClick, s, &up), 0);
  ENTRY(host_, HostDisposeScale, s);
  EXPECT_TRUE(reports().empty());
}

TEST_F(Scales, DrawingKeepsInsideTheScaleWithTheAxisOnThePlotsSide) {
  VXScaleRef s = make();
  const ScaleUnits absorbance = Absorbance();
  ENTRY(host_, HostSetScaleUnits, s, &absorbance);
  ENTRY(host_, HostDrawScale, s, Boolean(1));
  for (int v = 40; v < 200; ++v) EXPECT_EQ(port_.at(59, v), 0x000000u) << v;
  // Equal counts for the whole port and for the scale's rectangle mean that no ink falls outside
  // it.
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 240, 400}), port_.inkIn(kScaleRect));
  // A tick where A = 1.0 lies: stored (1 - 1.4) / 1.6 x full scale.
  const RowMapping m = MapToRows(kScaleRect, ScaleRange{kFullScale, -kFullScale});
  // A = 1.0 is stored as -0.25 x full scale. The factor is -159 / (2 x full scale), so the row is
  // 19.875 + 119.5 = 139.375, rounded to 139.
  const int row = static_cast<int>(std::lround((1.0 - 1.4) / 1.6 * kFullScale * m.factor + m.offset));
  EXPECT_EQ(port_.at(57, row), 0x000000u);
  // Three rows below the tick the same column must be white, so a solid band beside the axis would
  // not pass for a tick.
  EXPECT_EQ(port_.at(57, row + 3), 0xFFFFFFu);
  // Label text can be looked for only where fonts exist; the lines and ticks above are checked
  // regardless.
  if (TBFontsAvailable()) {
    EXPECT_GT(port_.inkIn(Rect{static_cast<int16_t>(row - 6), 20, static_cast<int16_t>(row + 4), 54}), 0);
  }
  ENTRY(host_, HostDisposeScale, s);
}

TEST_F(Scales, ArgumentsItCannotUseAreReportedAndChangeNothing) {
  const Rect empty{40, 20, 40, 60};
  // The calls are wrapped in functions so that each runs inside the loop, after the logs are
  // cleared, and its report is counted alone.
  const struct {
    const char* what;
    std::function<VXScaleRef()> make;
    const char* report;
  } refused[] = {
      {"null rectangle",
       [&] { return ENTRY(host_, HostNewScale, static_cast<const Rect*>(nullptr), 1.0, 0.0, Boolean(1), Boolean(1)); },
       "HostNewScale: the rectangle is null"},
      {"empty rectangle", [&] { return make(empty); }, "HostNewScale: the rectangle {40, 20, 40, 60} is empty"},
      {"reversed range", [&] { return make(kScaleRect, -1.0, 1.0); },
       "HostNewScale: the range -1 (top) .. 1 (bottom) is not a range"},
      {"NaN range", [&] { return make(kScaleRect, std::nan(""), 1.0); }, "is not a range"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    host_.clearLogs();
    EXPECT_EQ(r.make(), nullptr);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find(r.report), std::string::npos) << reports()[0];
  }

  VXScaleRef s = make();
  // Three refused calls follow: a range without a span, option 12, which has two bits set (8 + 4),
  // and a rectangle without height. Each adds one report, and the two reads after them add none
  // while showing the old range and bounds.
  host_.clearLogs();
  ENTRY(host_, HostSetScaleRange, s, 0.0, 0.0);
  ENTRY(host_, HostSetScaleOption, s, SInt32(12), Boolean(1));
  ENTRY(host_, HostSetScaleBounds, s, &empty, Boolean(1), SInt16(16));
  EXPECT_EQ(range(s).upper, kFullScale);
  EXPECT_EQ(ENTRY(host_, HostGetScaleAxisPoint, s).bottom, 200);
  ASSERT_EQ(reports().size(), 3u);
  EXPECT_NE(reports()[1].find("HostSetScaleOption: option 0xC is not a single bit"), std::string::npos);

  host_.clearLogs();
  // This address is not null but belongs to no scale. It points at a single byte, so the host has
  // to recognise a foreign reference without reading a scale through it.
  char foreign;
  VXScaleRef never = reinterpret_cast<VXScaleRef>(&foreign);
  // The 7s are markers: a refused read must leave the caller's variables as they were.
  double u = 7, l = 7;
  ENTRY(host_, HostGetScaleRange, never, &u, &l);
  EXPECT_EQ(u, 7);
  EventRecord e = mouseDownAt(30, 60);
  EXPECT_EQ(ENTRY(host_, HostScaleClick, VXScaleRef(nullptr), &e), 0);
  EXPECT_EQ(ENTRY(host_, HostScaleCursor, Point{50, 30}, never), 0);
  ENTRY(host_, HostDisposeScale, s);
  // The first disposal is silent, the second is reported, and so is the drawing after it. With the
  // foreign range read, the null click and the foreign cursor call before them that makes five
  // reports.
  ENTRY(host_, HostDisposeScale, s);
  ENTRY(host_, HostDrawScale, s, Boolean(1));
  ASSERT_EQ(reports().size(), 5u);
  EXPECT_NE(reports()[0].find("HostGetScaleRange: scale "), std::string::npos);
  EXPECT_NE(reports()[0].find("was never made by the host, or is disposed"), std::string::npos);
  EXPECT_NE(reports()[1].find("HostScaleClick: the scale is null"), std::string::npos);
  EXPECT_NE(reports()[3].find("HostDisposeScale: scale "), std::string::npos);
  // Drawing a disposed scale must leave the port as white as it was made.
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 240, 400}), 0);
}
