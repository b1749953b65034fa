// The recording the host's store holds while it records: the chosen
// signal alone (as the store's channel 1, as in compute), one block per
// data record, each added as its record starts. A block's samples are
// offered to the store as it completes; when the store asks for one again
// (the setup dialog's preview), the recent ones come from memory and the
// older ones from the file written so far.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "live/live_source.h"
#include "recordings/recording.h"

namespace vxhost {

class EdfReader;

class LiveRecording final : public Recording {
 public:
  // `output`: the file the records are written to, whose signal `chosen`
  // (0-based among its data signals) is this one.
  LiveRecording(const SourceLayout& layout, std::string output);
  ~LiveRecording() override;

  const std::string& path() const override { return name_; }
  std::string startDateTime() const override { return start_; }
  const std::vector<SignalInfo>& signals() const override { return signals_; }
  const std::vector<BlockInfo>& blocks() const override { return blocks_; }
  void readBlock(size_t block, size_t signal, float* out) override;
  const std::vector<std::string>& notices() const override { return notices_; }
  // The level nearest a reading, as a replayed file's own reader gives it,
  // so that a calibration maps that very value onto its reference.
  bool sampleValueOfReading(size_t signal, double reading, float* value) const override;

  // A block begins (Host::recordingGrew takes it into the store), to be
  // the file's record `fileRecord` (0-based; pauses may be filled).
  void addBlock(int32_t group, double startSeconds, int32_t length, int64_t fileRecord);
  // Its values (in the signal's units), once complete and written.
  void completeBlock(size_t block, std::vector<float> values);
  size_t completeBlocks() const { return complete_; }

 private:
  std::string name_, start_, output_;
  size_t chosen_;
  LiveSignal levels_;  // the chosen signal's levels
  bool fromValues_ = false;
  std::vector<SignalInfo> signals_;
  std::vector<BlockInfo> blocks_;
  std::vector<int64_t> fileRecords_;
  std::vector<std::string> notices_;
  size_t complete_ = 0;
  std::deque<std::pair<size_t, std::vector<float>>> recent_;  // (block, values), the newest last
  std::unique_ptr<EdfReader> reader_;
};

}  // namespace vxhost
