// Reading a stretch of ticks over several blocks into a bounded number of
// points: the copy, pick and windowed paths, block crossings and early stops.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "compute/decimating_reader.h"
#include "extension_fixture.h"

namespace {

// Sample values encode their tick and family, so the tests can tell from a result which tick was
// read and from where. Run wraps the reader and checks on each read that no two blocks were locked
// together.
class DecimatingReaderTest : public ExtensionTest {
 protected:
  // Recorded samples of channel 3 hold their own tick; computed ones the
  // tick negated.
  void MakeBlocks(const std::vector<SInt16>& lengths) {
    // Blocks follow one another without gaps: lengths 100 and 100 start at ticks 0 and 100. A
    // length of 0 is allowed and gives a block with the same start tick as its successor.
    SInt32 tick = 0;
    for (SInt16 length : lengths) {
      FakeHost::Block block;
      block.startTick = tick;
      block.length = length;
      for (SInt32 k = 0; k < length; ++k) {
        block.recorded[3].push_back(static_cast<float>(tick + k));
        block.computed[3].push_back(-static_cast<float>(tick + k));
      }
      host.blocks.push_back(block);
      tick += length;
    }
  }

  // Both counts go in as the request and come back as what was done; they change only when a read
  // is stopped early.
  struct Read {
    SInt32 pointCount;
    SInt32 tickCount;
    std::vector<float> points;
  };

  Read Run(SInt32 startTick, SInt32 tickCount, SInt32 pointCount, SInt16 mode, UInt8 fromRecorded = 1,
           ReadStopCallback stop = nullptr, SInt32 userData = 0) {
    // Mode 10 writes two floats per point, hence twice the point count. The four spare floats and
    // the -7 fill reveal writes past the end as well as points that were never written.
    Read read{pointCount, tickCount, std::vector<float>(2 * static_cast<std::size_t>(pointCount) + 4, -7.0f)};
    float* points = read.points.data();
    ReadDecimated(&points, &read.pointCount, 3, startTick, &read.tickCount, mode, fromRecorded, stop, userData);
    EXPECT_LE(host.mostSampleLocksAtOnce, 1) << "one block locked at a time";
    return read;
  }
};

// One tick per point inside one block needs a single copy of 300 floats, or 1200 bytes. The
// progress call comes after the unlock, so the host is not called for it with the block locked.
TEST_F(DecimatingReaderTest, AsManyPointsAsTicksInOneBlockIsOneCopyAndOneIdle) {
  MakeBlocks({1000});
  Read read = Run(40, 300, 300, 1);
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"HostTickToBlock", "HostTickToBlock", "HostLockSourceBlock",
                                                    "HostGetBlockLength", "HostBlockPosToTick", "HostCopyBytes",
                                                    "HostUnlockSourceBlock", "HostIdleProgress"}));
  std::vector<RecordedCall> copies = host.CallsTo("HostCopyBytes");
  EXPECT_EQ(copies[0].Int(2), 1200);
  EXPECT_EQ(host.CallsTo("HostIdleProgress")[0].Int(0), 15);
  for (int j = 0; j < 300; ++j) ASSERT_EQ(read.points[j], 40.0f + j) << j;
  EXPECT_EQ(read.points[300], -7.0f);
  EXPECT_EQ(read.pointCount, 300);
  EXPECT_EQ(read.tickCount, 300);
}

// From tick 50, block 0 gives 50 samples, block 1 gives 100 and block 2 only the 70 still wanted.
// With one tick per point there is nothing to summarize, so these modes share the copy path.
TEST_F(DecimatingReaderTest, CopiesAcrossBlocksAddUpToThePointCountWithTheLastOneCut) {
  MakeBlocks({100, 100, 100, 100});
  for (SInt16 mode : {1, 2, 3, 4, -4}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    host.calls.clear();
    Read read = Run(50, 220, 220, mode);
    std::vector<long long> lengths;
    // The third argument of HostCopyBytes is a size in bytes; dividing by 4 turns it into samples.
    for (const RecordedCall& copy : host.CallsTo("HostCopyBytes")) lengths.push_back(copy.Int(2) / 4);
    EXPECT_EQ(lengths, (std::vector<long long>{50, 100, 70}));
    EXPECT_EQ(host.Count("HostIdleProgress"), 3u);
    for (int j = 0; j < 220; ++j) ASSERT_EQ(read.points[j], 50.0f + j) << j;
    EXPECT_EQ(read.points[220], -7.0f);
  }
}

