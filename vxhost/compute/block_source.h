// The first stage of a compute job: the recording, opened once, and its
// blocks handed on in order, each with the chosen signal's recorded values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recordings/file_recording.h"

namespace vxhost {

// One block on its way through the job.
struct SourceBlock {
  size_t index = 0;                // 0-based; the host's block number is index + 1
  const BlockInfo* info = nullptr;
  std::vector<float> values;       // the chosen signal in its units, when the source reads them
};

class BlockSource {
 public:
  // Opens the recording, writes its notices on standard error and finds the
  // signal (1-based, as `vxhost info` numbers them). Throws RecordingError.
  BlockSource(const std::string& path, long channel);

  FileRecording& recording() { return *recording_; }
  const FileRecording& recording() const { return *recording_; }
  // Index of the chosen signal among the recording's signals().
  size_t signal() const { return signal_; }
  const SignalInfo& signalInfo() const { return recording_->signals()[signal_]; }
  size_t blockCount() const { return recording_->blocks().size(); }
  int64_t totalSamples() const { return totalSamples_; }

  // The chosen signal alone, as the store's only channel. It reads through
  // this source, which must outlive it.
  std::unique_ptr<Recording> storeView();

  // Whether next() reads the chosen signal's values into each block.
  void readValues(bool read) { readValues_ = read; }
  // The next block, in order; false after the last one.
  bool next(SourceBlock* block);

 private:
  std::unique_ptr<FileRecording> recording_;
  size_t signal_ = 0;
  int64_t totalSamples_ = 0;
  size_t next_ = 0;
  bool readValues_ = false;
};

}  // namespace vxhost
