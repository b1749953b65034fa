// The preview plot in pixels: where points land, the grid, block-group
// boundaries, NaN points, the highlight, the status message boxes, and the
// port as it was afterwards.
#include <cmath>
#include <limits>

#include "dialog_fixture.h"
#include "render/item_drawing.h"
#include "settings/extension_strings.h"

namespace {

constexpr UInt32 kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class PreviewPlotTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    OpenLaidOut();
    state->scale = scaleRef;
    state->firstBlock = state->lastBlock = 1;
    scale.offset = 120.0;  // value 0 on row 120, 0.1 on row 110
    scale.factor = -100.0;
    scale.labelInterval = 0.0;  // no grid unless a test asks for one
    host.HostGetBlockGroup = [this](VXStoreRef, SInt16 block) -> SInt16 { return groups[block]; };
  }
  // A column of the plot holds the trace's colour at these rows only.
  std::vector<int> TraceRows(int x) const {
    std::vector<int> rows;
    for (int y = state->plotRect.top; y < state->plotRect.bottom; ++y)
      if (At(x, y) == TraceRgb(1)) rows.push_back(y);
    return rows;
  }
  std::map<SInt16, SInt16> groups{{1, 1}, {2, 1}, {3, 1}};
};

TEST_F(PreviewPlotTest, PointsSpanThePlotFromEdgeToEdgeOnTheScalesRows) {
  std::vector<float> values;
  for (int j = 0; j < 11; ++j) values.push_back(0.05f * j);
  SetPreview(values);
  DrawPreviewPlot(dialog, kItemPlot);
  EXPECT_EQ(state->xScale, 30.0);
  EXPECT_EQ(state->xOffset, 10.0);
  EXPECT_EQ(state->yOffset, 120.0);
  EXPECT_EQ(state->yScale, -100.0);
  for (int j = 0; j < 10; ++j) {
    const int row = static_cast<int>(std::lround(120 - 100 * values[j]));
    EXPECT_EQ(At(10 + 30 * j, row), TraceRgb(1)) << "point " << j;
  }
  // Point 10 lies on the right edge, the first column outside the plot.
  EXPECT_EQ(At(310, 70), kWhite);
  EXPECT_EQ(At(309, 70), TraceRgb(1));
}

TEST_F(PreviewPlotTest, TheGridMarksEveryTwentiethColumnAtEachLabelledValueUpToTheTop) {
  SetPreview(std::vector<float>(11, 0.1f));
  scale.firstLabel = -0.5;
  scale.labelInterval = 0.25;
  DrawPreviewPlot(dialog, kItemPlot);
  // Labels -0.5 .. 0.75 (1.0 is past the top of the range); columns 30 ..
  // 290 inside the plot (310 is clipped).
  EXPECT_EQ(Count(kGridRgb, state->plotRect), 6 * 14);
  for (int row : {170, 145, 120, 95, 70, 45}) EXPECT_EQ(At(30, row), kGridRgb) << row;
  EXPECT_EQ(At(290, 45), kGridRgb);
  EXPECT_EQ(At(31, 45), kWhite);

  for (double interval : {0.0, -0.25, std::nan("")}) {
    scale.labelInterval = interval;
    DrawPreviewPlot(dialog, kItemPlot);
    EXPECT_EQ(Count(kGridRgb, state->plotRect), 0) << "interval " << interval;
  }
}

TEST_F(PreviewPlotTest, AGroupChangeBreaksTheTraceWithADottedLine) {
  AddStoreBlocks(3, 200, 1, [](SInt32) { return 0.0f; });
  groups = {{1, 1}, {2, 7}, {3, 7}};
  state->lastBlock = 3;
  state->selectionStart = 0;
  state->ticksPerPoint = 1.0;
  std::vector<float> values(301, 0.1f);
  for (int j = 200; j < 301; ++j) values[j] = 0.3f;
  SetPreview(values);
  DrawPreviewPlot(dialog, kItemPlot);
  // Block 2 begins at preview index 200, x 210; the line runs from the top
  // to the bottom - 1 in the pattern's rows 0 and 4; block 3 keeps the group.
  for (int y = 40; y < 200; ++y) {
    const bool dot = (y & 7) == 0 || (y & 7) == 4;
    if (y == 90) continue;  // where the trace resumes
    EXPECT_EQ(At(210, y) == kBlack, dot) << "row " << y;
  }
  EXPECT_EQ(Count(kBlack, state->plotRect), 40);
  EXPECT_EQ(TraceRows(209), std::vector<int>{110}) << "the segment across the boundary is left out";
  EXPECT_EQ(At(210, 90), TraceRgb(1));
  EXPECT_EQ(At(250, 90), TraceRgb(1));

  groups = {{1, 1}, {2, 1}, {3, 1}};
  DrawPreviewPlot(dialog, kItemPlot);
  EXPECT_EQ(Count(kBlack, state->plotRect), 0) << "one group, no boundary";
}

