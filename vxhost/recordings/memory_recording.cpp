/*
 * Builds a recording from signals and blocks handed over in code and serves its samples by
 * copying. Signals come first, since each block is checked against their number; blocks_ and
 * samples_ then grow together, so one index serves both.
 */
#include "recordings/memory_recording.h"

#include <algorithm>

namespace vxhost {

MemoryRecording& MemoryRecording::addSignal(const std::string& title, const std::string& unit, double sampleRate,
                                            double physicalMin, double physicalMax) {
  if (!blocks_.empty()) throw std::logic_error(path_ + ": add every signal before the first block");
  signals_.push_back({title, unit, sampleRate, physicalMin, physicalMax});
  return *this;
}

MemoryRecording& MemoryRecording::addBlock(int32_t group, double startSeconds, std::vector<std::vector<float>> samples,
                                           std::vector<double> rangeLow, std::vector<double> rangeHigh) {
  if (samples.size() != signals_.size())
    throw std::logic_error(path_ + ": a block needs one row of samples per signal");
  // Filled and checked before anything is stored, so a refused block leaves the recording as it
  // was.
  BlockInfo info;
  info.group = group;
  info.startSeconds = startSeconds;
  info.length = samples.empty() ? 0 : static_cast<int32_t>(samples.front().size());
  for (const auto& row : samples)
    if (static_cast<int32_t>(row.size()) != info.length)
      throw std::logic_error(path_ + ": every row of a block has the same length");
  for (size_t s = 0; s < signals_.size(); ++s) {
    // An omitted range falls back to the signal's limits, put in order: limits of 5 and -5 give
    // low -5 and high 5. A range that is given needs one entry per signal.
    info.rangeLow.push_back(rangeLow.empty() ? std::min(signals_[s].physicalMin, signals_[s].physicalMax)
                                             : rangeLow[s]);
    info.rangeHigh.push_back(rangeHigh.empty() ? std::max(signals_[s].physicalMin, signals_[s].physicalMax)
                                               : rangeHigh[s]);
  }
  blocks_.push_back(std::move(info));
  samples_.push_back(std::move(samples));
  return *this;
}

// The caller's `out` must have room for the block's length in floats. A refused request is not
// counted in reads_.
void MemoryRecording::readBlock(size_t block, size_t signal, float* out) {
  if (block >= samples_.size() || signal >= signals_.size())
    throw std::runtime_error(path_ + ": block " + std::to_string(block) + ", signal " + std::to_string(signal) +
                             " does not exist");
  ++reads_;
  const auto& row = samples_[block][signal];
  std::copy(row.begin(), row.end(), out);
}

}  // namespace vxhost
