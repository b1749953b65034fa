// A recording held in memory, filled by code: what tests and tools give the
// store when the data do not come from a file.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "recordings/recording.h"

namespace vxhost {

class MemoryRecording : public Recording {
 public:
  explicit MemoryRecording(std::string name = "(in memory)") : path_(std::move(name)) {}

  // Adds a signal; every block added later must give samples for each.
  MemoryRecording& addSignal(const std::string& title, const std::string& unit, double sampleRate, double physicalMin,
                             double physicalMax);
  // Adds a block: one row of physical values per signal, all of one length,
  // and the input range of each signal in it (defaults: the signal's).
  MemoryRecording& addBlock(int32_t group, double startSeconds, std::vector<std::vector<float>> samples,
                            std::vector<double> rangeLow = {}, std::vector<double> rangeHigh = {});

  const std::string& path() const override { return path_; }
  std::string startDateTime() const override { return ""; }
  const std::vector<SignalInfo>& signals() const override { return signals_; }
  const std::vector<BlockInfo>& blocks() const override { return blocks_; }
  void readBlock(size_t block, size_t signal, float* out) override;
  const std::vector<std::string>& notices() const override { return notices_; }

  // How many times readBlock ran: the store reads on demand only.
  int reads() const { return reads_; }

 private:
  std::string path_;
  std::vector<SignalInfo> signals_;
  std::vector<BlockInfo> blocks_;
  std::vector<std::vector<std::vector<float>>> samples_;  // [block][signal][sample]
  std::vector<std::string> notices_;
  int reads_ = 0;
};

}  // namespace vxhost