TEST_F(DecimatingReaderTest, TheChosenFamilyIsLockedAndUnlockedInPairs) {
  MakeBlocks({10, 10});
  Read recorded = Run(5, 10, 10, 1, 1);
  EXPECT_EQ(host.Count("HostLockSourceBlock"), 2u);
  EXPECT_EQ(host.Count("HostLockComputedBlock"), 0u);
  host.calls.clear();
  // Half as many points as ticks moves this read from copying to picking: ticks 5, 7, 9, 11 and
  // 13, so the last value is -13 from the computed family.
  Read computed = Run(5, 10, 5, 1, 0);
  EXPECT_EQ(host.Count("HostLockComputedBlock"), 2u);
  EXPECT_EQ(host.Count("HostLockSourceBlock"), 0u);
  EXPECT_EQ(recorded.points[9], 14.0f);
  EXPECT_EQ(computed.points[4], -13.0f);
}

// A plain copy would fill only half of the output, since pairs need a minimum and a maximum for
// each point. A window of one tick gives the same value twice. On completion the point count stays
// 15, although 30 floats were written.
TEST_F(DecimatingReaderTest, PairsModeTakesTheWindowedPathEvenForOneTickPerPoint) {
  MakeBlocks({7, 7, 7});
  Read read = Run(3, 15, 15, 10);
  EXPECT_EQ(host.Count("HostCopyBytes"), 0u);
  for (int j = 0; j < 15; ++j) {
    EXPECT_EQ(read.points[2 * j], 3.0f + j) << j;
    EXPECT_EQ(read.points[2 * j + 1], 3.0f + j) << j;
  }
  EXPECT_EQ(read.points[30], -7.0f);
  EXPECT_EQ(read.pointCount, 15);
}

// The step is 1000 / 500 = 2, so point j reads tick 100 + 2j, up to 1098. That range touches four
// blocks and so crosses three boundaries.
TEST_F(DecimatingReaderTest, PickingTakesTheSampleAtEachPointsTick) {
  MakeBlocks({300, 300, 300, 300});
  Read read = Run(100, 1000, 500, 1);
  for (int j = 0; j < 500; ++j) ASSERT_EQ(read.points[j], 100.0f + 2 * j) << j;
  EXPECT_EQ(read.points[500], -7.0f);
  EXPECT_EQ(host.Count("HostIdleProgress"), 3u) << "one per block change";
  EXPECT_EQ(read.pointCount, 500);
  EXPECT_EQ(read.tickCount, 1000);
}

TEST_F(DecimatingReaderTest, WindowsSummarizeUpToTheNextPointButNotTheLastTick) {
  MakeBlocks({300, 300, 300, 300});
  Read mean = Run(100, 1000, 500, 2);
  Read minimum = Run(100, 1000, 500, 3);
  Read maximum = Run(100, 1000, 500, -4);
  Read pairs = Run(100, 1000, 500, 10);
  // Point j covers ticks 100 + 2j and 101 + 2j. For j = 0 the mean is 100.5, the minimum 100 and
  // the maximum 101, and pairs hold the minimum first.
  for (int j = 0; j < 499; ++j) {
    float first = 100.0f + 2 * j;
    ASSERT_EQ(mean.points[j], first + 0.5f) << j;
    ASSERT_EQ(minimum.points[j], first) << j;
    ASSERT_EQ(maximum.points[j], first + 1) << j;
    ASSERT_EQ(pairs.points[2 * j], first) << j;
    ASSERT_EQ(pairs.points[2 * j + 1], first + 1) << j;
  }
  // The last window stops at tick start + 998: one sample.
  EXPECT_EQ(mean.points[499], 1098.0f);
  EXPECT_EQ(maximum.points[499], 1098.0f);
  EXPECT_EQ(pairs.points[998], 1098.0f);
  EXPECT_EQ(pairs.points[999], 1098.0f);
}

TEST_F(DecimatingReaderTest, ANegativeModeActsAsItsAbsoluteValue) {
  MakeBlocks({50, 50});
  // 80 ticks into 30 points gives a step that is not whole, so both signs must also agree on how
  // ticks are rounded.
  for (SInt16 mode : {1, 2, 3, 4, 10}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Read positive = Run(10, 80, 30, mode);
    Read negative = Run(10, 80, 30, static_cast<SInt16>(-mode));
    EXPECT_EQ(positive.points, negative.points);
    // Without this, two reads that wrote nothing would compare as equal.
    EXPECT_NE(positive.points[0], -7.0f);
  }
}

