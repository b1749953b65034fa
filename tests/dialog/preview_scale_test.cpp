// The preview's scale: created over the scale item's columns and the plot's
// rows, set up in a fixed order with the channel's display range, labelled
// in the units of the view; a click's change of mapping detected.
#include <cmath>
#include <cstring>

#include "dialog/preview_scale.h"
#include "dialog_fixture.h"

namespace {

// Runs CreatePreviewScale against a scripted host and checks what it leaves in the state and which
// host calls it makes, in which order. SetUp prepares the state, the item rectangle and the host's
// answers first, and each test then varies one input. The last test needs no new scale and asks
// ScaleMappingChanged directly about the fixture's scale.
class PreviewScaleTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    NewState(3);
    OpenWindow();
    // Rect lists top, left, bottom, right. The item and the plot differ on all four sides, so the
    // expected {40, 320, 200, 340} can only take its rows from the plot and its columns from the
    // item.
    itemRects[kItemScale] = Rect{10, 320, 300, 340};
    state->plotRect = Rect{40, 10, 200, 310};
    // Rectangles and units records arrive by pointer; the callbacks copy them, so a test can read
    // them after CreatePreviewScale has returned.
    host.HostNewScale = [this](const Rect* r, double, double, Boolean, Boolean) {
      newScaleRect = *r;
      return scaleRef;
    };
    host.HostSetScaleBounds = [this](VXScaleRef, const Rect* r, Boolean, SInt16) { boundsRect = *r; };
    host.HostGetChannelRange = [](SInt16, double* range) {
      range[0] = 0.5;  // upper end first
      range[1] = -0.5;
    };
    host.HostSetScaleUnits = [this](VXScaleRef, const ScaleUnits* units) { unitsSet.push_back(*units); };
    state->sourceUnits.unitScale = 0.25;
    // A length-prefixed name: byte 0 holds the count, 1, and the letter follows.
    state->sourceUnits.unitName[0] = 1;
    state->sourceUnits.unitName[1] = 'V';
    state->outputConversion.UCvtOn = 1;
    state->outputConversion.UOffset = 50.0;
    state->outputConversion.UScale = 70.0;
    state->outputConversion.UDecPlaces = 2;
    state->outputConversion.units.unitScale = 0.001;
  }
  Rect newScaleRect{}, boundsRect{};
  std::vector<ScaleUnits> unitsSet;
};

TEST_F(PreviewScaleTest, TheScaleSpansTheItemsColumnsAndThePlotsRowsAndOpensOnTheChannelsRange) {
  CreatePreviewScale(dialog, state);
  EXPECT_EQ(state->scale, scaleRef);
  EXPECT_EQ(newScaleRect, (Rect{40, 320, 200, 340}));
  EXPECT_EQ(boundsRect, (Rect{40, 320, 200, 340}));
  // The state keeps the low end first, the reverse of the host's answer of 0.5, -0.5, while
  // HostSetScaleRange below still gets the upper end first.
  EXPECT_EQ(state->computedRange[0], -0.5);
  EXPECT_EQ(state->computedRange[1], 0.5);

  const std::vector<std::string> expected = {"HostGetItemRect",     "HostNewScale",       "HostSetScaleOption",
                                             "HostSetScaleOption",  "HostSetScaleOption", "HostSetScaleBounds",
                                             "HostGetChannelRange", "HostSetScaleRange",  "HostSetScaleOption",
                                             "HostSetScaleOption",  "HostGetChannelInfo", "HostSetScaleChannelInfo",
                                             "HostSetScaleUnits"};
  EXPECT_EQ(host.Names(), expected);

  const RecordedCall created = host.CallsTo("HostNewScale").at(0);
  // The range at creation is provisional: HostSetScaleRange later replaces it with the channel's
  // own.
  EXPECT_EQ(created.Real(1), 0.9765625) << "the top of the range first";
  EXPECT_EQ(created.Real(2), -0.9765625);
  EXPECT_EQ(created.Int(3), 1);
  EXPECT_EQ(created.Int(4), 1);
  std::vector<std::pair<long long, long long>> options;
  for (const RecordedCall& call : host.CallsTo("HostSetScaleOption")) {
    EXPECT_EQ(call.Ptr(0), scaleRef);
    options.emplace_back(call.Int(1), call.Int(2));
  }
  // The first three pairs are set before the bounds, the last two after the range.
  EXPECT_EQ(options, (std::vector<std::pair<long long, long long>>{{128, 0}, {32, 1}, {64, 1}, {4, 1}, {8, 0}}));
  const RecordedCall bounds = host.CallsTo("HostSetScaleBounds").at(0);
  EXPECT_EQ(bounds.Int(2), 1);
  EXPECT_EQ(bounds.Int(3), 16);
  EXPECT_EQ(host.CallsTo("HostGetChannelRange").at(0).Int(0), 3) << "the owner's channel";
  const RecordedCall range = host.CallsTo("HostSetScaleRange").at(0);
  EXPECT_EQ(range.Real(1), 0.5);
  EXPECT_EQ(range.Real(2), -0.5);
  EXPECT_EQ(host.CallsTo("HostGetChannelInfo").at(0).Int(0), 3);
  const RecordedCall info = host.CallsTo("HostSetScaleChannelInfo").at(0);
  EXPECT_EQ(info.Ptr(1), host.CallsTo("HostGetChannelInfo").at(0).Ptr(1)) << "the record the host filled";
  EXPECT_EQ(info.Int(2), 1);
}

