// The progress line of a long job on standard error: blocks and samples
// done, the rate and the time left. It shows only on a terminal, so logs and
// pipes get none of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vxhost {

class ProgressLine {
 public:
  // `force` shows the line even when `out` is not a terminal (for tests).
  ProgressLine(FILE* out, const std::string& what, int totalBlocks, int64_t totalSamples, bool force = false);
  ~ProgressLine();  // clears the line
  void update(int blocksDone, int64_t samplesDone);
  bool shown() const { return enabled_; }

 private:
  FILE* out_;
  std::string what_;
  int totalBlocks_;
  int64_t totalSamples_;
  bool enabled_;
  std::chrono::steady_clock::time_point start_, last_;
  size_t width_ = 0;
};

}  // namespace vxhost
