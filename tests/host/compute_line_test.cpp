// The compute job's line of stages driven directly: a fault in any stage,
// serial or pipelined, stops every stage and comes out of PassBlocks as
// that stage threw it; the sinks see the blocks before it, in order, and
// are never finished.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "photometer_fixture.h"
#include "pipeline/block_line.h"
#include "pipeline/block_source.h"
#include "pipeline/computation_stage.h"

using namespace vxhost;

namespace {

// A sink that keeps the blocks' numbers and may fail at one of them.
class Recorder : public BlockSink {
 public:
  explicit Recorder(int failAt = -1) : failAt_(failAt) {}
  void take(const ComputedBlock& block) override {
    if (static_cast<int>(block.source.index) == failAt_)
      throw RecordingError("out.edf: could not write data record 9 (is the disk full, or a file size limit reached?)");
    taken.push_back(static_cast<int>(block.source.index));
    samples += static_cast<int64_t>(block.length());
  }
  void finish() override { finished = true; }
  std::vector<int> taken;
  int64_t samples = 0;
  bool finished = false;

 private:
  int failAt_;
};

// A sink that keeps every block's computed values.
class Values : public BlockSink {
 public:
  void take(const ComputedBlock& block) override { blocks.push_back(block.channel(0)); }
  void finish() override {}
  std::vector<std::vector<double>> blocks;
};

// Equal bit for bit, NaN included.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The source and the computation of a job, set up from the request unless
// asked not to; the store holds `windowBlocks` blocks at a time.
struct Job {
  Job(const ComputeRequest& request, bool setUp = true, size_t windowBlocks = BlockComputation::kWindowBlocks)
      : source(request.recording, 1L), computation(request, source, windowBlocks) {
    std::string refusal;
    if (setUp) {
      const ChannelRequest& typed = request.channels.front();
      EXPECT_TRUE(computation.setUp({ChannelReadings{typed.zero, typed.hundred, "", "", {}}}, &refusal)) << refusal;
    }
  }
  BlockSource source;
  BlockComputation computation;
};

LineOptions Line(bool pipelined, size_t blocksAhead = 4) {
  LineOptions options;
  options.pipelined = pipelined;
  options.blocksAhead = blocksAhead;
  return options;
}

// 40 blocks of 1000 samples: an EDF+D file of 40 one-second records with
// gaps between them, each one a block group of its own.
class ComputeLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vxline-XXXXXX.edf";
    const int fd = ::mkstemps(name, 4);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = name;
    const rectest::PhotometerFile file = rectest::WritePhotometerEdf(path_, 40, 1000, /*gaps=*/true);
    header_ = file.headerBytes;
    record_ = file.recordBytes;
    request_.recording = path_;
    request_.channels = {ChannelRequest{"1", "0.05", "4.8", "", ""}};
  }
  void TearDown() override { ::unlink(path_.c_str()); }

  std::string path_;
  long header_ = 0, record_ = 0;
  ComputeRequest request_;
};

TEST_F(ComputeLine, AReadFaultStopsEveryStageWithTheReadersMessage) {
  for (bool pipelined : {false, true}) {
    SCOPED_TRACE(pipelined ? "pipelined" : "one thread");
    Job job(request_);
    // The file loses its last 30 records after it was opened.
    ASSERT_EQ(::truncate(path_.c_str(), header_ + 10 * record_), 0);
    Recorder sink;
    try {
      PassBlocks(job.source, job.computation, {&sink}, Line(pipelined));
      ADD_FAILURE() << "the job went on";
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    }
    // In order; pipelined, the blocks in flight when the fault came are dropped.
    ASSERT_LE(sink.taken.size(), 10u);
    if (!pipelined) {
      EXPECT_EQ(sink.taken.size(), 10u);
    }
    for (size_t i = 0; i < sink.taken.size(); ++i) EXPECT_EQ(sink.taken[i], static_cast<int>(i));
    EXPECT_FALSE(sink.finished);
    SetUp();  // the whole file again
  }
}

