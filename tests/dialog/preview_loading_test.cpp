// The host selection judged and read into the preview: status codes, the
// limits of 10 and 16000 ticks and 500 points, a selection cut where the
// recorded data ends, units by block and family, and short memory.
#include <cmath>
#include <memory>

#include "compute/transform.h"
#include "dialog/preview_loading.h"
#include "dialog_fixture.h"
#include "toolbox/fixmath.h"

namespace {

// Blocks are numbered from 1, so block b holds ticks (b - 1) x 1000 up to b x 1000 - 1, and tick
// 4500 lies in block 5.
enum { kBlockLength = 1000, kChannel = 1 };
// A value no test's block number reaches, so finding it afterwards shows that loading did not
// touch the field.
constexpr SInt16 kUnset = 99;

class PreviewLoadingTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    NewState(kChannel);
    AddStoreBlocks(20, kBlockLength, kChannel, [](SInt32 tick) { return static_cast<float>(tick); });
    state->lastBlock = kUnset;
  }
  void Load() {
    host.calls.clear();
    LoadPreview(state);
  }
  // The block's recorded unit factor, which its units report.
  void SetUnitScale(int block, double unitScale) { host.blocks[block].recordedUnitScale[kChannel] = unitScale; }
};

TEST_F(PreviewLoadingTest, WithoutASelectionThereIsNoBlockAndTheDefaultUnits) {
  host.defaultUnitScale = 0.125;
  SelectTicks(0, 0, false);
  Load();
  EXPECT_EQ(state->status, kPreviewNoSelection);
  EXPECT_EQ(state->firstBlock, 0);
  EXPECT_EQ(state->lastBlock, kUnset);
  EXPECT_EQ(state->selectionStart, -1);
  EXPECT_EQ(state->selectionEnd, -1);
  // double{...}: a packed field compared by value; gtest would bind a reference to it, misaligned.
  EXPECT_EQ(double{state->sourceUnits.unitScale}, 0.125);
  EXPECT_EQ(state->previewRaw, nullptr);
  EXPECT_EQ(host.Count("HostBeginBusy"), 0u);
}

TEST_F(PreviewLoadingTest, APointSelectionHasNoPreviewButItsBlocksUnits) {
  SetUnitScale(5, 0.5);
  SelectTicks(4500, 4500);
  Load();
  EXPECT_EQ(state->status, kPreviewNoSelection);
  EXPECT_EQ(state->firstBlock, 5);
  EXPECT_EQ(state->lastBlock, 5);
  EXPECT_EQ(double{state->sourceUnits.unitScale}, 0.5);
  EXPECT_EQ(state->previewRaw, nullptr);
}

// One selection length with the expected result; refused lengths expect no points and do not reach
// the check of ticksPerPoint.
struct LengthCase {
  SInt32 ticks;
  SInt16 status;
  SInt32 points;
  double ticksPerPoint;
};

TEST_F(PreviewLoadingTest, TheSelectionsLengthDecidesWhetherAndHowDenselyItIsRead) {
  const LengthCase cases[] = {
      {16000, kPreviewShown, 500, 32.0}, {16001, kPreviewTooLong, 0, 0.0}, {600, kPreviewShown, 500, 1.2},
      {10, kPreviewShown, 10, 1.0},      {9, kPreviewTooShort, 0, 0.0},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ticks) + " ticks");
    NewState(kChannel);
    const SInt32 start = 1500;
    SelectTicks(start, start + c.ticks);
    Load();
    EXPECT_EQ(state->status, c.status);
    EXPECT_EQ(state->previewCount, c.points);
    if (c.status != kPreviewShown) {
      EXPECT_EQ(state->previewRaw, nullptr);
      EXPECT_EQ(host.Count("HostBeginBusy"), 0u);
      continue;
    }
    EXPECT_EQ(state->ticksPerPoint, c.ticksPerPoint);
    EXPECT_EQ(state->firstBlock, 2);
    ASSERT_NE(state->previewRaw, nullptr);
    ASSERT_NE(state->previewComputed, nullptr);
    // Picked samples: point j is the sample at start + j x ticksPerPoint in
    // the reader's fixed point; its output value is the copy's transform.
    const Fixed step = FixDiv(c.ticks, c.points);
    for (SInt32 j : {SInt32(0), c.points / 2, c.points - 1}) {
      const float expected = static_cast<float>(start + FixMul(j, step));
      EXPECT_EQ((*state->previewRaw)[j], expected) << "point " << j;
      EXPECT_EQ(Bits((*state->previewComputed)[j]), Bits(TransformSample(state->settings, expected)));
    }
    // One read, announced to the host as long work.
    const std::vector<std::string> names = host.Names();
    auto begin = std::find(names.begin(), names.end(), "HostBeginBusy");
    auto end = std::find(names.begin(), names.end(), "HostEndBusy");
    ASSERT_NE(begin, names.end());
    EXPECT_LT(begin, end);
    EXPECT_EQ(std::count(begin, end, "HostLockSourceBlock"), std::count(begin, end, "HostUnlockSourceBlock"));
  }
}

// The end moves back to tick 1000, where block 2 begins, and lastBlock names the block that caused
// the cut. That leaves 500 ticks at one per point, so the last point is tick 999.
TEST_F(PreviewLoadingTest, ABlockWithoutRecordedDataEndsTheSelectionWhereItBegins) {
  host.blocks[2].recorded.clear();
  SelectTicks(500, 2500);  // blocks 1 to 3
  Load();
  EXPECT_EQ(state->status, kPreviewShown);
  EXPECT_EQ(state->selectionEnd, 1000);
  EXPECT_EQ(state->lastBlock, 2);
  EXPECT_EQ(state->previewCount, 500);
  EXPECT_EQ(state->ticksPerPoint, 1.0);
  EXPECT_EQ((*state->previewRaw)[499], 999.0f);
}