TEST_F(PreviewPlotTest, ANaNPointIsALineToTheTopAndNotAGap) {
  std::vector<float> values(11, 0.1f);
  values[5] = kNaN;
  SetPreview(values);
  DrawPreviewPlot(dialog, kItemPlot);
  // The point lies 32000 pixels up: its neighbours' columns climb from
  // their own rows to the top edge, clipped there.
  for (int x : {130, 190}) {
    const std::vector<int> rows = TraceRows(x);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 40) << x;
    EXPECT_EQ(rows.back(), 110) << x;
    EXPECT_EQ(rows.size(), 71u) << x;
    EXPECT_EQ(At(x, 39), kWhite) << "clipped at the plot's top";
  }
  EXPECT_TRUE(TraceRows(160).empty());
}

TEST_F(PreviewPlotTest, TheViewChoosesTheArrayAndTheRangeIsHighlighted) {
  SetPreview(std::vector<float>(11, 0.1f));
  for (int j = 0; j < 11; ++j) (*state->previewComputed)[j] = 0.3f;
  state->dragRect = Rect{40, 60, 200, 81};
  for (UInt8 view : {0, 1}) {
    state->showComputed = view;
    DrawPreviewPlot(dialog, kItemPlot);
    EXPECT_EQ(At(40, view ? 90 : 110), TraceRgb(1));
    EXPECT_EQ(At(40, view ? 110 : 90), kWhite);
    EXPECT_EQ(At(70, 50), kBlack) << "highlighted by the host";
    EXPECT_EQ(At(59, 50), kWhite);
    EXPECT_EQ(At(81, 50), kWhite);
  }
}

TEST_F(PreviewPlotTest, OnePointHasADefinedMappingAndShows) {
  SetPreview({0.1f});
  DrawPreviewPlot(dialog, kItemPlot);
  EXPECT_EQ(state->xScale, 300.0);
  EXPECT_EQ(At(10, 110), TraceRgb(1));
  EXPECT_EQ(CountNot(kWhite, state->plotRect), 1);
}

TEST_F(PreviewPlotTest, ThePortIsAsItWasExceptThatTheClipIsTheWindow) {
  SetPreview(std::vector<float>(11, 0.1f));
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  const Rect small{0, 0, 20, 20};
  ClipRect(&small);
  TextFont(kFontIDMonaco);
  TextSize(14);
  PenSize(2, 2);
  DrawPreviewPlot(dialog, kItemPlot);
  RGBColor fore;
  GetForeColor(&fore);
  EXPECT_EQ(fore.red, 0xFFFF);
  EXPECT_EQ(fore.green, 0);
  CGrafPtr port = GetWindowPort(window);
  EXPECT_EQ(GetPortTextFont(port), kFontIDMonaco);
  EXPECT_EQ(GetPortTextSize(port), 14);
  Point pen;
  GetPortPenSize(port, &pen);
  EXPECT_EQ(pen.h, 2);
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect clipBounds, whole;
  GetRegionBounds(clip, &clipBounds);
  DisposeRgn(clip);
  GetWindowPortBounds(window, &whole);
  EXPECT_EQ(clipBounds, whole);
}

TEST(StatusBox, OneTwoOrThreeLinesByTheTextsWidth) {
  const Rect plot{10, 20, 110, 320};  // 300 wide, 290 for the text
  const struct {
    SInt16 textWidth, width, height;
  } cases[] = {{150, 156, 14}, {350, 290, 25}, {700, 290, 38}, {290, 296, 14}, {580, 290, 25}, {581, 290, 38}};
  for (const auto& c : cases) {
    const StatusBoxSize box = StatusBoxFor(c.textWidth, plot);
    EXPECT_EQ(box.width, c.width) << c.textWidth;
    EXPECT_EQ(box.height, c.height) << c.textWidth;
  }
}

TEST_F(PreviewPlotTest, AStatusShowsItsMessageCentredInAFramedPlot) {
  state->status = kPreviewTooLong;
  DrawPreviewPlot(dialog, kItemPlot);
  const RecordedCall frame = host.CallsTo("HostDrawInsetFrame").at(0);
  EXPECT_EQ(frame.Int(1), -7);
  EXPECT_EQ(frame.Int(2), 1);
  Rect inside = state->plotRect;
  InsetRect(&inside, 1, 1);
  const Rect ink = InkBounds(inside, kWhite);
  ASSERT_NE(ink.bottom, 0) << "the message is drawn";
  // Centred: the ink's middle within a few pixels of the plot's.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 160.0, 4.0);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 120.0, 8.0);
  EXPECT_EQ(state->status, kPreviewTooLong);
}

TEST_F(PreviewPlotTest, MissingPointsOrScaleShowTheNoDataMessage) {
  for (bool missingScale : {false, true}) {
    SCOPED_TRACE(missingScale ? "no scale" : "no points");
    state->status = kPreviewShown;
    state->previewRaw = nullptr;
    state->scale = scaleRef;
    if (missingScale) {
      SetPreview(std::vector<float>(11, 0.1f));
      state->scale = nullptr;
    }
    host.calls.clear();
    DrawPreviewPlot(dialog, kItemPlot);
    EXPECT_EQ(state->status, kPreviewNoData);
    EXPECT_EQ(host.Count("HostDrawInsetFrame"), 1u);
    EXPECT_EQ(host.Count("HostGetScaleMapping"), 0u);
  }
}

}  // namespace
