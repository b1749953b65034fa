// The store: blocks from 1 on one tick base, groups, normalized samples read
// on demand and dropped again, counted locks, and recordings it refuses.
#include <gtest/gtest.h>

#include "bundles/probe_scripts.h"
#include "host_fixtures.h"

using namespace vxhost;
using vxhost_test::ProbeBundle;
using vxhost_test::Quiet;

namespace {

// Checks how a Host numbers, normalizes, loads, locks and computes the blocks of a recording. A
// test hands a recording to attachRecording, then asks for it through ENTRY calls on a store
// reference or through the Host's own methods. Blocks makes the plain fixture: one 50 Hz signal
// where offset i of the block at index b holds b + i / 1000, so a sample tells where it came from.
// SparseRecording stands in where the size matters, and the Probe bundle where the number of
// computations does. A recording must be attached before its blocks are asked for, and a channel
// set up before its computed samples are.
std::unique_ptr<MemoryRecording> Blocks(const std::vector<int>& lengths, const std::vector<int>& groups) {
  auto r = std::make_unique<MemoryRecording>("blocks fixture");
  r->addSignal("A", "V", 50, -10, 10);
  double start = 0;
  for (size_t b = 0; b < lengths.size(); ++b) {
    // groups must be at least as long as lengths, since both are indexed by b.
    std::vector<float> row(lengths[b]);
    for (int i = 0; i < lengths[b]; ++i) row[i] = static_cast<float>(b) + i / 1000.0f;
    r->addBlock(groups[b], start, {row});
    // Time runs on by the block's length, plus 60 s where the next block belongs to another group.
    // Lengths 3, 5, 2, 4 in groups 1, 1, 2, 2 start at 0, 0.06, 60.16 and 60.20 s. The size test
    // comes first so that the last block doesn't read past the end of groups.
    start += lengths[b] / 50.0 + (b + 1 < groups.size() && groups[b + 1] != groups[b] ? 60 : 0);
  }
  return r;
}

}  // namespace

TEST(Store, BlocksCountFromOneOnOneTickBaseWithTheirGroups) {
  Host host(Quiet());
  host.attachRecording(Blocks({3, 5, 2, 4}, {1, 1, 2, 2}));
  VXStoreRef store = ENTRY(host, HostGetDataStore, SInt16(1));
  ASSERT_EQ(ENTRY(host, HostGetLastBlock, store), 4);
  // The starts are running sums of the lengths: 0, 3, 3 + 5 = 8, 8 + 2 = 10. The 60 s pause
  // between the groups takes no ticks; it shows in startSeconds alone.
  const int lengths[] = {3, 5, 2, 4}, starts[] = {0, 3, 8, 10}, groups[] = {1, 1, 2, 2};
  for (SInt16 b = 1; b <= 4; ++b) {
    BlockPos pos{b, 0};
    EXPECT_EQ(ENTRY(host, HostGetBlockLength, store, b), lengths[b - 1]);
    EXPECT_EQ(ENTRY(host, HostBlockPosToTick, store, &pos), starts[b - 1]);
    EXPECT_EQ(ENTRY(host, HostGetBlockGroup, store, b), groups[b - 1]);
    EXPECT_EQ(ENTRY(host, HostTickToBlock, store, SInt32(starts[b - 1])), b);
    // A block's last tick is its start plus its length minus 1. Block 2 covers ticks 3 to 7, and
    // tick 8 is already block 3.
    EXPECT_EQ(ENTRY(host, HostTickToBlock, store, SInt32(starts[b - 1] + lengths[b - 1] - 1)), b);
  }
  EXPECT_DOUBLE_EQ(host.blockLayout(3).startSeconds, 3 / 50.0 + 5 / 50.0 + 60);
  EXPECT_EQ(host.blockLayout(3).sampleRate, 50);
  // An end tick, not included, still names the last block; nothing names 0.
  EXPECT_EQ(ENTRY(host, HostTickToBlock, store, SInt32(14)), 4);
  // A tick before the recording is held to the first block.
  EXPECT_EQ(ENTRY(host, HostTickToBlock, store, SInt32(-5)), 1);
  // Blocks count from 1 and the fixture has one channel, so block 0 and channel 2 have no data.
  // Asking for them gives false or a null handle and, as the last line of the test shows, isn't
  // reported as misbehaviour.
  EXPECT_FALSE(ENTRY(host, HostSourceBlockHasData, store, SInt16(1), SInt16(0)));
  EXPECT_EQ(ENTRY(host, HostLockSourceBlock, store, SInt16(1), SInt16(0)), nullptr);
  EXPECT_EQ(ENTRY(host, HostLockSourceBlock, store, SInt16(2), SInt16(1)), nullptr);
  EXPECT_TRUE(ENTRY(host, HostSourceBlockHasData, store, SInt16(1), SInt16(4)));
  EXPECT_TRUE(host.misbehaviourReports().empty());
}