// Block 3 begins at tick 2000, and the selection's end is exclusive. Ending at 2500 takes in
// samples with another factor and is refused; ending at 2000 does not.
TEST_F(PreviewLoadingTest, ALaterBlockWithOtherUnitsRefusesTheSelectionUnlessItStartsAtTheEnd) {
  SetUnitScale(3, 2.0);
  SelectTicks(500, 2500);
  Load();
  EXPECT_EQ(state->status, kPreviewUnitsChange);
  EXPECT_EQ(state->previewRaw, nullptr);

  // Ending exactly where block 3 begins, the selection holds no tick of it.
  NewState(kChannel);
  SelectTicks(500, 2000);
  Load();
  EXPECT_EQ(state->status, kPreviewShown);
  EXPECT_EQ(state->previewCount, 500);

  // A NaN factor counts as a change, also against itself.
  NewState(kChannel);
  // NaN is unequal even to itself, so two blocks with the same NaN factor still differ.
  SetUnitScale(1, std::nan(""));
  SetUnitScale(2, std::nan(""));
  SelectTicks(500, 1500);
  Load();
  EXPECT_EQ(state->status, kPreviewUnitsChange);
}

TEST_F(PreviewLoadingTest, AFirstBlockWithoutDataGivesStatusThreeAndTheDefaultUnits) {
  host.defaultUnitScale = 0.25;
  SetUnitScale(1, 4.0);
  host.blocks[1].recorded.clear();
  SelectTicks(100, 700);
  Load();
  EXPECT_EQ(state->status, kPreviewNoData);
  EXPECT_EQ(state->firstBlock, 0);
  EXPECT_EQ(double{state->sourceUnits.unitScale}, 0.25);
  EXPECT_EQ(state->previewRaw, nullptr);
}

TEST_F(PreviewLoadingTest, AComputedSourcePassesOnItsComputedDataAndIsJudgedLaterOnItsRecordedData) {
  WorkingCopy(state)->sourceIsComputed = 1;
  for (int b = 1; b <= 3; ++b) {
    std::vector<float>& computed = host.blocks[b].computed[kChannel];
    for (int k = 0; k < kBlockLength; ++k) computed.push_back(-1.0f - b);
    host.blocks[b].computedUnitScale[kChannel] = 3.0;
  }
  host.blocks[1].recorded.clear();  // the first block's test follows the family
  host.blocks[3].recorded.clear();  // later blocks follow the recorded data
  SelectTicks(200, 2800);
  Load();
  EXPECT_EQ(state->status, kPreviewShown);
  EXPECT_EQ(state->selectionEnd, 2000);
  EXPECT_EQ(double{state->sourceUnits.unitScale}, 3.0) << "units of the first block, in its family";
  ASSERT_NE(state->previewRaw, nullptr);
  EXPECT_EQ((*state->previewRaw)[0], -2.0f) << "points from the computed data";
  EXPECT_EQ((*state->previewRaw)[499], -3.0f);
}

TEST_F(PreviewLoadingTest, TheOutputConversionFollowsTheCopyOverTheHostsDefaultUnits) {
  host.defaultUnitScale = 0.5;
  WorkingCopy(state)->outputMode = kOutputAbsorbance;
  WorkingCopy(state)->conversion.UDecPlaces = 3;
  SelectTicks(100, 700);
  Load();
  EXPECT_EQ(state->outputConversion.UCvtOn, 1);
  EXPECT_EQ(double{state->outputConversion.UOffset}, 1.4);
  EXPECT_EQ(double{state->outputConversion.UScale}, 1.6);
  EXPECT_EQ(state->outputConversion.UDecPlaces, 3);
  EXPECT_EQ(PStrBytes(state->outputConversion.USuffixStr), P("\xCA"));
  EXPECT_EQ(double{state->outputConversion.units.unitScale}, 0.5);
}

TEST_F(PreviewLoadingTest, ShortMemoryLeavesThePreviewWithoutPointsOrWithoutOutputValues) {
  SelectTicks(100, 700);
  const auto plainNewHandle = host.HostNewHandle;
  for (int failing : {1, 2}) {
    SCOPED_TRACE(failing == 1 ? "no source points" : "no output points");
    // The behaviour counts in this turn's variables; the next turn starts
    // with the plain one again.
    host.HostNewHandle = plainNewHandle;
    NewState(kChannel);
    auto asked = std::make_shared<int>(0);  // outlives this turn with the fake host's copy
    host.HostNewHandle = [this, asked, failing](SInt32 size) -> Handle {
      return ++*asked == failing ? nullptr : host.MakeHandle(static_cast<std::size_t>(size), 0);
    };
    Load();
    EXPECT_EQ(state->status, kPreviewShown);
    EXPECT_EQ(state->previewCount, 500);
    EXPECT_EQ(state->previewRaw != nullptr, failing == 2);
    EXPECT_EQ(state->previewComputed, nullptr);
    EXPECT_EQ(host.Count("HostBeginBusy"), failing == 2 ? 1u : 0u);
    host.HostNewHandle = plainNewHandle;
  }
}

}  // namespace
