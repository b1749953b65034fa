// The store layer's block positions and the selection operations.
#include <cstring>

#include "extension_fixture.h"
#include "host/sample_store.h"

namespace {

using SampleStoreTest = ExtensionTest;

TEST_F(SampleStoreTest, BlockStartTickPassesBlockAndOffsetZero) {
  host.AddBlocks(5, 10, 1, [](SInt32) { return 0.0f; });
  // Preset to -1 so that the zero offset found below must have come from the call.
  host.lastBlockPosition = BlockPos{-1, -1};
  EXPECT_EQ(BlockStartTick(3), 30);
  unsigned char bytes[4];
  // The raw bytes show block 3 in the first two bytes, low byte first, and offset 0 in the last
  // two.
  std::memcpy(bytes, &host.lastBlockPosition, 4);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 0);
  // HostGetDataStore is absent from the list: the store reference is already held when the call is
  // made.
  ASSERT_EQ(host.Names(), std::vector<std::string>{"HostBlockPosToTick"});
  EXPECT_EQ(host.calls[0].Ptr(0), kFakeStore);
}

TEST_F(SampleStoreTest, StoreOperationsPassTheKeptStoreAndTheirArgumentsUnchanged) {
  // The tick -70000 does not fit 16 bits: cut to SInt16 it would arrive as -4464 and give -44
  // instead of -700.
  host.HostTickToBlock = [](VXStoreRef, SInt32 tick) { return static_cast<SInt16>(tick / 100); };
  host.HostGetBlockGroup = [](VXStoreRef, SInt16 block) { return static_cast<SInt16>(block * 2); };
  EXPECT_EQ(StoreTickToBlock(-70000), -700);
  EXPECT_EQ(StoreBlockGroup(-9), -18);
  ChannelUnits units;
  StoreGetComputedUnits(4, -1, &units);
  ASSERT_EQ(host.Names(), (std::vector<std::string>{"HostTickToBlock", "HostGetBlockGroup", "HostGetComputedUnits"}));
  for (const RecordedCall& call : host.calls) EXPECT_EQ(call.Ptr(0), kFakeStore);
  EXPECT_EQ(host.calls[0].Int(1), -70000);
  EXPECT_EQ(host.calls[2].Int(1), 4);
  EXPECT_EQ(host.calls[2].Int(2), -1);
  EXPECT_EQ(host.calls[2].Ptr(3), &units);
}

// The fake's selection predicates read flags it sets in the record.
enum : UInt32 { kValid = 1, kRange = 2, kPoint = 4, kPrimary = 8 };

class SelectionTest : public ExtensionTest {
 protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    // The behaviours read primaryFlags when called, so a test can set it after SetUp. The two
    // selections have different ticks, which lets a result show where it came from.
    host.HostGetSelection = [this] { return Make(primaryFlags, 100, 200); };
    host.HostGetAltSelection = [this] { return Make(kValid | kRange, 300, 400); };
    host.HostSelectionIsValid = [](const SelectionRecord* s) -> Boolean { return (s->flags & kValid) != 0; };
    host.HostSelectionHasRange = [](const SelectionRecord* s) -> Boolean { return (s->flags & kRange) != 0; };
    host.HostSelectionHasPoint = [](const SelectionRecord* s) -> Boolean { return (s->flags & kPoint) != 0; };
    host.HostSelectionIsPrimary = [](const SelectionRecord* s) -> Boolean { return (s->flags & kPrimary) != 0; };
  }
  static SelectionRecord Make(UInt32 flags, SInt32 start, SInt32 end) {
    SelectionRecord record;
    std::memset(&record, 0, sizeof record);
    record.flags = flags;
    record.startTick = start;
    record.endTick = end;
    return record;
  }
  UInt32 primaryFlags = 0;
};

TEST_F(SelectionTest, PredicatesAskValidityFirstAndStopWhenItFails) {
  const struct {
    UInt32 flags;
    Boolean range, point, primary;
    std::size_t predicateCalls;  // validity and, when valid, the question itself
  } cases[] = {
      {kRange | kPoint | kPrimary, 0, 0, 0, 3},  // not valid: only validity asked
      {kValid | kPoint, 0, 1, 0, 6},
      {kValid | kRange | kPrimary, 1, 0, 1, 6},
  };
  // The first case sets every flag but validity, so a predicate that skipped the validity question
  // would answer 1. Three questions then cost 3 predicate calls; when valid, each question costs
  // two, hence 6.
  for (const auto& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    primaryFlags = c.flags;
    host.calls.clear();
    EXPECT_EQ(SelectionHasRange(), c.range);
    EXPECT_EQ(SelectionHasPoint(), c.point);
    EXPECT_EQ(SelectionIsPrimary(), c.primary);
    EXPECT_EQ(host.Count("HostGetSelection"), 3u) << "fetched anew each time";
    // The three HostGetSelection calls are taken off, leaving the predicates.
    EXPECT_EQ(host.calls.size() - 3, c.predicateCalls);
  }
}

TEST_F(SelectionTest, TheEffectiveSelectionIsThePrimaryOrElseTheAlternative) {
  primaryFlags = kValid | kRange | kPrimary;
  SelectionRecord primary = GetEffectiveSelection();
  EXPECT_EQ(primary.startTick, 100);
  EXPECT_EQ(primary.endTick, 200);
  // A primary selection takes two fetches in all, whereas the fallback below takes one and then
  // asks for the alternative.
  EXPECT_EQ(host.Count("HostGetSelection"), 2u);
  EXPECT_EQ(host.Count("HostGetAltSelection"), 0u);

  // Valid and with a range, but without kPrimary: validity alone is not enough to be chosen.
  primaryFlags = kValid | kRange;
  host.calls.clear();
  SelectionRecord other = GetEffectiveSelection();
  EXPECT_EQ(other.startTick, 300);
  EXPECT_EQ(other.endTick, 400);
  EXPECT_EQ(host.Count("HostGetSelection"), 1u);
  EXPECT_EQ(host.Count("HostGetAltSelection"), 1u);
}

}  // namespace