// A block's full scale is the larger magnitude of its input range, and it is stored as 0.9765625.
// unitScale is the factor back to the unit: 200 / 0.9765625 = 204.8 for block 1, 50 / 0.9765625 =
// 51.2 for block 2. So -100 mV is stored as -0.48828125.
TEST(Store, SamplesAreNormalizedToTheFullScaleOfTheirBlock) {
  auto r = std::make_unique<MemoryRecording>("ranges");
  r->addSignal("A", "mV", 10, -200, 200);
  r->addBlock(1, 0, {{200.0f, -100.0f, 12.5f}});
  // The range -50 to 40 is uneven on purpose: 50, the larger magnitude, must set the scale, so -50
  // is stored as -0.9765625.
  r->addBlock(1, 0.3, {{-50.0f, 30.0f, 0.0f}}, {-50}, {40});  // a block with its own range
  Host host(Quiet());
  host.attachRecording(std::move(r));
  const ChannelUnits first = host.sourceUnits(1, 1), second = host.sourceUnits(1, 2);
  EXPECT_DOUBLE_EQ(first.unitScale, 200 / 0.9765625);
  EXPECT_DOUBLE_EQ(second.unitScale, 50 / 0.9765625);
  // unitName starts with a length byte, and the characters follow it without relying on a closing
  // zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.unitName + 1), first.unitName[0]), "mV");
  const std::vector<float> a = host.recordedSamples(1, 1), b = host.recordedSamples(1, 2);
  EXPECT_FLOAT_EQ(a[0], 0.9765625f);
  EXPECT_NEAR(a[1] * first.unitScale, -100.0, 1e-4);
  EXPECT_NEAR(a[2] * first.unitScale, 12.5, 1e-5);
  EXPECT_FLOAT_EQ(b[0], -0.9765625f);
  EXPECT_NEAR(b[1] * second.unitScale, 30.0, 1e-5);
  // Block -1 asks for the channel's current units, those of the last block.
  VXStoreRef store = ENTRY(host, HostGetDataStore, SInt16(1));
  ChannelUnits current;
  ENTRY(host, HostGetSourceUnits, store, SInt16(1), SInt16(-1), &current);
  // double{...}: a packed field compared by value; gtest would bind a reference to it, misaligned.
  EXPECT_EQ(double{current.unitScale}, double{second.unitScale});
}

TEST(Store, ALongRecordingStreamsInFlatMemoryAndLockedSamplesStay) {
  HostOptions o = Quiet();
  // At most three blocks may be resident, against the 40 that the loop goes through.
  o.residentBlocks = 3;
  Host host(o);
  auto recording = Blocks(std::vector<int>(40, 1000), std::vector<int>(40, 1));
  // The host owns the recording after the move. This plain pointer stays usable for counting reads
  // because the host keeps that recording to the end of the test.
  MemoryRecording* reads = recording.get();
  host.attachRecording(std::move(recording));
  EXPECT_EQ(reads->reads(), 0);  // the layout alone
  VXStoreRef store = ENTRY(host, HostGetDataStore, SInt16(1));
  // This lock is held through the whole loop, so block 1 must stay in place while other blocks
  // come and go.
  VXSampleHandle kept = ENTRY(host, HostLockSourceBlock, store, SInt16(1), SInt16(1));
  ASSERT_NE(kept, nullptr);
  const float firstOfBlock1 = (*kept)[0];
  for (SInt16 b = 2; b <= 40; ++b) {
    VXSampleHandle h = ENTRY(host, HostLockSourceBlock, store, SInt16(1), b);
    ASSERT_NE(h, nullptr);
    // Multiplying by 10 / 0.9765625 = 10.24 undoes the normalization for the range -10 to 10.
    // Offset 1 of block 2 then reads 1.001, which proves that the handle belongs to the block
    // asked for.
    EXPECT_NEAR((*h)[1] * 10 / 0.9765625, (b - 1) + 0.001, 1e-4);
    // Unlocking before the next block is locked lets this one be dropped; otherwise the locks
    // would pile up past the limit of three.
    ENTRY(host, HostUnlockSourceBlock, store, SInt16(1), b);
    EXPECT_LE(host.residentBlockCount(), 3);
  }
  // One read for each of the 40 blocks: the locked block 1 wasn't fetched a second time.
  EXPECT_EQ(reads->reads(), 40);
  EXPECT_EQ((*kept)[0], firstOfBlock1);
  // The last lock is given back before dropSamples, so nothing is still held when the count is
  // expected to reach 0.
  ENTRY(host, HostUnlockSourceBlock, store, SInt16(1), SInt16(1));
  host.dropSamples();
  EXPECT_EQ(host.residentBlockCount(), 0);
  EXPECT_TRUE(host.misbehaviourReports().empty());
}

