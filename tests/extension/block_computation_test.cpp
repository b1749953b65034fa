// Output samples for a stretch of a recorded block (selector 8) and of the
// host's ring buffers (selector 15).
#include <cmath>
#include <set>

#include "compute/transform.h"
#include "extension_fixture.h"

namespace {

// The host gets three blocks of 16 samples with data for channels 2 and 4, and a test runs
// requests built by MakeCall against them. At the same index the three families differ by 10,
// which shows where an input came from; the ranges themselves overlap, as recorded sample 13 and
// computed sample 3 are both 33.
class BlockComputationTest : public ExtensionTest {
 protected:
  // Channel 2 computes from a source whose samples tell the families apart:
  // the host's sourceData 10 + i, recorded data of the store 20 + i, computed
  // data 30 + i. %T mode with the identity calibration: output = T(%T).
  void SetUp() override {
    ExtensionTest::SetUp();
    for (int b = 0; b < 3; ++b) {
      FakeHost::Block block;
      block.startTick = b * 16;
      block.length = 16;
      for (int ch : {2, 4}) {
        for (int i = 0; i < 16; ++i) {
          block.recorded[ch].push_back(20.0f + i);
          block.computed[ch].push_back(30.0f + i);
        }
      }
      host.blocks.push_back(block);
    }
    instance = ChannelWithSettings(2, kOutputTransmittance, 1.0, 0.0);
    host.calls.clear();
  }

  // 50 %T comes out as 0, and 0 and 100 %T as about -0.698 and +0.698. The arithmetic is done in
  // double and rounded to float once at the end, which the exact comparisons below depend on.
  static float Expected(float percentT) {
    return static_cast<float>(percentT * 0.013950892857142858 - 0.6975446428571428);
  }

  // Samples first .. end - 1 are requested. The output starts filled with -7, so a sample that
  // still holds -7 counts as not written.
  BlockCall MakeCall(InstanceRef which, SInt16 block, SInt16 first, SInt16 end) {
    BlockCall call(16);
    for (int i = 0; i < 16; ++i) call.source[i] = 10.0f + i;
    call.params.instance = reinterpret_cast<Handle>(which);
    call.params.channel = 2;
    call.params.block = block;
    call.params.first = first;
    call.params.end = end;
    call.params.flag = 0xFF;
    return call;
  }