TEST_F(PreviewScaleTest, TheUnitsRecordFollowsTheView) {
  for (UInt8 view : {0, 1}) {
    SCOPED_TRACE(view ? "output view" : "source view");
    // The callback appends, so without this the second view would find two records.
    unitsSet.clear();
    state->showComputed = view;
    CreatePreviewScale(dialog, state);
    ASSERT_EQ(unitsSet.size(), 1u);
    const ScaleUnits& units = unitsSet[0];
    EXPECT_EQ(units.UCvtOn, view);
    if (view) {
      EXPECT_EQ(std::memcmp(&units, &state->outputConversion, sizeof units), 0);
    } else {
      // The bytes are compared raw, so the record must be zeroed as a whole; its units are checked
      // separately because they hold the source's non-zero values.
      const unsigned char zeros[44] = {};
      EXPECT_EQ(std::memcmp(&units, zeros, sizeof zeros), 0);
      EXPECT_EQ(std::memcmp(&units.units, &state->sourceUnits, sizeof units.units), 0);
    }
  }
}

TEST_F(PreviewScaleTest, WithoutAScaleFromTheHostNothingElseIsSet) {
  host.HostNewScale = [](const Rect*, double, double, Boolean, Boolean) -> VXScaleRef { return nullptr; };
  // A marker: had the channel's range been fetched, this would have become -0.5.
  state->computedRange[0] = 7.0;
  CreatePreviewScale(dialog, state);
  EXPECT_EQ(state->scale, nullptr);
  EXPECT_EQ(state->computedRange[0], 7.0);
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"HostGetItemRect", "HostNewScale"}));
}

TEST_F(PreviewScaleTest, AMappingCountsAsChangedWhenEitherValueDiffersOrIsNaN) {
  scale.offset = 120.0;
  scale.factor = -80.0;
  const double nan = std::nan("");
  const struct {
    double offset, factor;
    bool changed;
  } cases[] = {
      {120.0, -80.0, false}, {121.0, -80.0, true}, {120.0, -80.5, true}, {nan, -80.0, true}, {120.0, nan, true}};
  for (const auto& c : cases) EXPECT_EQ(ScaleMappingChanged(scaleRef, c.offset, c.factor), c.changed);
  // NaN is unequal even to itself, so the mapping still counts as changed. The factor matches
  // here, which leaves the offset alone to decide.
  scale.offset = nan;
  EXPECT_TRUE(ScaleMappingChanged(scaleRef, nan, -80.0)) << "NaN against NaN";
}

}  // namespace
