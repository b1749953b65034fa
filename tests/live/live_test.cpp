// The live host's pieces in the test process: the lock-free ring between
// a source's thread and the main thread, the store growing block by block,
// and the ring rows that selector 15 computes, against selector 8's blocks
// over a whole replay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core/host.h"
#include "live/live_source.h"
#include "live/recorder.h"
#include "live/spsc_ring.h"
#include "recordings/memory_recording.h"
#include "test_files.h"

namespace vxhost {
namespace {

// Follows samples from a source to computed values, each test building its own ring or Host and
// sharing only this path to the example recording. The Host tests keep one order: load the bundle,
// give the host a recording or hand it to a Recorder, set the channel up, then let more samples
// arrive and read the results. The last test lets a Recorder run the whole path and collects its
// two outputs through listeners.
const std::string kExample = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";

TEST(SpscRing, TakesWhatFitsWholeAndGivesItBackInOrderAcrossTheWrap) {
  SpscRing<int32_t> ring(6);  // 8
  ASSERT_EQ(ring.capacity(), 8u);
  const int32_t five[] = {1, 2, 3, 4, 5};
  int32_t out[8] = {};
  ASSERT_TRUE(ring.push(five, 5));
  // Eight places less the five taken leave three, so four are refused as a whole; the next pop
  // still gives 1, 2, 3.
  EXPECT_FALSE(ring.push(five, 4)) << "4 more do not fit 3 free places";
  EXPECT_EQ(ring.pop(out, 3), 3u);
  EXPECT_EQ(out[2], 3);
  // 4 and 5 are still inside, so these five make 2 + 5 = 7 and run past the last of the eight
  // places.
  ASSERT_TRUE(ring.push(five, 5));  // wraps
  EXPECT_EQ(ring.available(), 7u);
  EXPECT_EQ(ring.pop(out, 8), 7u);
  const int32_t expected[] = {4, 5, 1, 2, 3, 4, 5};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]);
  EXPECT_EQ(ring.pop(out, 1), 0u);
}

TEST(SpscRing, OneThreadPushingAndAnotherPoppingLoseNothing) {
  SpscRing<int32_t> ring(64);
  constexpr int32_t kCount = 200000;
  std::thread producer([&] {
    // The counter moves on only after a successful push, so a full ring makes the producer try the
    // same value again.
    for (int32_t i = 0; i < kCount;) {
      if (ring.push(&i, 1)) ++i;
    }
  });
  int32_t expected = 0;
  bool inOrder = true;
  while (expected < kCount) {
    int32_t got[16];
    const size_t n = ring.pop(got, 16);
    // &= does not short-circuit: expected advances for each value taken, even after a mismatch.
    // The verdict waits for the join, since leaving the test with a joinable thread would end the
    // process.
    for (size_t k = 0; k < n; ++k) inOrder &= got[k] == expected++;
  }
  producer.join();
  EXPECT_TRUE(inOrder);
}

TEST(LiveStore, GrowsBlockByBlockAndBlockMinusOneIsTheNewest) {
  Host host;
  host.loadBundle(VX_DEFAULT_BUNDLE);
  auto recording = std::make_unique<MemoryRecording>();
  // The host takes the unique_ptr over; this plain pointer owns nothing and lets the test add a
  // block afterwards.
  MemoryRecording* live = recording.get();
  live->addSignal("Photometer", "V", 100, -1, 5);
  live->addBlock(1, 0, {std::vector<float>(100, 1.0f)});
  host.attachRecording(std::move(recording));
  ASSERT_EQ(host.setUpChannel(1, ChannelSetup{"0.05", "4.8", kOutputAbsorbance, 3}), kConversionAccepted);
  // The second block has its own range, -1 to 10 instead of -1 to 5, so its unit scale must follow
  // the 10. It is added before the host is told of the growth.
  live->addBlock(1, 1, {std::vector<float>(50, 2.0f)}, {-1}, {10});
  host.recordingGrew();
  ASSERT_EQ(host.lastBlock(), 2);
  EXPECT_EQ(host.blockLayout(2).startTick, 100);
  EXPECT_EQ(host.blockLayout(2).length, 50);
  EXPECT_DOUBLE_EQ(host.storedUnitScale(1, 2), 10.0 / kFullScale);
  // Notification 100 refreshed the coefficients with the new block's units.
  const LocalDataType* s = host.channelSettings(1);
  ASSERT_NE(s, nullptr);
  EXPECT_DOUBLE_EQ(s->inputScale, s->conversion.UScale * 10.0 / kFullScale);
  EXPECT_EQ(host.computedSamples(1, 2).size(), 50u);
}