TEST(Store, LocksAreCountedAndAnUnlockTooManyIsReported) {
  Host host(Quiet());
  host.attachRecording(Blocks({4}, {1}));
  VXStoreRef store = ENTRY(host, HostGetDataStore, SInt16(1));
  // A second lock on the same block gives the same handle and raises its count, so two unlocks are
  // in order and the third is one too many.
  EXPECT_EQ(ENTRY(host, HostLockSourceBlock, store, SInt16(1), SInt16(1)),
            ENTRY(host, HostLockSourceBlock, store, SInt16(1), SInt16(1)));
  ENTRY(host, HostUnlockSourceBlock, store, SInt16(1), SInt16(1));
  ENTRY(host, HostUnlockSourceBlock, store, SInt16(1), SInt16(1));
  EXPECT_TRUE(host.misbehaviourReports().empty());
  ENTRY(host, HostUnlockSourceBlock, store, SInt16(1), SInt16(1));
  // A made-up store reference is reported too, and the call still returns. The reports stand in
  // the order of the calls: the extra unlock first, then this one.
  ENTRY(host, HostGetLastBlock, reinterpret_cast<VXStoreRef>(0x1234));
  ASSERT_EQ(host.misbehaviourReports().size(), 2u);
  EXPECT_NE(host.misbehaviourReports()[0].find("HostUnlockSourceBlock: channel 1 block 1 is not locked"),
            std::string::npos);
  EXPECT_NE(host.misbehaviourReports()[1].find("HostGetLastBlock: store reference"), std::string::npos);
}

// Each of the three recordings breaks one limit. The host must throw a HostError that names the
// file, and keep the recording it already had.
TEST(Store, ARecordingItCannotKeepIsRefusedAndTheOldOneStays) {
  Host host(Quiet());
  host.attachRecording(Blocks({3, 3}, {1, 1}));
  auto tooMany = std::make_unique<MemoryRecording>("wide.edf");
  // 33 signals, one more than the host keeps.
  for (int s = 0; s < 33; ++s) tooMany->addSignal("S" + std::to_string(s), "V", 1, -1, 1);
  auto tooLong = std::make_unique<MemoryRecording>("long.edf");
  // 32768 samples, one more than a 16-bit signed offset could count.
  tooLong->addSignal("A", "V", 1, -1, 1).addBlock(1, 0, {std::vector<float>(32768)});
  auto flat = std::make_unique<MemoryRecording>("flat.csv");
  // A range from 0 to 0 has no full scale to normalize by.
  flat->addSignal("A", "V", 1, 0, 0).addBlock(1, 0, {{0.0f}});
  struct {
    std::unique_ptr<MemoryRecording> recording;
    const char* expected;
  } cases[] = {{std::move(tooMany), "wide.edf: the recording has 33 signals; this host keeps at most 32"},
               {std::move(tooLong), "long.edf: block 1 holds 32768 samples; a block holds 1 to 32767"},
               {std::move(flat), "flat.csv: block 1, signal 1 (A): the input range"}};
  // The cases are taken by plain reference because attachRecording takes ownership, which moves
  // the recording out of the array.
  for (auto& c : cases) {
    try {
      host.attachRecording(std::move(c.recording));
      // Reached when nothing was thrown. It marks the test as failed without ending it, so the
      // remaining cases still run.
      ADD_FAILURE() << "attached";
    } catch (const HostError& e) {
      // rfind with position 0 looks at the start of the text alone, so this is a test for a
      // prefix; the message may go on after it.
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    }
    // Two blocks, one channel and the old path: nothing of the refused recording has replaced the
    // first one.
    EXPECT_EQ(host.lastBlock(), 2);
    EXPECT_EQ(host.channelCount(), 1);
    EXPECT_EQ(host.recording()->path(), "blocks fixture");
  }
}

