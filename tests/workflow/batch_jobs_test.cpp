// How many recordings a batch computes at once by default: enough jobs to
// keep every core busy, by the cores the finished jobs really used.
#include <gtest/gtest.h>

#include "pipeline/file_batch.h"

namespace vxhost {
namespace {

TEST(BatchJobs, AsManyAtOnceAsKeepTheCoresBusyRoundedUp) {
  struct Case {
    int cores;
    double coresPerJob;
    int jobs;
  };
  const Case cases[] = {
      {15, 2.0, 8},  // 7.5: the eighth job shares cores rather than leave one idle
      {15, 2.2, 7}, {16, 2.0, 8}, {16, 3.0, 6}, {2, 2.0, 1},
      {1, 2.5, 1},  {4, 1.0, 4},  {4, 0.3, 4},  // a job uses one core at least
  };
  for (const Case& c : cases)
    EXPECT_EQ(JobsForCores(c.cores, c.coresPerJob), c.jobs) << c.cores << " cores, " << c.coresPerJob << " a job";
  EXPECT_GE(UsableCores(), 1);
}

TEST(BatchJobs, TheCoresAJobUsesAreMeasuredOnceJobsHaveRun) {
  CoreUse pipelined(3), serial(1);
  EXPECT_DOUBLE_EQ(pipelined.coresPerJob(), CoreUse::kPipelinedJobCores);
  EXPECT_DOUBLE_EQ(serial.coresPerJob(), 1.0);
  pipelined.add(0.01, 0.02);  // a job that failed at once tells nothing yet
  EXPECT_DOUBLE_EQ(pipelined.coresPerJob(), CoreUse::kPipelinedJobCores);
  pipelined.add(2.59, 0.98);  // with the one before: 2.6 s over 1.0 s
  EXPECT_NEAR(pipelined.coresPerJob(), 2.6, 1e-9);
  pipelined.add(20, 1);  // more than its threads can use: a measure gone wrong
  EXPECT_DOUBLE_EQ(pipelined.coresPerJob(), 3.0);
  serial.add(0.5, 1);  // waiting on the disk
  EXPECT_DOUBLE_EQ(serial.coresPerJob(), 1.0);
}

}  // namespace
}  // namespace vxhost
