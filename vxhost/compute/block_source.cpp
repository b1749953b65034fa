#include "compute/block_source.h"

#include <cstdio>

namespace vxhost {

namespace {

// One signal of a recording, as the store's only channel: the extension
// reads the channel's own recorded data, the store holds at most 32
// channels, and a long recording then streams one signal's blocks.
class OneSignal final : public Recording {
 public:
  OneSignal(Recording& base, size_t signal) : base_(base), signal_(signal) {
    signals_.push_back(base.signals()[signal]);
    for (const BlockInfo& b : base.blocks()) {
      BlockInfo one = b;
      one.rangeLow = {b.rangeLow[signal]};
      one.rangeHigh = {b.rangeHigh[signal]};
      blocks_.push_back(std::move(one));
    }
  }
  const std::string& path() const override { return base_.path(); }
  std::string startDateTime() const override { return base_.startDateTime(); }
  const std::vector<SignalInfo>& signals() const override { return signals_; }
  const std::vector<BlockInfo>& blocks() const override { return blocks_; }
  void readBlock(size_t block, size_t, float* out) override { base_.readBlock(block, signal_, out); }
  const std::vector<std::string>& notices() const override { return base_.notices(); }

 private:
  Recording& base_;
  size_t signal_;
  std::vector<SignalInfo> signals_;
  std::vector<BlockInfo> blocks_;
};

}  // namespace

BlockSource::BlockSource(const std::string& path, long channel) {
  OpenOptions options;
  options.chosenSignal = static_cast<size_t>(channel - 1);
  recording_ = OpenRecording(path, options);
  for (const std::string& n : recording_->notices()) std::fprintf(stderr, "%s: notice: %s\n", path.c_str(), n.c_str());
  while (recording_->fileSignalNumber(signal_) != static_cast<size_t>(channel)) ++signal_;
  for (const BlockInfo& b : recording_->blocks()) totalSamples_ += b.length;
}

std::unique_ptr<Recording> BlockSource::storeView() { return std::make_unique<OneSignal>(*recording_, signal_); }

bool BlockSource::next(SourceBlock* block) {
  const std::vector<BlockInfo>& blocks = recording_->blocks();
  if (next_ >= blocks.size()) return false;
  block->index = next_;
  block->info = &blocks[next_];
  if (readValues_) {
    block->values.resize(static_cast<size_t>(block->info->length));
    recording_->readBlock(next_, signal_, block->values.data());
  } else {
    block->values.clear();
  }
  ++next_;
  return true;
}

}  // namespace vxhost