// A layout without stored samples: `blocks` blocks of `length` samples (the
// last of `lastLength`, when given), whose value at offset i is
// (i % 1000) / 1000 V, made when the store asks.
class SparseRecording : public Recording {
 public:
  // lastLength 0 leaves the last block as long as the others.
  SparseRecording(size_t blocks, int32_t length, int32_t lastLength = 0) {
    signals_.push_back(SignalInfo{"Detector", "V", 100, -10, 10});
    for (size_t b = 0; b < blocks; ++b) {
      BlockInfo info;
      info.group = 1;
      // The signal runs at 100 samples a second, so with length 32767 the block at index 2 starts
      // at 2 * 32767 / 100 = 655.34 s.
      info.startSeconds = static_cast<double>(b) * length / 100.0;
      info.length = b + 1 == blocks && lastLength > 0 ? lastLength : length;
      info.rangeLow = {-10};
      info.rangeHigh = {10};
      blocks_.push_back(std::move(info));
    }
  }
  const std::string& path() const override { return path_; }
  std::string startDateTime() const override { return ""; }
  const std::vector<SignalInfo>& signals() const override { return signals_; }
  const std::vector<BlockInfo>& blocks() const override { return blocks_; }
  const std::vector<std::string>& notices() const override { return notices_; }
  // The samples are made straight into the caller's buffer, which must have room for the block's
  // length. Stored as floats, 32767 blocks of 32767 samples would take over 4 GB. The signal index
  // has no name because there is one signal.
  void readBlock(size_t block, size_t, float* out) override {
    for (int32_t i = 0; i < blocks_[block].length; ++i) out[i] = static_cast<float>(i % 1000) / 1000.0f;
  }

 private:
  std::string path_ = "sparse.edf";
  std::vector<SignalInfo> signals_;
  std::vector<BlockInfo> blocks_;
  std::vector<std::string> notices_;
};

// The most the 16-bit block numbers and 32-bit ticks hold: 32767 blocks of
// 32767 samples. Its last block's ticks and samples are where they belong
// and the extension computes it.
TEST(Store, TheLargestRecordingItHoldsIsComputedToItsLastSample) {
  auto host = std::make_unique<Host>(Quiet(MisbehaviourPolicy::kFatal));
  host->loadBundle();
  host->attachRecording(std::make_unique<SparseRecording>(32767, 32767));
  VXStoreRef store = ENTRY(*host, HostGetDataStore, SInt16(1));
  ASSERT_EQ(ENTRY(*host, HostGetLastBlock, store), 32767);
  // Blocks count from 1 but offsets from 0, so offset 32766 is the last of 32767 samples.
  BlockPos last{32767, 32766};
  const SInt32 lastTick = ENTRY(*host, HostBlockPosToTick, store, &last);
  // The product fits in 32 bits: 32767 * 32767 - 1 = 1073676288, about half of what a signed
  // 32-bit tick can hold.
  EXPECT_EQ(lastTick, SInt32{32767} * 32767 - 1);
  EXPECT_EQ(ENTRY(*host, HostTickToBlock, store, lastTick), 32767);
  // One block length back from the last tick lands on the last sample of the block before.
  EXPECT_EQ(ENTRY(*host, HostTickToBlock, store, SInt32(lastTick - 32767)), 32766);
  // With the settings 0 and 1, 0 V comes out as 0 and 1 V as 100 percent, so a value is the
  // voltage times 100.
  ASSERT_EQ(host->setUpChannel(1, ChannelSetup{"0", "1", kOutputTransmittance, 3}), kConversionAccepted);
  const std::vector<double> values = host->computedValues(1, 32767);
  ASSERT_EQ(values.size(), 32767u);
  EXPECT_NEAR(values[0], 0, 1e-3);
  EXPECT_NEAR(values[32766], 76.6, 1e-3);  // offset 32766: 0.766 V
  // Offset 999 holds 0.999 V, the top of the repeating pattern, in the first block as a check on
  // the other end of the recording.
  EXPECT_NEAR(host->computedValues(1, 1)[999], 99.9, 1e-3);
}

