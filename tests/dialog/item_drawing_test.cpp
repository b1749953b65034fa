// The smaller items: range markers on the plot's rows, the two readouts,
// the calibration text, the scale's axis line and the separators.
#include "render/item_drawing.h"
#include "dialog_fixture.h"
#include "settings/extension_strings.h"

namespace {

constexpr UInt32 kWhite = 0xFFFFFF, kBlack = 0x000000;

class ItemDrawingTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    OpenLaidOut();
    // A value's row is yOffset + yScale x value, so here 0.1 lies on row 120 - 100 x 0.1 = 110;
    // the expected positions below all follow from this.
    state->yOffset = 120.0;
    state->yScale = -100.0;
    // Markers need a range as well as a preview; the cases that expect an empty column take one of
    // the two away.
    SetPreview(std::vector<float>(11, 0.1f));
    state->rangeFirst = 2;
    state->rangeLast = 6;
  }
  void Stats(float mean, float maximum, float minimum) {
    state->rangeMean = mean;
    state->rangeMax = maximum;
    state->rangeMin = minimum;
  }
  struct Icon {
    long long index, h, v;
    bool operator==(const Icon& o) const { return index == o.index && h == o.h && v == o.v; }
  };
  std::vector<Icon> Icons() const {
    std::vector<Icon> icons;
    // Checks the two arguments that must be the same for every icon and keeps the other three in
    // call order, so comparing lists also checks which icon lies on top.
    for (const RecordedCall& call : host.CallsTo("HostDrawIndicator")) {
      EXPECT_EQ(call.Int(0), 8008);
      EXPECT_EQ(call.Int(4), 1);
      icons.push_back(Icon{call.Int(1), call.Int(2), call.Int(3)});
    }
    return icons;
  }
};

