// The refresh after a change: the host's verdict on the calibration, the
// items that follow it, the view's fallback, and which items are redrawn.
#include <map>

#include "compute/transform.h"
#include "dialog/dialog_refresh.h"
#include "dialog_fixture.h"

namespace {

// Each test changes the record or hostCode, calls Refresh once or more, and reads what the host
// was asked to do. The starting point is a laid-out dialog in the source view with a four-point
// preview, all four points in the range, and a host that accepts the calibration. Verdicts come
// from hostCode at call time, so a test can turn acceptance into refusal after SetUp.
class DialogRefreshTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    OpenLaidOut();
    itemRects[kItemCalibrationText] = Rect{260, 10, 290, 310};
    state->scale = scaleRef;
    state->firstBlock = state->lastBlock = 1;
    AddStoreBlocks(1, 1000, 1, [](SInt32) { return 0.0f; });
    SetPreview({0.5f, 1.0f, 1.5f, 2.0f});
    state->rangeFirst = 0;
    state->rangeLast = 3;
    state->sourceUnits.unitScale = 1.0;
    // Readings 0 and 5 units: %T = 20 x reading.
    host.HostEvaluateConversion = [this](UnitConversion* conversion, const ChannelUnits*, SInt16* code) {
      *code = hostCode;
      // A refused calibration leaves the conversion's scale and offset as they came in.
      if (hostCode == 0) {
        conversion->UScale = 20.0;
        conversion->UOffset = 0.0;
      }
      return static_cast<Boolean>(hostCode == 0);
    };
    // The units are copied, so later changes to the caller's record do not alter what was seen.
    host.HostSetScaleUnits = [this](VXScaleRef, const ScaleUnits* units) { unitsSet.push_back(*units); };
    host.HostSetItemText = [this](DialogRef, SInt16 item, ConstStr255Param text) {
      textsSet[item] = std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
    };
  }
  void Refresh(bool recompute, bool setTexts) {
    // The logs are emptied first, so every expectation after a Refresh concerns that refresh
    // alone, even in tests that refresh twice.
    host.calls.clear();
    unitsSet.clear();
    textsSet.clear();
    RefreshDialog(dialog, state, recompute, setTexts);
  }
  // The last value each item was given through `entry`.
  std::map<long long, long long> Last(const char* entry) const {
    std::map<long long, long long> values;
    // Argument 1 is the item and argument 2 its value. Later calls overwrite earlier ones, so an
    // item switched to 0 and then to 1 ends as 1, and the order between items is lost.
    for (const RecordedCall& call : host.CallsTo(entry)) values[call.Int(1)] = call.Int(2);
    return values;
  }
  bool Drew(const char* entry) const { return host.Count(entry) != 0; }

  // 0 accepts the calibration; any other value refuses it.
  SInt16 hostCode = 0;
  std::vector<ScaleUnits> unitsSet;
  std::map<SInt16, std::string> textsSet;
};

using Items = std::map<long long, long long>;

TEST_F(DialogRefreshTest, AnAcceptedCalibrationEnablesOkAndTheOutputViewAndKeepsIt) {
  state->showComputed = 1;
  Refresh(true, true);
  // The stored status is the host's code plus 8, so acceptance (0) is stored as 8.
  EXPECT_EQ(WorkingCopy(state)->calibrationStatus, 8);
  EXPECT_EQ(state->showComputed, 1);
  // Item 1 is OK; 30 and 31 belong to the output view and 28 to the source view, so their flags
  // are opposite in the two views.
  EXPECT_EQ(Last("HostEnableItem"), (Items{{1, 1}, {30, 1}, {31, 1}}));
  EXPECT_EQ(Last("HostSetItemFlag"), (Items{{28, 0}, {30, 1}, {31, 1}}));
  // Coefficients, output points and statistics follow the new calibration.
  EXPECT_EQ(WorkingCopy(state)->inputScale, 20.0);
  // Comparing bits demands the very same float as TransformSample gives with the new coefficients,
  // which a stale preview would not match.
  EXPECT_EQ(Bits((*state->previewComputed)[3]), Bits(TransformSample(state->settings, 2.0)));
  EXPECT_EQ(state->rangeComputedMax, (*state->previewComputed)[3]);
  EXPECT_EQ(state->outputConversion.UCvtOn, 1);
  ASSERT_EQ(unitsSet.size(), 1u);
  EXPECT_EQ(unitsSet[0].UCvtOn, 1);
  EXPECT_EQ(unitsSet[0].UOffset, 50.0);
  EXPECT_TRUE(Drew("HostDrawScale") && Drew("HostGetScaleMapping") && Drew("HostDrawIndicator"));
  EXPECT_EQ(host.Names().back(), "HostDrawStringAt") << "the output readout comes last";
  EXPECT_TRUE(Drew("HostFormatValueEx"));
}