TEST_F(ComputeLine, AWriteFaultStopsEveryStageWithTheSinksMessage) {
  for (bool pipelined : {false, true}) {
    SCOPED_TRACE(pipelined ? "pipelined" : "one thread");
    Job job(request_);
    Recorder failing(7), other;
    try {
      PassBlocks(job.source, job.computation, {&other, &failing}, Line(pipelined, 2));
      ADD_FAILURE() << "the job went on";
    } catch (const RecordingError& e) {
      EXPECT_EQ(std::string(e.what()),
                "out.edf: could not write data record 9 (is the disk full, or a file size limit reached?)");
    }
    EXPECT_EQ(failing.taken, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    if (!pipelined) {
      EXPECT_EQ(other.taken.size(), 8u);  // the first sink took block 7 before the second failed on it
    } else {
      // Each sink has a thread of its own and a queue of two blocks: block 7
      // reached the failing sink only once the other had room for it, and the
      // other goes on no further than the blocks already queued for it.
      EXPECT_GE(other.taken.size(), 6u);
      EXPECT_LE(other.taken.size(), 11u);
      for (size_t i = 0; i < other.taken.size(); ++i) EXPECT_EQ(other.taken[i], static_cast<int>(i));
    }
    EXPECT_FALSE(other.finished);
  }
}

TEST_F(ComputeLine, AComputationFaultStopsEveryStageWithTheHostsMessage) {
  for (bool pipelined : {false, true}) {
    SCOPED_TRACE(pipelined ? "pipelined" : "one thread");
    Job job(request_, /*setUp=*/false);  // the host refuses to compute
    Recorder sink;
    EXPECT_THROW(PassBlocks(job.source, job.computation, {&sink}, Line(pipelined)), HostError);
    EXPECT_TRUE(sink.taken.empty());
    EXPECT_FALSE(sink.finished);
  }
}

TEST_F(ComputeLine, EveryBlockReachesEverySinkInOrderAndTheSinksAreFinished) {
  for (bool pipelined : {false, true}) {
    Job job(request_);
    Recorder a, b;
    PassBlocks(job.source, job.computation, {&a, &b}, Line(pipelined, 1));
    std::vector<int> all;
    for (int i = 0; i < 40; ++i) all.push_back(i);
    EXPECT_EQ(a.taken, all);
    EXPECT_EQ(b.taken, all);
    EXPECT_EQ(a.samples, 40000);
    EXPECT_TRUE(a.finished && b.finished);
  }
}

// The store holds the recording a window of blocks at a time, each window's
// blocks numbered from 1: with windows of 7 of 40 blocks (the last holds 5),
// every block computes bit for bit as with the store holding all 40, one
// thread or pipelined. Each block has samples and an input range (so a
// unitScale) of its own, so a block computed in another's place shows.
TEST_F(ComputeLine, AStoreWindowOfFewerBlocksComputesEveryBlockAsTheWholeStore) {
  std::string text = "channels,Detector\nunits,mV\nrate,10\n";
  for (int b = 0; b < 40; ++b) {
    text += (b > 0 ? "block\n" : "") + std::string("low,0\nhigh,") + std::to_string(1000 + 50 * b) + "\n";
    for (int i = 0; i < 30; ++i) text += std::to_string(100 + (37 * b + 11 * i) % 900) + "\n";
  }
  request_.recording = path_ + ".csv";
  rectest::WriteFile(request_.recording, text);
  request_.channels = {ChannelRequest{"1", "100", "1000", "", ""}};
  const std::vector<float> levels = {100.0f, 550.0f, 1000.0f};
  Values expected;
  std::vector<double> expectedOfLevels;
  {
    Job whole(request_);  // one host at a time drives the bundle
    PassBlocks(whole.source, whole.computation, {&expected}, Line(false));
    ASSERT_EQ(whole.computation.host().lastBlock(), 40);
    expectedOfLevels = whole.computation.computeValuesOf(9, levels);
  }
  ASSERT_EQ(expected.blocks.size(), 40u);
  ASSERT_FALSE(SameBits(expected.blocks[6], expected.blocks[7]));
  for (bool pipelined : {false, true}) {
    SCOPED_TRACE(pipelined ? "pipelined" : "one thread");
    Job windowed(request_, true, /*windowBlocks=*/7);
    Values got;
    PassBlocks(windowed.source, windowed.computation, {&got}, Line(pipelined));
    EXPECT_EQ(windowed.computation.host().lastBlock(), 5);  // blocks 36 to 40 of the recording
    ASSERT_EQ(got.blocks.size(), 40u);
    for (size_t b = 0; b < 40; ++b) EXPECT_TRUE(SameBits(got.blocks[b], expected.blocks[b])) << "block " << b + 1;
    // Other values as a block of an earlier window computes them: the store
    // goes back to that window.
    EXPECT_TRUE(SameBits(windowed.computation.computeValuesOf(9, levels), expectedOfLevels));
    EXPECT_EQ(windowed.computation.host().lastBlock(), 7);
  }
  ::unlink(request_.recording.c_str());
}

}  // namespace