// The mean's marker is drawn last, on top of the extremes' when they are
// close enough to overlap it.
TEST_F(ItemDrawingTest, MarkersStandOnTheValuesRowsAndTheExtremesOnlyWhenApart) {
  // An icon's v is its value's row less 7. In the first case the maximum 0.5 lies on row 70 and
  // gives 63, the minimum -0.5 on row 170 gives 163, and the mean on row 110 gives 103. 0.1004 and
  // 0.0996 both round to row 110, the mean's own, so neither extreme gets an icon. Rows are held
  // within 32000 either way, hence -32007 and 31993 for 1e9 and -1e9.
  const struct {
    const char* what;
    float mean, maximum, minimum;
    std::vector<Icon> icons;
  } cases[] = {
      {"spread", 0.1f, 0.5f, -0.5f, {{2, 312, 63}, {3, 312, 163}, {1, 312, 103}}},
      {"extremes two rows apart", 0.1f, 0.11f, 0.09f, {{2, 312, 102}, {3, 312, 104}, {1, 312, 103}}},
      {"flat", 0.1f, 0.1f, 0.1f, {{1, 312, 103}}},
      {"extremes on one row", 0.1f, 0.1004f, 0.0996f, {{1, 312, 103}}},
      {"far off the scale", 1e9f, 1e9f, -1e9f, {{2, 312, -32007}, {3, 312, 31993}, {1, 312, -32007}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.calls.clear();
    Stats(c.mean, c.maximum, c.minimum);
    const std::vector<UInt32> before = Pixels();
    DrawRangeMarkers(dialog, kItemMarkers);
    EXPECT_TRUE(Icons() == c.icons);
    EXPECT_EQ(ChangedOutside(before, state->markerRect), 0) << "icons are clipped to the column";
  }
}

TEST_F(ItemDrawingTest, MarkersFollowTheOutputStatisticsInTheOutputView) {
  // The two sets of statistics differ, so reading the wrong one shows: the source values would
  // give v 93, 113 and 103, while 0.7, 0.3 and 0.5 give 43, 83 and 63.
  Stats(0.1f, 0.2f, 0.0f);
  state->rangeComputedMean = 0.5f;
  state->rangeComputedMax = 0.7f;
  state->rangeComputedMin = 0.3f;
  state->showComputed = 1;
  DrawRangeMarkers(dialog, kItemMarkers);
  EXPECT_TRUE(Icons() == (std::vector<Icon>{{2, 312, 43}, {3, 312, 83}, {1, 312, 63}}));
}

TEST_F(ItemDrawingTest, WithoutARangeOrPreviewTheColumnIsOnlyErased) {
  // Painted black beforehand, so a white column can only come from the erasing.
  PaintRect(&state->markerRect);
  state->rangeFirst = -1;
  DrawRangeMarkers(dialog, kItemMarkers);
  EXPECT_EQ(CountNot(kWhite, state->markerRect), 0);
  // The range is put back so that the missing preview alone accounts for the second empty column.
  state->rangeFirst = 2;
  state->previewRaw = nullptr;
  PaintRect(&state->markerRect);
  DrawRangeMarkers(dialog, kItemMarkers);
  EXPECT_EQ(CountNot(kWhite, state->markerRect), 0);
  EXPECT_EQ(host.Count("HostDrawIndicator"), 0u);
}

TEST_F(ItemDrawingTest, TheSourceReadoutShowsTheMeanInSourceUnits) {
  state->rangeMean = 2.5f;
  state->sourceUnits.unitScale = 2.0;
  state->sourceUnits.unitName[0] = 1;
  state->sourceUnits.unitName[1] = 'V';
  DrawRangeReadout(dialog, kItemSourceReadout);
  const RecordedCall format = host.CallsTo("HostFormatValue").at(0);
  // The mean reaches the host unscaled, together with the units; the factor is applied in the
  // formatting, 2.5 x 2.0 giving "5.00 V".
  EXPECT_EQ(format.Real(0), 2.5);
  EXPECT_EQ(format.Ptr(1), &state->sourceUnits);
  EXPECT_EQ(format.Int(2), 1);
  EXPECT_EQ(format.Int(3), 1);
  ASSERT_EQ(drawnTexts.size(), 1u);
  EXPECT_EQ(drawnTexts[0].text, "5.00 V");
  EXPECT_EQ(drawnTexts[0].h, 100);
  EXPECT_EQ(drawnTexts[0].v, 220);
  EXPECT_EQ(drawnTexts[0].justification, 0);
  // The search area is wider than the text on every side, so ink left of the origin or too far
  // from the baseline at 220 would be caught.
  const Rect ink = InkBounds(Rect{200, 90, 250, 250}, kWhite);
  EXPECT_GE(ink.left, 100);
  EXPECT_GE(ink.top, 210);
  EXPECT_LE(ink.bottom, 224);
}

TEST_F(ItemDrawingTest, TheOutputReadoutShowsTheOutputMeanOnlyForAnAcceptedCalibration) {
  state->rangeComputedMean = 0.25f;
  // Status 8 is the accepted calibration, 11 one that is not; both go through the same box, which
  // is blackened again each turn to make the erasing visible.
  for (SInt16 status : {8, 11}) {
    SCOPED_TRACE("calibration status " + std::to_string(status));
    host.calls.clear();
    drawnTexts.clear();
    WorkingCopy(state)->calibrationStatus = status;
    PaintRect(&state->computedReadoutBox.itemRect);
    DrawRangeReadout(dialog, kItemOutputReadout);
    EXPECT_EQ(host.Count("HostFormatValueEx"), status == 8 ? 1u : 0u);
    if (status == 8) {
      const RecordedCall format = host.CallsTo("HostFormatValueEx").at(0);
      EXPECT_EQ(format.Real(0), 0.25);
      EXPECT_EQ(format.Ptr(1), &state->outputConversion);
      EXPECT_EQ(format.Int(2), 0);
      EXPECT_EQ(format.Int(3), 1);
      EXPECT_EQ(format.Int(4), 1);
    } else {
      ASSERT_EQ(drawnTexts.size(), 1u);
      EXPECT_EQ(drawnTexts[0].text, "");
      EXPECT_EQ(CountNot(kWhite, state->computedReadoutBox.itemRect), 0) << "erased, empty";
    }
  }
}

TEST_F(ItemDrawingTest, WithoutARangeTheReadoutsDrawNothingAtAll) {
  state->rangeFirst = -1;
  PaintRect(&state->rawReadoutBox.itemRect);
  DrawRangeReadout(dialog, kItemSourceReadout);
  DrawRangeReadout(dialog, kItemOutputReadout);
  // Unlike the marker column, a readout without a range is not even erased: the black painted
  // above has to survive.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(CountNot(kBlack, state->rawReadoutBox.itemRect), 0);
}

TEST_F(ItemDrawingTest, TheCalibrationTextIsTheEntryOfTheStatusAndEmptyForZero) {
  itemRects[kItemCalibrationText] = Rect{260, 10, 290, 310};
  for (SInt16 status : {0, 8, 13}) {
    SCOPED_TRACE("calibration status " + std::to_string(status));
    drawnTexts.clear();
    WorkingCopy(state)->calibrationStatus = status;
    DrawCalibrationText(dialog, kItemCalibrationText);
    // The string's first byte is its length, which the drawn text does not have, so it is dropped
    // before comparing.
    const std::string expected = status == 0 ? "" : PStrBytes(GetExtensionString(3600, status).text).substr(1);
    // Without this check a missing string entry would match an empty drawing and the test would
    // pass for nothing.
    if (status != 0) {
      EXPECT_FALSE(expected.empty());
    }
    ASSERT_EQ(drawnTexts.size(), 1u);
    EXPECT_EQ(drawnTexts[0].text, expected);
    EXPECT_EQ(drawnTexts[0].rect, itemRects[kItemCalibrationText]);
    EXPECT_EQ(drawnTexts[0].justification, 0);
  }
}

TEST_F(ItemDrawingTest, TheScaleItemDrawsTheHostsScaleAndItsAxisAlongThePlot) {
  scale.axisH = 330;
  // Without a scale the item must leave the host alone altogether.
  state->scale = nullptr;
  DrawScaleItem(dialog, kItemScale);
  EXPECT_TRUE(host.calls.empty());

  state->scale = scaleRef;
  DrawScaleItem(dialog, kItemScale);
  std::vector<std::string> names;
  // Only the two calls whose order matters are kept; other host calls may come between them.
  for (const std::string& name : host.Names())
    if (name == "HostGetScaleAxisPoint" || name == "HostDrawScale") names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"HostGetScaleAxisPoint", "HostDrawScale"}));
  EXPECT_EQ(host.CallsTo("HostDrawScale").at(0).Int(1), 1);
  // Rects run top, left, bottom, right: the axis is one pixel wide at column 330 and covers rows
  // 40 to 199, the plot's height.
  EXPECT_EQ(InkBounds(Rect{0, 0, 400, 600}, kWhite), (Rect{40, 330, 200, 331}));
  EXPECT_EQ(At(330, 100), kBlack);
}

