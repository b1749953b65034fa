// How a file of data records (EDF, BDF, GDF) becomes the host's recording:
// the signals at the chosen signal's rate come in, and runs of records that
// follow each other become block groups, split into blocks of at most
// kMaxBlockLength samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recordings/edf_reader.h"
#include "recordings/file_recording.h"

namespace vxhost {

// A data signal of the file, in the file's order (annotation signals left out).
struct RecordSignal {
  SignalInfo info;
  int64_t samplesPerRecord = 0;
  size_t fileIndex = 0;  // the reader's own index of the signal
};

struct KeptSignals {
  std::vector<SignalInfo> signals;
  std::vector<size_t> fileIndex;   // RecordSignal::fileIndex of each kept signal
  std::vector<size_t> fileNumber;  // 1-based number among the data signals
  int64_t samplesPerRecord = 0;
};

// The signals with the chosen one's samples per record; each one left out
// is named in a notice. Throws RecordingError naming `path` when `chosen`
// (0-based) is not one of them.
KeptSignals KeepSignalsAtRate(const std::string& path, const std::vector<RecordSignal>& all, size_t chosen,
                              std::vector<std::string>* notices);

struct RecordBlocks {
  std::vector<BlockInfo> blocks;
  std::vector<int64_t> firstSample;  // of each block, counted from the file's first record
};

// Runs closer than half a sample (and 0.1 ms) join into one group; block
// starts count from the first run's onset. A run that starts before the one
// before it ends begins a group of its own, with one notice.
RecordBlocks BuildRecordBlocks(const std::vector<EdfRecordRun>& runs, double recordSeconds, const KeptSignals& kept,
                               std::vector<std::string>* notices);

// What the EDF and the GDF recordings share: the kept signals, the blocks
// and the notices, laid out by layOut().
class RecordFileRecording : public FileRecording {
 public:
  const std::vector<SignalInfo>& signals() const override { return kept_.signals; }
  const std::vector<BlockInfo>& blocks() const override { return layout_.blocks; }
  const std::vector<std::string>& notices() const override { return notices_; }
  const std::string& formatName() const override { return formatName_; }
  size_t fileSignalCount() const override { return fileSignalCount_; }
  size_t fileSignalNumber(size_t kept) const override { return kept_.fileNumber.at(kept); }

 protected:
  explicit RecordFileRecording(std::string formatName) : formatName_(std::move(formatName)) {}
  // Keeps the signals at options.chosenSignal's rate and builds the blocks;
  // notices_ may already hold the reader's own.
  void layOut(const std::vector<RecordSignal>& all, const OpenOptions& options, const std::vector<EdfRecordRun>& runs,
              double recordSeconds) {
    fileSignalCount_ = all.size();
    kept_ = KeepSignalsAtRate(path(), all, options.chosenSignal, &notices_);
    layout_ = BuildRecordBlocks(runs, recordSeconds, kept_, &notices_);
  }
  void checkBlock(size_t block) const {
    if (block >= layout_.blocks.size()) throw RecordingError(path() + ": no block " + std::to_string(block + 1));
  }

  std::string formatName_;
  size_t fileSignalCount_ = 0;
  KeptSignals kept_;
  RecordBlocks layout_;
  std::vector<std::string> notices_;
};

}  // namespace vxhost