TEST_F(DialogRefreshTest, ARefusedCalibrationFallsBackToTheSourceViewAndRedrawsIt) {
  state->showComputed = 1;
  // Code 3 is a refusal and is stored as 3 + 8 = 11.
  hostCode = 3;
  Refresh(true, true);
  EXPECT_EQ(WorkingCopy(state)->calibrationStatus, 11);
  EXPECT_EQ(state->showComputed, 0);
  EXPECT_EQ(Last("HostEnableItem"), (Items{{1, 0}, {30, 0}, {31, 0}}));
  EXPECT_EQ(Last("HostSetItemFlag"), (Items{{28, 1}, {30, 0}, {31, 0}}));
  // A single call shows that the view had already fallen back when the units were set; the
  // output's units never reached the scale.
  ASSERT_EQ(unitsSet.size(), 1u);
  EXPECT_EQ(unitsSet[0].UCvtOn, 0);
  EXPECT_EQ(unitsSet[0].units.unitScale, 1.0) << "the source's units";
  EXPECT_TRUE(Drew("HostGetScaleMapping") && Drew("HostDrawIndicator"));
  EXPECT_FALSE(Drew("HostFormatValueEx")) << "the output readout is drawn empty";
  EXPECT_TRUE(Drew("HostDrawStringAt"));
}

TEST_F(DialogRefreshTest, ATypedReadingInTheSourceViewRedrawsOnlyTheTextOkAndTheOutputReadout) {
  // The record starts with showComputed 0. Source values do not depend on the calibration, so the
  // scale, plot and markers can stay as they are.
  Refresh(true, false);
  EXPECT_EQ(WorkingCopy(state)->calibrationStatus, 8);
  EXPECT_EQ(WorkingCopy(state)->inputScale, 20.0);
  EXPECT_TRUE(Drew("HostDrawStringInRect")) << "calibration text";
  // Indexing a missing item would yield 0, so a 1 here also proves that OK was enabled in this
  // refresh.
  EXPECT_EQ(Last("HostEnableItem")[1], 1);
  EXPECT_TRUE(textsSet.empty()) << "the fields keep the text being typed";
  EXPECT_FALSE(Drew("HostSetScaleUnits") || Drew("HostDrawScale") || Drew("HostGetScaleMapping") ||
               Drew("HostDrawIndicator"));
  EXPECT_TRUE(Drew("HostFormatValueEx"));
}

TEST_F(DialogRefreshTest, ReadingsAreWrittenBackWhenAskedTo) {
  // The count includes the length byte: 1 + 4 characters here, 1 + 3 below. The literal is split
  // because a hex escape would swallow the digit after it. Entry 0 belongs to item 7 and entry 2
  // to item 11.
  std::memcpy(WorkingCopy(state)->conversion.TextEntry[0],
              "\x04"
              "0.05",
              5);
  std::memcpy(WorkingCopy(state)->conversion.TextEntry[2],
              "\x03"
              "4.8",
              4);
  Refresh(true, true);
  EXPECT_EQ(textsSet, (std::map<SInt16, std::string>{{7, "0.05"}, {11, "4.8"}}));
}

TEST_F(DialogRefreshTest, AViewSwitchAsksNoVerdictAndRedrawsThePreviewInTheNewUnits) {
  // No verdict is asked when recompute is false, so the accepted status and the conversion have to
  // be in place beforehand. The offset 1.4 is there to be recognised when it arrives at the scale.
  WorkingCopy(state)->calibrationStatus = 8;
  state->outputConversion.UCvtOn = 1;
  state->outputConversion.UOffset = 1.4;
  state->showComputed = 1;
  Refresh(false, true);
  EXPECT_FALSE(Drew("HostEvaluateConversion"));
  EXPECT_FALSE(Drew("HostEnableItem"));
  EXPECT_EQ(Last("HostSetItemFlag"), (Items{{28, 0}, {30, 1}, {31, 1}}));
  ASSERT_EQ(unitsSet.size(), 1u);
  EXPECT_EQ(unitsSet[0].UOffset, 1.4);
  EXPECT_EQ(unitsSet[0].UCvtOn, 1);
  EXPECT_TRUE(Drew("HostGetScaleMapping") && Drew("HostDrawIndicator") && Drew("HostDrawScale"));
}

TEST_F(DialogRefreshTest, WithoutAPreviewOnlyTheCalibrationTextScaleAndReadoutAreRedrawn) {
  state->status = kPreviewTooLong;
  Refresh(true, true);
  EXPECT_TRUE(Drew("HostDrawStringInRect"));
  EXPECT_FALSE(Drew("HostDrawInsetFrame") || Drew("HostDrawIndicator") || Drew("HostDrawScale"));
  // The first refresh left the calibration accepted, so the output view holds. Its units still go
  // to the scale, while the frame and the markers stay undrawn for lack of a preview.
  state->showComputed = 1;
  Refresh(false, true);
  EXPECT_EQ(unitsSet.size(), 1u);
  EXPECT_TRUE(Drew("HostDrawScale"));
  EXPECT_FALSE(Drew("HostDrawInsetFrame") || Drew("HostDrawIndicator"));
}

TEST_F(DialogRefreshTest, ACodeTheHostLeavesUnwrittenIsNoAcceptedCalibration) {
  WorkingCopy(state)->calibrationStatus = 0;  // would read as 8 if adjusted in place
  // The entry returns true but never writes the code, so the return value alone must not count as
  // acceptance.
  host.HostEvaluateConversion = [](UnitConversion*, const ChannelUnits*, SInt16*) -> Boolean { return 1; };
  Refresh(true, true);
  EXPECT_EQ(WorkingCopy(state)->calibrationStatus, 0);
  EXPECT_EQ(Last("HostEnableItem"), (Items{{1, 0}, {30, 0}, {31, 0}}));
  // A second refresh catches a status that is built up from its own earlier value, which would
  // grow by 8 each time.
  Refresh(true, true);
  EXPECT_EQ(WorkingCopy(state)->calibrationStatus, 0) << "not 8 more on every refresh";
}

}  // namespace
