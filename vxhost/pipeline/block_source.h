// The first stage of a compute job: the recording, opened once, and its
// blocks read in order, each with the chosen signal's values and whatever
// else the sinks need. The reading may run on a thread of its own: the
// source's recording is read by that thread alone, and the host's store
// gets a view of the layout that reads nothing unless a block it was not
// offered is asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recordings/file_recording.h"

namespace vxhost {

class EdfReader;

// What the sinks need beside the chosen signal's values.
struct SourceNeeds {
  // EDF and BDF: the records each block completes, as the file holds them.
  bool records = false;
  // Other recordings: every signal's values in its units.
  bool columns = false;
};

// One block on its way through the job.
struct SourceBlock {
  size_t index = 0;  // 0-based; the host's block number is index + 1
  const BlockInfo* info = nullptr;
  int64_t firstSample = 0;  // of the chosen signal, counted from the recording's first
  // Each computed channel's signal in its units, in the order of the run's
  // channels (the chosen signal is the first).
  std::vector<std::vector<float>> values;
  // With the store's unit scales set: each computed channel's values as the
  // store's samples, turned on the reading thread so that the computation
  // only hands them over (it moves them out).
  std::vector<std::vector<float>> stored;
  // With SourceNeeds::records: the records this block completes, and their
  // bytes as the file holds them (header().bytesPerRecord each), from
  // firstRecord on; a record the block's samples reach into beyond those
  // may follow them, and goes with the next block.
  int64_t firstRecord = 0, records = 0;
  std::vector<unsigned char> recordBytes;
  // With SourceNeeds::columns: every signal of the recording in this block.
  std::vector<std::vector<float>> columns;
};

// The data signals of an EDF or BDF file, by their index in its header.
std::vector<size_t> EdfDataSignals(const EdfReader& reader);

class BlockSource {
 public:
  // Opens the recording and finds the signal (1-based, as `vxhost info`
  // numbers them). Throws RecordingError.
  BlockSource(const std::string& path, long channel);
  // The same with further signals computed beside the first, which must run
  // at its rate (a block has one time base). Throws RecordingError naming
  // a signal at another rate.
  BlockSource(const std::string& path, const std::vector<long>& channels, const CsvDialect& csv = {});
  // Writes the reader's notices on standard error. Signals at other rates
  // than the chosen one stay out of the host's store; when the output
  // carries every signal of an EDF or BDF file, that is no loss to tell.
  void printNotices(bool outputCarriesEverySignal) const;

  const FileRecording& recording() const { return *recording_; }
  // Index of the chosen signal among the recording's signals().
  size_t signal() const { return signal_; }
  const SignalInfo& signalInfo() const { return recording_->signals()[signal_]; }
  const std::vector<BlockInfo>& blocks() const { return recording_->blocks(); }
  size_t blockCount() const { return recording_->blocks().size(); }
  int64_t totalSamples() const { return totalSamples_; }
  // The EDF or BDF reader behind the recording, or nullptr.
  const EdfReader* edfReader() const { return recording_->edfReader(); }
  // Seconds from the recording's start date and time to its first sample:
  // EDF+'s sub-second start, 0 elsewhere. Block starts count from there.
  double startOffsetSeconds() const;
  // The file's header index of the chosen signal (EDF and BDF).
  size_t edfSignal() const { return edfSignal_; }
  // The computed channels: the chosen signal first, then the others, each
  // by its index among the recording's signals() and its file number.
  size_t channelCount() const { return signals_.size(); }
  size_t channelSignal(size_t k) const { return signals_[k]; }
  long channelNumber(size_t k) const { return channels_[k]; }
  const SignalInfo& channelInfo(size_t k) const { return recording_->signals()[signals_[k]]; }
  size_t channelEdfSignal(size_t k) const { return edfSignals_.at(k); }

  // The computed channels' signals as the store's channels 1, 2, ..., over
  // `count` blocks from block `first` (0-based), which become the store's
  // blocks 1, 2, ...: the layout, and a reader of its own opened only if the
  // store asks for samples it was not offered. The source must outlive it.
  std::unique_ptr<Recording> storeView(size_t first, size_t count) const;

  void setNeeds(const SourceNeeds& needs) { needs_ = needs; }
  // Whether read() fills SourceBlock::stored, by each block's unitScale as
  // the store works it out from the block's input range.
  void setStoredSamples(bool on) { storedSamples_ = on; }
  // Reads block `index` (in order: the records a block completes follow on
  // from the previous block's) into `block`, which may be one read before:
  // its vectors are sized again, keeping their room. Runs on the reading
  // thread, one block at a time.
  void read(size_t index, SourceBlock* block);

 private:
  void readValues(size_t index, SourceBlock* block);

  std::string path_;
  long channel_;
  CsvDialect csv_;
  std::unique_ptr<FileRecording> recording_;
  size_t signal_ = 0;
  size_t edfSignal_ = 0;
  std::vector<long> channels_;      // file numbers of the computed channels
  std::vector<size_t> signals_;     // their indices among signals()
  std::vector<size_t> edfSignals_;  // their header indices (EDF and BDF)
  int64_t totalSamples_ = 0;
  std::vector<int64_t> firstSample_;  // per block
  SourceNeeds needs_;
  bool storedSamples_ = false;
  std::vector<std::vector<int32_t>> levels_;  // the reading thread's: a block's digital levels
};

}  // namespace vxhost