TEST_F(DecimatingReaderTest, NoPointsOrAnUnknownModeWriteNothing) {
  MakeBlocks({50, 50});
  const struct {
    SInt32 ticks, points;
    SInt16 mode;
  } cases[] = {{0, 0, 1}, {10, 0, 1}, {10, 0, 2}, {10, 0, 10}, {40, 20, 5}, {40, 40, 0}, {40, 20, -32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " points " + std::to_string(c.points));
    Read read = Run(5, c.ticks, c.points, c.mode);
    EXPECT_EQ(read.points, std::vector<float>(read.points.size(), -7.0f));
    EXPECT_EQ(read.pointCount, c.points);
    EXPECT_EQ(read.tickCount, c.ticks);
  }
}

// The blocks end at tick 39. Ticks 40 to 48 each look for a following block, find none and repeat
// sample 39, so the read stays inside the last block's data.
TEST_F(DecimatingReaderTest, TicksPastTheLastBlockReadItsLastSampleWithAnIdleEach) {
  MakeBlocks({20, 20});
  Read read = Run(30, 20, 10, 1);  // ticks 30, 32, ... 48: the last five past the end
  for (int j = 0; j < 10; ++j) EXPECT_EQ(read.points[j], std::min(30.0f + 2 * j, 39.0f)) << j;
  EXPECT_EQ(host.Count("HostIdleProgress"), 5u);
  EXPECT_EQ(host.Count("HostGetLastBlock"), 5u);
}