TEST_F(ItemDrawingTest, SeparatorsRunAlongTheItemsBottomAndItemTwentyOneStaysBlank) {
  // A grey ground makes both rows of a separator visible; its lower row is white and would be lost
  // on a white window.
  const RGBColor grey{0xEC00, 0xEC00, 0xEC00};
  RGBForeColor(&grey);
  const Rect all{0, 0, 400, 600};
  PaintRect(&all);
  ForeColor(blackColor);
  itemRects[kItemSeparatorOne] = Rect{300, 10, 310, 200};
  // Given a real rect, so that its blankness cannot come from having no room to draw in.
  itemRects[kItemSeparatorThree] = Rect{320, 10, 330, 200};
  DrawSeparator(dialog, kItemSeparatorThree);
  EXPECT_EQ(CountNot(0xECECEC, all), 0);
  EXPECT_TRUE(host.calls.empty());

  DrawSeparator(dialog, kItemSeparatorOne);
  // Two rows, 307 and 308, just above the item's bottom at 310; the ink's right is 201 because the
  // line includes column 200.
  EXPECT_EQ(InkBounds(all, 0xECECEC), (Rect{307, 10, 309, 201}));
  const UInt32 active = At(50, 307);
  HiliteWindow(window, false);
  DrawSeparator(dialog, kItemSeparatorOne);
  EXPECT_NE(At(50, 307), active) << "an inactive window's separator is dimmed";
  EXPECT_EQ(At(50, 308), kWhite);
}

}  // namespace