TEST(RingRows, ComputeThePositionsThatArrivedSinceTheLastComputationAcrossTheWrap) {
  Host host;
  host.loadBundle(VX_DEFAULT_BUNDLE);
  auto recording = std::make_unique<MemoryRecording>();
  recording->addSignal("Photometer", "V", 100, -1, 5);
  recording->addBlock(1, 0, {std::vector<float>(10, 1.0f)});
  host.attachRecording(std::move(recording));
  ASSERT_EQ(host.setUpChannel(1, ChannelSetup{"0", "5", kOutputTransmittance, 3}), kConversionAccepted);
  RingRows rows(8, 1);
  std::vector<float> computed;
  auto took = [&](const float*, const float* c, size_t n) { computed.insert(computed.end(), c, c + n); };
  // Counting places from 0, the 5 values take 0 to 4, the 7 take 5 to 7 and then 0 to 3, and the
  // last 3 take 4 to 6.
  for (const size_t step : {5u, 7u, 3u}) {
    std::vector<float> stored(step);
    // The values run on from 0.00 to 0.14 over the three steps, because computed holds what the
    // earlier steps delivered.
    for (size_t i = 0; i < step; ++i) stored[i] = static_cast<float>(computed.size() + i) / 100.0f;
    ASSERT_LE(step, rows.room());
    rows.append(1, stored.data(), step);
    rows.compute(host, 1, took);
  }
  ASSERT_EQ(computed.size(), 15u);
  // %T = 100 x reading / 5 with reading = stored x unitScale: in order, none
  // computed twice or missed where the rows wrapped.
  const double unitScale = host.storedUnitScale(1, 1);
  for (size_t i = 1; i < computed.size(); ++i) EXPECT_GT(computed[i], computed[i - 1]) << i;
  // Level 0 stands for 50 %T and full scale for 50 + 70 = 120 %T.
  const double percent = 50 + 70 * static_cast<double>(computed[14]) / kFullScale;
  EXPECT_NEAR(percent, 100 * (0.14 * unitScale) / 5, 1e-3);
}

// A NaN is unequal to itself under ==; comparing the bytes lets two samples without a value match.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RingAgainstBlocks, EveryRingValueIsSelector8sForTheSameSampleOverAWholeReplay) {
  rectest::ScratchDir dir;
  SourceOptions options;
  options.speed = 2000;
  Host host;
  host.loadBundle(VX_DEFAULT_BUNDLE);
  RecorderOptions ro;
  ro.output = dir / "replay.edf";
  Recorder recorder(OpenLiveSource(kExample, options), host, ro);
  ASSERT_EQ(host.setUpChannel(Recorder::kChannel, ChannelSetup{"0.05", "4.8", kOutputAbsorbance, 3}),
            kConversionAccepted);
  recorder.openFile();
  std::vector<float> ring, blocks;
  recorder.setRingListener(
      [&](const Recorder::RingStretch& s) { ring.insert(ring.end(), s.computed, s.computed + s.n); });
  recorder.setBlockListener([&](int16_t, const std::vector<float>& computed) {
    blocks.insert(blocks.end(), computed.begin(), computed.end());
  });
  const RecordingEnd end = recorder.run(nullptr);
  EXPECT_EQ(end.why, RecordingEnd::Why::kSourceEnded) << end.text;
  ASSERT_EQ(blocks.size(), 5000u) << "the example's 5000 samples, in 50 blocks";
  // The loop below indexes blocks by the ring's length, so the sizes must agree first.
  ASSERT_EQ(ring.size(), blocks.size());
  size_t differ = 0, noValue = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    differ += !SameBits(ring[i], blocks[i]);
    noValue += std::isnan(blocks[i]);
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(noValue, 0u) << "the dark block has samples without a value, in the ring as in the blocks";
  EXPECT_EQ(recorder.status().records, 50);
}

}  // namespace
}  // namespace vxhost