TEST_F(DecimatingReaderTest, AStepLargerThanABlockMovesOnBlockByBlockAndReadsInsideTheLock) {
  MakeBlocks({3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
  // Tick 8 lies in block 2, so block 1 is entered and left unread. Reaching block 7 for tick 22
  // thus takes seven changes, one progress call for each.
  Read read = Run(1, 28, 4, 1);  // step 7: ticks 1, 8, 15, 22
  EXPECT_EQ(std::vector<float>(read.points.begin(), read.points.begin() + 4),
            (std::vector<float>{1.0f, 8.0f, 15.0f, 22.0f}));
  EXPECT_EQ(host.Count("HostIdleProgress"), 7u) << "blocks 0 to 7, one block at a time";
}

TEST_F(DecimatingReaderTest, AnEmptyBlockInTheWayIsSteppedOver) {
  MakeBlocks({5, 0, 5});
  // The window of ticks 4 and 5 spans the empty block: 4 ends block 0 and 5 starts block 2, which
  // gives 4.5. The last window holds tick 8 alone.
  Read windowed = Run(0, 10, 5, 2);
  EXPECT_EQ(std::vector<float>(windowed.points.begin(), windowed.points.begin() + 5),
            (std::vector<float>{0.5f, 2.5f, 4.5f, 6.5f, 8.0f}));
  Read copied = Run(0, 10, 10, 1);
  for (int j = 0; j < 10; ++j) EXPECT_EQ(copied.points[j], static_cast<float>(j)) << j;
}

TEST_F(DecimatingReaderTest, ALockWithoutDataReadsZerosOrLeavesTheCopyUnwritten) {
  MakeBlocks({10, 10, 10});
  // With no samples behind it, block 1 can still be locked but gives no data. Ticks 10 to 19 then
  // read as 0 when picked or windowed, while a copy skips them and keeps the caller's old
  // contents.
  host.blocks[1].recorded.clear();
  Read picked = Run(0, 30, 15, 1);
  Read windowed = Run(0, 30, 15, 4);
  Read copied = Run(0, 30, 30, 1);
  for (int j = 0; j < 15; ++j) {
    bool empty = j >= 5 && j < 10;
    EXPECT_EQ(picked.points[j], empty ? 0.0f : 2.0f * j) << j;
    // The last window holds one tick only.
    EXPECT_EQ(windowed.points[j], empty ? 0.0f : j == 14 ? 28.0f : 2.0f * j + 1) << j;
  }
  for (int j = 0; j < 30; ++j) EXPECT_EQ(copied.points[j], j >= 10 && j < 20 ? -7.0f : j) << j;
  // A lock that gave no data must still be matched by an unlock.
  EXPECT_EQ(host.Count("HostUnlockSourceBlock"), host.Count("HostLockSourceBlock"));
}

// A mean over a window with a NaN is NaN, while minimum and maximum skip it. If a window holds
// nothing else, the pair is +infinity and -infinity, so its minimum is larger than its maximum.
TEST_F(DecimatingReaderTest, ExtremesIgnoreNaNWhileTheMeanTakesIt) {
  MakeBlocks({12});
  float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float>& samples = host.blocks[0].recorded[3];
  samples[2] = nan;  // window 1: NaN then 3
  samples[4] = nan;  // window 2: both NaN
  samples[5] = nan;
  Read mean = Run(0, 12, 6, 2);
  Read pairs = Run(0, 12, 6, 10);
  EXPECT_EQ(mean.points[0], 0.5f);
  EXPECT_TRUE(std::isnan(mean.points[1]));
  EXPECT_EQ(pairs.points[2], 3.0f);
  EXPECT_EQ(pairs.points[3], 3.0f);
  EXPECT_EQ(pairs.points[4], std::numeric_limits<float>::infinity());
  EXPECT_EQ(pairs.points[5], -std::numeric_limits<float>::infinity());
}

struct StopRequest {
  int calls = 0;
  int stopAt = 1;  // the call that answers non-zero
  std::vector<SInt32> counts;
  std::vector<SInt32> userData;
};

UInt8 StopWhenAsked(SInt32 count, SInt32 userData) {
  // The callback receives only 32 bits of user data, which carry the address of the request.
  // Widening through UInt32 keeps a high address from being sign-extended.
  StopRequest* request = reinterpret_cast<StopRequest*>(static_cast<std::uintptr_t>(static_cast<UInt32>(userData)));
  request->counts.push_back(count);
  request->userData.push_back(userData);
  // The counter is raised before the comparison, so stopAt counts from 1: a value of 2 lets the
  // first question pass and stops at the second.
  return ++request->calls == request->stopAt ? 1 : 0;
}

// This is the inverse of the cast in StopWhenAsked; the round trip needs an address that fits in
// 32 bits.
SInt32 UserData(StopRequest* request) { return static_cast<SInt32>(reinterpret_cast<std::uintptr_t>(request)); }

// Ticks 3 to 9 fill seven points before block 0 ends. The callback is told 7 points, but the
// returned count is 14, the number of floats written; a caller must not read it as pairs.
TEST_F(DecimatingReaderTest, StoppingAtTheFirstBlockChangeOfAPairsReadReportsTwicePointsDone) {
  MakeBlocks({10, 10, 10});
  StopRequest request;
  Read read = Run(3, 20, 20, 10, 1, &StopWhenAsked, UserData(&request));
  EXPECT_EQ(request.counts, std::vector<SInt32>{7});
  EXPECT_EQ(request.userData, std::vector<SInt32>{UserData(&request)});
  EXPECT_EQ(read.pointCount, 14);
  EXPECT_EQ(read.tickCount, 7);
  for (int j = 0; j < 7; ++j) EXPECT_EQ(read.points[2 * j], 3.0f + j);
  EXPECT_EQ(read.points[14], -7.0f);
}

TEST_F(DecimatingReaderTest, EarlyStopsReportHowFarEachPathGot) {
  MakeBlocks({10, 10, 10, 10});
  const struct {
    SInt16 mode;
    SInt32 ticks, points;
    int stopAt;
    SInt32 pointsDone, ticksDone;
    std::vector<SInt32> counts;  // what the callback was told
  } cases[] = {
      {1, 36, 12, 2, 7, 21, {4, 7}},     // pick, step 3: stopped reading point 7 at tick 21
      {2, 36, 12, 1, 3, 10, {3}},        // window of point 3 (ticks 9, 10, 11) at tick 10
      {3, 30, 30, 2, 20, 20, {10, 20}},  // copy: the copied count
      {1, 35, 35, 4, 35, 35, {10, 20, 30, 35}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " stop at " + std::to_string(c.stopAt));
    StopRequest request;
    request.stopAt = c.stopAt;
    Read read = Run(0, c.ticks, c.points, c.mode, 1, &StopWhenAsked, UserData(&request));
    EXPECT_EQ(read.pointCount, c.pointsDone);
    EXPECT_EQ(read.tickCount, c.ticksDone);
    EXPECT_EQ(request.counts, c.counts);
  }
}

// A stop function that only notes, in the host's record, when it was asked.
UInt8 NoteTheQuestion(SInt32 count, SInt32 userData) {
  FakeHost* host = reinterpret_cast<FakeHost*>(static_cast<std::uintptr_t>(static_cast<UInt32>(userData)));
  // Writing into the host's own record places the question among the host calls, so their relative
  // order can be compared.
  host->Record("stopCallback", RecordArgs(count));
  return 0;
}

// Picking and windowed reads report progress and ask the stop function while the old block is
// still locked, and unlock it before locking the next. Copying has already unlocked by then. Both
// orders keep to one lock at a time.
TEST_F(DecimatingReaderTest, EachBlockChangeIdlesAsksTheStopFunctionThenMovesOnByOneBlock) {
  MakeBlocks({4, 4});
  const std::vector<std::string> opening = {"HostTickToBlock", "HostTickToBlock"};
  const std::vector<std::string> change = {"HostIdleProgress",      "stopCallback",        "HostGetLastBlock",
                                           "HostUnlockSourceBlock", "HostLockSourceBlock", "HostBlockPosToTick",
                                           "HostGetBlockLength"};
  const struct {
    const char* path;
    SInt32 points;
    SInt16 mode;
    std::vector<std::string> calls;
  } cases[] = {
      {"pick", 4, 1, {}},
      {"windowed", 4, 2, {}},
      {"copy",
       8,
       1,
       {"HostLockSourceBlock", "HostGetBlockLength", "HostBlockPosToTick", "HostCopyBytes", "HostUnlockSourceBlock",
        "HostIdleProgress", "stopCallback", "HostLockSourceBlock", "HostGetBlockLength", "HostCopyBytes",
        "HostUnlockSourceBlock", "HostIdleProgress", "stopCallback"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> expected = opening;
    // An empty list marks a path that shares the common sequence: open block 0, change once, then
    // release block 1.
    if (c.calls.empty()) {
      // Ticks 0, 2 in block 0, then 4 and 6 in block 1.
      expected.insert(expected.end(), {"HostLockSourceBlock", "HostBlockPosToTick", "HostGetBlockLength"});
      expected.insert(expected.end(), change.begin(), change.end());
      expected.push_back("HostUnlockSourceBlock");
    } else {
      expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    }
    host.calls.clear();
    Run(0, 8, c.points, c.mode, 1, &NoteTheQuestion, static_cast<SInt32>(reinterpret_cast<std::uintptr_t>(&host)));
    ASSERT_EQ(host.Names(), expected);

    // The order 0, 0, 1, 1 means that block 0 was locked and unlocked before block 1 was touched;
    // counts alone could not tell this from overlapping locks.
    std::vector<long long> blocks;  // of every lock and unlock, in order
    for (const RecordedCall& call : host.calls) {
      if (call.name == "HostLockSourceBlock" || call.name == "HostUnlockSourceBlock") {
        EXPECT_EQ(call.Int(1), 3) << "the reader's channel";
        blocks.push_back(call.Int(2));
      }
      if (call.name == "HostIdleProgress") {
        EXPECT_EQ(call.Int(0), 15);
      }
    }
    EXPECT_EQ(blocks, (std::vector<long long>{0, 0, 1, 1}));
  }
}

// Step 3 crosses into new blocks at ticks 12 and 21, after 4 and 7 points. Unlike the copy path,
// picking does not ask again once the last point is done.
TEST_F(DecimatingReaderTest, ACompletedReadLeavesTheCountsAndAsksTheCallbackAtEachChange) {
  MakeBlocks({10, 10, 10});
  StopRequest request;
  request.stopAt = 100;
  Read read = Run(0, 30, 10, 1, 1, &StopWhenAsked, UserData(&request));
  EXPECT_EQ(request.counts, (std::vector<SInt32>{4, 7}));
  EXPECT_EQ(read.pointCount, 10);
  EXPECT_EQ(read.tickCount, 30);
}

}  // namespace

namespace {

// A host entry that throws in the middle of a read (here the idle call at a
// block change) leaves no block locked, on every path, in either family.
TEST_F(DecimatingReaderTest, AnExceptionFromTheHostMidwayLeavesNoBlockLocked) {
  // Ticks 20 to 269 cross two boundaries, so the second progress call, the one that throws, is
  // reached on each path.
  MakeBlocks({100, 100, 100});
  const struct {
    SInt32 ticks, points;
    // One tick per point selects the copy, 50 points in mode 1 the pick with step 5, and modes 2
    // and 10 the windowed path.
    SInt16 mode;
  } paths[] = {{250, 250, 1}, {250, 50, 1}, {250, 50, 2}, {250, 50, 10}};
  for (const auto& p : paths) {
    for (UInt8 fromRecorded : {0, 1}) {
      SCOPED_TRACE("mode " + std::to_string(p.mode) + ", " + std::to_string(p.points) + " points, " +
                   (fromRecorded ? "recorded" : "computed"));
      int idles = 0;
      // The entry is replaced on each pass so that it counts with the current idles variable.
      // Throwing at the second call means that one block change has already succeeded.
      host.HostIdleProgress = [&](SInt16) {
        if (++idles == 2) throw std::runtime_error("host failure");
      };
      EXPECT_THROW(Run(20, p.ticks, p.points, p.mode, fromRecorded), std::runtime_error);
      // Picking and windowed reads hold a lock during the progress call, so it has to be released
      // as the exception passes through the reader.
      EXPECT_EQ(host.OpenSampleLocks(), 0);
    }
  }
}

}  // namespace