// Beyond it nothing wraps: the recording is refused whole, and the message
// says which limit it passes.
TEST(Store, MoreBlocksOrTicksThanTheInterfaceCountsAreRefused) {
  // The message must contain every text in says, and must not contain notSaid unless that is
  // empty.
  struct Case {
    size_t blocks;
    int32_t length, lastLength;
    std::vector<std::string> says;
    const char* notSaid;
  };
  // 32768 blocks of one sample pass the block limit but are far from the tick limit, so the
  // message mustn't speak of ticks. The second case passes both: 65538 * 32767 + 2 = 2147483648
  // samples, one more than 2^31 - 1.
  const Case cases[] = {
      {32768,
       1,
       0,
       {"sparse.edf: the recording has 32768 blocks; block numbers are 16-bit, at most 32767. The host "
        "refuses it whole and computes none of it: write a shorter copy, or one with fewer, longer blocks"},
       "ticks"},
      // 2^31 samples, the last at tick 2^31 - 1.
      {65539,
       32767,
       2,
       {"the recording has 65539 blocks; block numbers are 16-bit, at most 32767, and its 2147483648 samples",
        "more than 32-bit ticks count", "2147483647 = 2^31 - 1; beyond that a tick wraps to a negative position",
        "The host refuses it whole and computes none of it"},
       ""},
  };
  for (const Case& c : cases) {
    Host host(Quiet());
    host.attachRecording(Blocks({3}, {1}));
    try {
      host.attachRecording(std::make_unique<SparseRecording>(c.blocks, c.length, c.lastLength));
      ADD_FAILURE() << c.blocks << " blocks attached";
    } catch (const HostError& e) {
      const std::string m = e.what();
      for (const std::string& s : c.says) EXPECT_NE(m.find(s), std::string::npos) << s << "\n" << m;
      // An empty text would be found at position 0 of any message, so the check is skipped for it.
      if (*c.notSaid) {
        EXPECT_EQ(m.find(c.notSaid), std::string::npos) << m;
      }
    }
    EXPECT_EQ(host.lastBlock(), 1);
  }
}

TEST(Store, AReadErrorIsAHostErrorNamingTheFileAndTheStoreGoesOn) {
  class Broken : public MemoryRecording {
   public:
    Broken() : MemoryRecording("broken.edf") {}
    void readBlock(size_t block, size_t signal, float* out) override {
      // The index here counts from 0, so this is the block the host calls 2. Block 1 stays
      // readable.
      if (block == 1) throw std::runtime_error("broken.edf: data record 2 is cut short");
      MemoryRecording::readBlock(block, signal, out);
    }
  };
  auto r = std::make_unique<Broken>();
  r->addSignal("A", "V", 1, -1, 1).addBlock(1, 0, {{0.5f}}).addBlock(1, 1, {{0.25f}});
  Host host(Quiet());
  host.attachRecording(std::move(r));
  try {
    // Attaching reads the layout and no samples, so the error comes up here. The recording's
    // runtime_error must arrive as a HostError with its text unchanged.
    host.recordedSamples(1, 2);
    ADD_FAILURE() << "read";
  } catch (const HostError& e) {
    EXPECT_STREQ(e.what(), "broken.edf: data record 2 is cut short");
  }
  // Block 1 can still be read after the failure: 0.5 V in a range of 1 V is stored as 0.48828125.
  EXPECT_FLOAT_EQ(host.recordedSamples(1, 1)[0], 0.5f * 0.9765625f);
}

