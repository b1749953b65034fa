// One signal of a recording as a recording of its own: the store then holds
// that signal alone, as its channel 1, which is how setup files name the
// channel they set up. Does not own the recording it shows.
#pragma once

#include "recordings/recording.h"

namespace vxhost {

class OneSignal final : public Recording {
 public:
  OneSignal(Recording& base, size_t signal);
  const std::string& path() const override { return base_.path(); }
  std::string startDateTime() const override { return base_.startDateTime(); }
  const std::vector<SignalInfo>& signals() const override { return signals_; }
  const std::vector<BlockInfo>& blocks() const override { return blocks_; }
  void readBlock(size_t block, size_t, float* out) override { base_.readBlock(block, signal_, out); }
  const std::vector<std::string>& notices() const override { return base_.notices(); }
  bool sampleValueOfReading(size_t, double reading, float* value) const override {
    return base_.sampleValueOfReading(signal_, reading, value);
  }

 private:
  Recording& base_;
  size_t signal_;
  std::vector<SignalInfo> signals_;
  std::vector<BlockInfo> blocks_;
};

}  // namespace vxhost