  InstanceRef instance = nullptr;
};

TEST_F(BlockComputationTest, WithoutSettingsExactlyTheStretchBecomesZeros) {
  InstanceRef bare = NewInstance(2);
  host.calls.clear();
  // {5, 5} and {6, 2} hold no samples and must write nothing; {15, 16} is the last sample alone.
  const struct { SInt16 first, end; } stretches[] = {{2, 6}, {0, 16}, {5, 5}, {6, 2}, {15, 16}};
  for (InstanceRef which : {static_cast<InstanceRef>(nullptr), bare}) {
    for (const auto& s : stretches) {
      SCOPED_TRACE(std::to_string(s.first) + ".." + std::to_string(s.end));
      BlockCall call = MakeCall(which, 1, s.first, s.end);
      EXPECT_EQ(Call(kSelComputeBlock, &call.params), 0);
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(call.samples[i], i >= s.first && i < s.end ? 0.0f : -7.0f) << "sample " << i;
    }
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(BlockComputationTest, TheSourceFamilyAndChannelChooseTheInputAndItsLock) {
  const struct {
    SInt16 sourceChannel;
    UInt8 computed;
    float base;
    const char* lock;  // nullptr: the host's own sourceData, nothing locked
    const char* unlock;
  } cases[] = {
      {2, 0, 10.0f, nullptr, nullptr},
      {4, 0, 20.0f, "HostLockSourceBlock", "HostUnlockSourceBlock"},
      {2, 1, 30.0f, "HostLockComputedBlock", "HostUnlockComputedBlock"},
      {4, 1, 30.0f, "HostLockComputedBlock", "HostUnlockComputedBlock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.sourceChannel) + " computed " + std::to_string(c.computed));
    SettingsOf(instance).sourceChannel = c.sourceChannel;
    SettingsOf(instance).sourceIsComputed = c.computed;
    host.calls.clear();
    BlockCall call = MakeCall(instance, 2, 3, 9);
    Call(kSelComputeBlock, &call.params);

    // The coefficient refresh comes first and takes four calls, with the settings handle locked
    // meanwhile; the data lock follows. That puts the lock at index 4 and the unlock at index 5
    // for the argument check below.
    std::vector<std::string> expected = {"HostGetHandleState", "HostLockHandle",
                                         c.computed ? "HostGetComputedUnits" : "HostGetSourceUnits",
                                         "HostSetHandleState"};
    if (c.lock) {
      expected.push_back(c.lock);
      expected.push_back(c.unlock);
    }
    ASSERT_EQ(host.Names(), expected);
    if (c.lock) {
      for (std::size_t k : {std::size_t{4}, std::size_t{5}}) {
        EXPECT_EQ(host.calls[k].Int(1), c.sourceChannel);
        EXPECT_EQ(host.calls[k].Int(2), 2);
      }
    }
    for (int i = 0; i < 16; ++i) {
      float want = i >= 3 && i < 9 ? Expected(c.base + i) : -7.0f;
      EXPECT_EQ(call.samples[i], want) << "sample " << i;
    }
  }
}

TEST_F(BlockComputationTest, AbsorbanceStretchesGiveTheSampleBySampleFloatsAndTouchNothingElse) {
  // 4 * x - 45 turns source samples 0 and 1, which are 10 and 11, into -5 and -1 %T, where the
  // logarithm is not defined; sample 2 gives 3 %T.
  InstanceRef absorbance = ChannelWithSettings(2, kOutputAbsorbance, 4.0, -45.0);  // some %T <= 0
  const struct { SInt16 first, end; } stretches[] = {{3, 14}, {0, 16}, {5, 6}, {1, 4}, {8, 16}};
  for (const auto& s : stretches) {
    SCOPED_TRACE(std::to_string(s.first) + ".." + std::to_string(s.end));
    BlockCall call = MakeCall(absorbance, 1, s.first, s.end);
    Call(kSelComputeBlock, &call.params);
    // Read after the call, because the call refreshes the coefficients that TransformSample takes
    // from this record.
    auto* settings = reinterpret_cast<LocalDataType**>(SettingsHandleOf(absorbance));
    for (int i = 0; i < 16; ++i) {
      const float want = i >= s.first && i < s.end ? TransformSample(settings, call.source[i]) : -7.0f;
      // Bits are compared because == calls 0 and -0 equal and a NaN different from itself.
      EXPECT_EQ(Bits(call.samples[i]), Bits(want)) << "sample " << i;
    }
  }
}

TEST_F(BlockComputationTest, AnEmptyStretchStillRefreshesAndLocksAndUnlocks) {
  SettingsOf(instance).sourceChannel = 4;
  // A stale value: the refresh has to bring it back to the identity calibration's 1.0 although no
  // sample is computed. Source channel 4 is what makes a lock necessary.
  SettingsOf(instance).inputScale = 99.0;
  BlockCall call = MakeCall(instance, 1, 8, 8);
  Call(kSelComputeBlock, &call.params);
  EXPECT_EQ(host.Count("HostLockSourceBlock"), 1u);
  EXPECT_EQ(host.Count("HostUnlockSourceBlock"), 1u);
  EXPECT_EQ(SettingsOf(instance).inputScale, 1.0) << "coefficients refreshed";
  EXPECT_EQ(call.samples, std::vector<float>(16, -7.0f));
}

TEST_F(BlockComputationTest, ALockWithoutDataComputesZerosAndIsStillReleased) {
  for (UInt8 computed : {UInt8{0}, UInt8{1}}) {
    SCOPED_TRACE("computed " + std::to_string(computed));
    SettingsOf(instance).sourceChannel = 6;  // the store has nothing of channel 6
    SettingsOf(instance).sourceIsComputed = computed;
    BlockCall call = MakeCall(instance, 0, 1, 4);
    Call(kSelComputeBlock, &call.params);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(call.samples[i], i >= 1 && i < 4 ? 0.0f : -7.0f) << i;
  }
  // One unlock for each of the two runs; the call log is not cleared between them.
  EXPECT_EQ(host.Count("HostUnlockSourceBlock") + host.Count("HostUnlockComputedBlock"), 2u);
}

// ---- rings -----------------------------------------------------------------

class RingTest : public BlockComputationTest {
 protected:
  static constexpr int kGuard = 4;  // samples past the ring that must stay as they are

  // The row index is the channel less 1, so channel 4 holds 300 + i recorded and 1300 + i
  // computed. The computed rows carry -7 past position 7, where a stray write would show.
  void SetUp() override {
    BlockComputationTest::SetUp();
    for (int ch = 0; ch < kRingRows; ++ch) {
      raw[ch].assign(8 + kGuard, 0.0f);
      computed[ch].assign(8 + kGuard, -7.0f);
      for (int i = 0; i < 8 + kGuard; ++i) {
        raw[ch][i] = 100.0f * ch + i;
        computed[ch][i] = i < 8 ? 1000.0f + 100.0f * ch + i : -7.0f;
      }
    }
    output.assign(8 + kGuard, -7.0f);
  }

  // Runs selector 15 for channel 2 (whose computed row is `output`) and
  // answers the positions that changed.
  std::set<int> Walk(InstanceRef which, SInt16 start, SInt16 end, SInt16 length = 8, SInt16 channel = 2) {
    ComputeRingParams params{};
    params.instance = reinterpret_cast<Handle>(which);
    params.start = start;
    params.end = end;
    params.length = length;
    params.channel = channel;
    for (int ch = 0; ch < kRingRows; ++ch) {
      params.rawRows[ch] = raw[ch].data();
      // Row 1, which channel 2 writes to, is replaced by output; writes to other rows land in
      // computed and do not show in the answer.
      params.computedRows[ch] = ch == 1 ? output.data() : computed[ch].data();
    }
    EXPECT_EQ(Call(kSelComputeRing, &params), 0);
    // A position counts as changed when it no longer holds -7, so output must be refilled before a
    // second walk. The scan covers the guard samples too, which makes a write past the ring appear
    // in the answer.
    std::set<int> changed;
    for (int i = 0; i < 8 + kGuard; ++i)
      if (output[i] != -7.0f) changed.insert(i);
    return changed;
  }

  std::vector<float> raw[kRingRows];
  std::vector<float> computed[kRingRows];
  std::vector<float> output;
};

TEST_F(RingTest, TheWalkStartsAfterStartWrapsAtTheLengthAndEndsWithEnd) {
  // 5 -> 2 begins at 6 and wraps after 7. Equal start and end mean a full turn, not an empty one.
  // The sets keep no order, so the positions are checked and not their sequence.
  const struct {
    SInt16 start, end;
    std::set<int> positions;
  } cases[] = {
      {5, 2, {6, 7, 0, 1, 2}},       {3, 3, {0, 1, 2, 3, 4, 5, 6, 7}}, {2, 3, {3}}, {7, 0, {0}},
      {0, 7, {1, 2, 3, 4, 5, 6, 7}}, {6, 5, {7, 0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.end));
    output.assign(8 + kGuard, -7.0f);
    EXPECT_EQ(Walk(instance, c.start, c.end), c.positions);
  }
}

TEST_F(RingTest, WithoutSettingsTheChannelsOwnRecordedRowPassesThrough) {
  InstanceRef bare = NewInstance(2);
  for (InstanceRef which : {static_cast<InstanceRef>(nullptr), bare}) {
    output.assign(8 + kGuard, -7.0f);
    EXPECT_EQ(Walk(which, 5, 1), (std::set<int>{6, 7, 0, 1}));
    // The samples are copied without calibration or mode: positions 6 and 0 give 106 and 100.
    for (int i : {6, 7, 0, 1}) EXPECT_EQ(output[i], raw[1][i]) << i;
  }
}

TEST_F(RingTest, WithSettingsTheSourceRowOfItsFamilyIsTransformedWithTheLastCoefficients) {
  HandleNotificationParams refresh{};
  refresh.instance = reinterpret_cast<Handle>(instance);
  refresh.code = kNotifyRefreshCoefficients;
  Call(kSelHandleNotification, &refresh);
  SendCalibration(instance, 2.0, 5.0);  // not in effect until the next refresh
  // The mode takes effect at once, unlike the calibration. With source 4 recorded, position 2
  // holds 302 %T and gives (2 - log10(302)) * 0.01395 - 0.69754, about -0.7042; the new
  // calibration would have made it 2 * 302 + 5 = 609 %T.
  SendMode(instance, kOutputAbsorbance);

  const struct {
    SInt16 sourceChannel;
    UInt8 computed;
  } cases[] = {{4, 0}, {4, 1}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.sourceChannel) + " computed " + std::to_string(c.computed));
    SettingsOf(instance).sourceChannel = c.sourceChannel;
    SettingsOf(instance).sourceIsComputed = c.computed;
    output.assign(8 + kGuard, -7.0f);
    host.calls.clear();
    EXPECT_EQ(Walk(instance, 1, 4), (std::set<int>{2, 3, 4}));
    EXPECT_TRUE(host.calls.empty()) << "the ring refreshes nothing";
    const std::vector<float>& row = c.computed ? computed[c.sourceChannel - 1] : raw[c.sourceChannel - 1];
    for (int i : {2, 3, 4}) {
      // The refresh left identity %T coefficients; the mode is read anew.
      double percentT = row[i];
      float want = static_cast<float>((2.0 - std::log10(percentT)) * 0.013950892857142858 - 0.6975446428571428);
      EXPECT_EQ(output[i], want) << i;
    }
  }
}

TEST_F(RingTest, AnEndOrStartOutsideTheRingStaysInsideItForAtMostOneTurn) {
  // An end outside 0 .. 7 is not met, so the walk stops after one full turn. A start outside
  // begins at position 0 and is not wrapped: (20 + 1) modulo 8 would have led to position 5.
  const struct {
    SInt16 start, end;
    std::set<int> positions;
  } cases[] = {
      {3, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
      {3, -1, {0, 1, 2, 3, 4, 5, 6, 7}},
      {3, 100, {0, 1, 2, 3, 4, 5, 6, 7}},
      {20, 2, {0, 1, 2}},
      {-5, 1, {0, 1}},
  };
  InstanceRef bare = NewInstance(2);
  for (InstanceRef which : {instance, bare}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.end));
      output.assign(8 + kGuard, -7.0f);
      EXPECT_EQ(Walk(which, c.start, c.end), c.positions);
    }
  }
}

TEST_F(RingTest, ChannelsWithoutARowAndEmptyRingsWriteNothing) {
  output.assign(8 + kGuard, -7.0f);
  EXPECT_TRUE(Walk(instance, 0, 3, 0).empty()) << "length 0";
  EXPECT_TRUE(Walk(instance, 0, 3, -4).empty()) << "negative length";
  // Walk reports on output alone, so a write to some other channel's row is found by comparing
  // with this copy.
  std::vector<std::vector<float>> before(std::begin(computed), std::end(computed));
  for (SInt16 channel : {0, -1, 33, 1000}) {
    Walk(nullptr, 0, 3, 8, channel);
    Walk(instance, 0, 3, 8, channel);
  }
  // The walk's own channel has a row here but its source has none, and then nothing is written,
  // not even zeros.
  SettingsOf(instance).sourceChannel = 33;
  EXPECT_TRUE(Walk(instance, 0, 3).empty()) << "a source channel without a row";
  EXPECT_EQ(std::vector<std::vector<float>>(std::begin(computed), std::end(computed)), before);
  EXPECT_EQ(output, std::vector<float>(8 + kGuard, -7.0f));
}

}  // namespace