TEST(Store, ComputedSamplesAreKeptUntilTheChannelsSettingsOrUnitsChange) {
  Host host(Quiet(MisbehaviourPolicy::kFatal));
  host.loadBundle(ProbeBundle("Probe"));
  host.attachRecording(vxhost_test::TransmittanceRecording({{100, 10}, {1}, {50}}));
  ASSERT_EQ(host.setUpChannel(1, ChannelSetup{"0.5", "5.5", kOutputAbsorbance, 2}), kConversionAccepted);
  // The probe writes into every sample how many blocks it has computed.
  const float first = host.computedSamples(1, 1)[0];
  // The same count in both samples means that the kept result was returned and nothing was
  // computed again.
  EXPECT_EQ(host.computedSamples(1, 1), std::vector<float>(2, first));
  EXPECT_EQ(host.computedSamples(1, 3)[0], first + 1);
  // Selector 12 is asked first: where it says no, selector 8 is not called.
  try {
    host.computedSamples(1, kProbeBlockWithoutSource);
    ADD_FAILURE() << "computed";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find("selector 12 answered no"), std::string::npos) << e.what();
  }
  // Block 3 still has its kept result after the refusal.
  EXPECT_EQ(host.computedSamples(1, 3)[0], first + 1);
  host.deliverMessage(1, kChangeUnitsMessage, 0, kOutputTransmittance, nullptr, 0);
  // The change of units discards what was kept, so block 1 is computed anew. The count is first +
  // 2, not first + 3, which also shows that the refused block was not computed.
  EXPECT_EQ(host.computedSamples(1, 1)[0], first + 2);
  // An equal recording is still a new one: attaching it discards the kept results.
  host.attachRecording(vxhost_test::TransmittanceRecording({{100, 10}, {1}, {50}}));
  EXPECT_EQ(host.computedSamples(1, 1)[0], first + 3);
}

TEST(Store, TakenComputedSamplesAreHandedOverAndNotKept) {
  Host host(Quiet(MisbehaviourPolicy::kFatal));
  host.loadBundle(ProbeBundle("Probe"));
  host.attachRecording(vxhost_test::TransmittanceRecording({{100, 10}, {1}, {50}}));
  ASSERT_EQ(host.setUpChannel(1, ChannelSetup{"0.5", "5.5", kOutputAbsorbance, 2}), kConversionAccepted);
  // The probe writes into every sample how many blocks it has computed.
  const float first = host.computedSamples(1, 1)[0];
  // A kept result is handed over as it is, then forgotten.
  EXPECT_EQ(host.takeComputedSamples(1, 1), std::vector<float>(2, first));
  // The first take removed the kept result, so this one computes again and keeps nothing. The next
  // call therefore computes once more, to first + 2, and keeps that for the call after it.
  EXPECT_EQ(host.takeComputedSamples(1, 1), std::vector<float>(2, first + 1));
  EXPECT_EQ(host.computedSamples(1, 1)[0], first + 2);
  EXPECT_EQ(host.computedSamples(1, 1)[0], first + 2);
}

TEST(Store, TakenSamplesAreWrittenInTheZerosGivenAndWhatTheExtensionLeavesReadsZero) {
  Host host(Quiet(MisbehaviourPolicy::kFatal));
  host.loadBundle(ProbeBundle("Probe"));
  host.attachRecording(vxhost_test::TransmittanceRecording({{100, 10}, {1}, {50}, {20, 30, 40, 50}}));
  ASSERT_EQ(host.setUpChannel(1, ChannelSetup{"0.5", "5.5", kOutputAbsorbance, 2}), kConversionAccepted);
  // The count that the next computation will write.
  const float n = host.computedSamples(1, 1)[0] + 1;
  // Zeros of the block's length are the memory the samples come back in.
  std::vector<float> zeros(4);
  // The address is noted before the move. Moving a vector passes on its buffer, so the same
  // address in the result proves that the samples were written there without a copy.
  const float* room = zeros.data();
  const std::vector<float> taken = host.takeComputedSamples(1, kProbeHalfWrittenBlock, std::move(zeros));
  EXPECT_EQ(taken.data(), room);
  // The probe writes the first two of the four samples; the other two keep the zeros they started
  // with.
  EXPECT_EQ(taken, (std::vector<float>{n, n, 0, 0}));
  // Of another length they are not used: the samples come in fresh zeros.
  std::vector<float> tooShort(3);
  const std::vector<float> fresh = host.takeComputedSamples(1, kProbeHalfWrittenBlock, std::move(tooShort));
  EXPECT_EQ(fresh, (std::vector<float>{n + 1, n + 1, 0, 0}));
  // Without a buffer the result is the same, in zeros of the host's own.
  EXPECT_EQ(host.takeComputedSamples(1, kProbeHalfWrittenBlock), (std::vector<float>{n + 2, n + 2, 0, 0}));
}
