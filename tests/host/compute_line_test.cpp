// The compute job's line of stages driven directly: a fault in any stage,
// serial or pipelined, stops every stage and comes out of PassBlocks as
// that stage threw it; the sinks see the blocks before it, in order, and
// are never finished.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pipeline/computation_stage.h"
#include "pipeline/block_line.h"
#include "pipeline/block_source.h"
#include "photometer_fixture.h"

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

// The source and the computation of a job, set up from the request unless
// asked not to.
struct Job {
  Job(const ComputeRequest& request, bool setUp = true) : source(request.recording, 1L), computation(request, source) {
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
      EXPECT_EQ(std::string(e.what()), "out.edf: could not write data record 9 (is the disk full, or a file size limit reached?)");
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

}  // namespace
