#include "pipeline/block_source.h"

#include <cstdio>

#include "core/host.h"
#include "recordings/edf_reader.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

std::string Rate(double perSecond) { return GeneralNumber(perSecond) + "/s"; }

// The computed channels' signals of a recording, as the store's channels,
// over a window of its blocks: the extension reads each channel's own
// recorded data, the store holds at most 32 channels and 32767 blocks, and
// a long recording then streams only these signals' blocks. Their samples
// come offered by the job; a block that was not offered is read through a
// recording of the view's own, so that the job's reader stays with the
// reading thread.
class ChosenSignals final : public Recording {
 public:
  ChosenSignals(const FileRecording& base, std::vector<size_t> signals, long channel, const CsvDialect& csv,
                size_t first, size_t count)
      : base_(base), chosen_(std::move(signals)), channel_(channel), csv_(csv), first_(first) {
    for (size_t k : chosen_) signals_.push_back(base.signals()[k]);
    for (size_t b = first; b < first + count; ++b) {
      const BlockInfo& info = base.blocks()[b];
      BlockInfo view;
      view.group = info.group;
      view.startSeconds = info.startSeconds;
      view.length = info.length;
      for (size_t k : chosen_) {
        view.rangeLow.push_back(info.rangeLow[k]);
        view.rangeHigh.push_back(info.rangeHigh[k]);
      }
      blocks_.push_back(std::move(view));
    }
  }
  const std::string& path() const override { return base_.path(); }
  std::string startDateTime() const override { return base_.startDateTime(); }
  const std::vector<SignalInfo>& signals() const override { return signals_; }
  const std::vector<BlockInfo>& blocks() const override { return blocks_; }
  void readBlock(size_t block, size_t signal, float* out) override {
    if (!own_) {
      OpenOptions options;
      options.chosenSignal = static_cast<size_t>(channel_ - 1);
      options.csv = csv_;
      own_ = OpenRecording(base_.path(), options);
    }
    own_->readBlock(first_ + block, chosen_.at(signal), out);
  }
  const std::vector<std::string>& notices() const override { return base_.notices(); }
  bool sampleValueOfReading(size_t signal, double reading, float* value) const override {
    return base_.sampleValueOfReading(chosen_.at(signal), reading, value);
  }

 private:
  const FileRecording& base_;
  std::vector<size_t> chosen_;
  long channel_;
  CsvDialect csv_;
  size_t first_;
  std::vector<SignalInfo> signals_;
  std::vector<BlockInfo> blocks_;
  std::unique_ptr<FileRecording> own_;
};

}  // namespace

namespace {
// Each of `count` vectors `length` long, the room they had kept.
template <typename T>
void Resize(std::vector<std::vector<T>>* v, size_t count, size_t length) {
  v->resize(count);
  for (std::vector<T>& one : *v) one.resize(length);
}
}  // namespace

std::vector<size_t> EdfDataSignals(const EdfReader& reader) {
  std::vector<size_t> data;
  const std::vector<EdfSignalHeader>& signals = reader.header().signals;
  for (size_t k = 0; k < signals.size(); ++k)
    if (!signals[k].annotations) data.push_back(k);
  return data;
}

BlockSource::BlockSource(const std::string& path, long channel) : BlockSource(path, std::vector<long>{channel}) {}

BlockSource::BlockSource(const std::string& path, const std::vector<long>& channels, const CsvDialect& csv)
    : path_(path), channel_(channels.at(0)), csv_(csv) {
  const long channel = channel_;
  OpenOptions options;
  options.chosenSignal = static_cast<size_t>(channel - 1);
  options.csv = csv;
  recording_ = OpenRecording(path, options);
  while (recording_->fileSignalNumber(signal_) != static_cast<size_t>(channel)) ++signal_;
  // Blocks follow each other in the file, so each starts where the one
  // before ends in the file's samples (the gaps between groups are in time).
  firstSample_.reserve(recording_->blocks().size());
  for (const BlockInfo& b : recording_->blocks()) {
    firstSample_.push_back(totalSamples_);
    totalSamples_ += b.length;
  }
  if (const EdfReader* edf = edfReader()) edfSignal_ = EdfDataSignals(*edf).at(static_cast<size_t>(channel - 1));
  const SignalInfo& first = recording_->signals()[signal_];
  for (long c : channels) {
    size_t k = 0;
    while (k < recording_->signals().size() && recording_->fileSignalNumber(k) != static_cast<size_t>(c)) ++k;
    if (k == recording_->signals().size()) {
      if (c < 1 || static_cast<size_t>(c) > recording_->fileSignalCount())
        throw RecordingError(path + ": has no signal " + std::to_string(c) + "; its signals are 1 to " +
                             std::to_string(recording_->fileSignalCount()) + " (`vxhost info " + path +
                             "` lists them)");
      throw RecordingError(path + ": --channel " + std::to_string(c) + " runs at another rate than --channel " +
                           std::to_string(channel) + " ('" + first.title + "', " + Rate(first.sampleRate) +
                           "); the channels of one run share one rate, as a block has one time base: compute it in "
                           "a run of its own");
    }
    channels_.push_back(c);
    signals_.push_back(k);
    if (const EdfReader* edf = edfReader()) edfSignals_.push_back(EdfDataSignals(*edf).at(static_cast<size_t>(c - 1)));
  }
}

void BlockSource::printNotices(bool outputCarriesEverySignal) const {
  const bool carried = outputCarriesEverySignal && edfReader();
  for (const std::string& n : recording_->notices()) {
    if (carried && n.find(" is left out: a block has one tick base") != std::string::npos) continue;
    std::fprintf(stderr, "%s: notice: %s\n", path_.c_str(), n.c_str());
  }
}

double BlockSource::startOffsetSeconds() const {
  const EdfReader* edf = edfReader();
  return edf ? edf->startOffsetSeconds() : 0.0;
}

std::unique_ptr<Recording> BlockSource::storeView(size_t first, size_t count) const {
  if (first > blockCount() || count > blockCount() - first)
    throw HostError("blocks " + std::to_string(first + 1) + " to " + std::to_string(first + count) +
                    " are not all in the recording, which has " + std::to_string(blockCount()));
  return std::make_unique<ChosenSignals>(*recording_, signals_, channel_, csv_, first, count);
}

void BlockSource::read(size_t index, SourceBlock* block) {
  readValues(index, block);
  block->stored.resize(storedSamples_ ? signals_.size() : 0);
  for (size_t k = 0; k < block->stored.size(); ++k) {
    const BlockInfo& info = *block->info;
    const std::vector<float>& values = block->values.at(k);
    block->stored[k].resize(values.size());
    ToStoredSamples(values.data(), values.size(),
                    UnitScaleOfRange(info.rangeLow[signals_[k]], info.rangeHigh[signals_[k]]), block->stored[k].data());
  }
}

void BlockSource::readValues(size_t index, SourceBlock* block) {
  const BlockInfo& info = recording_->blocks().at(index);
  const size_t length = static_cast<size_t>(info.length);
  block->index = index;
  block->info = &info;
  block->firstSample = firstSample_[index];
  // Sized, not made afresh: a block taken again keeps its vectors' room,
  // and every value is written below.
  Resize(&block->values, signals_.size(), length);
  block->records = 0;
  const EdfReader* edf = edfReader();
  if (!edf) block->recordBytes.clear();  // an EDF or BDF block sets or clears them below
  if (!needs_.columns) block->columns.clear();
  if (!edf) {
    for (size_t k = 0; k < signals_.size(); ++k) recording_->readBlock(index, signals_[k], block->values[k].data());
    if (needs_.columns) {
      const size_t n = recording_->signals().size();
      Resize(&block->columns, n, length);
      std::vector<size_t> all;
      std::vector<float*> out;
      for (size_t k = 0; k < n; ++k) {
        all.push_back(k);
        out.push_back(block->columns[k].data());
      }
      recording_->readBlockSignals(index, all, out.data());
    }
    return;
  }
  // One pass over the records for the chosen signal's block and, where the
  // sinks copy the file, every data signal's records that this block ends.
  const EdfHeader& h = edf->header();
  const int64_t spr = h.signals[edfSignal_].samplesPerRecord;
  // Every computed channel in the same pass; a signal at the chosen one's
  // rate has its samples where the chosen one has.
  std::vector<EdfSampleRange> ranges;
  std::vector<std::vector<int32_t>>& levels = levels_;
  Resize(&levels, signals_.size(), length);
  std::vector<int32_t*> out;
  for (size_t k = 0; k < signals_.size(); ++k) {
    ranges.push_back(EdfSampleRange{edfSignals_[k], block->firstSample, info.length});
    out.push_back(levels[k].data());
  }
  if (needs_.records) {
    // A record straddling two blocks goes with the block that ends it.
    block->firstRecord = block->firstSample / spr;
    block->records = (block->firstSample + info.length) / spr - block->firstRecord;
  }
  if (block->records > 0) {
    // The block's samples come from the same bytes, which reach at most one
    // record further (a block within a long record reads its samples alone).
    const int64_t reached = (block->firstSample + info.length - 1) / spr + 1 - block->firstRecord;
    // Sized, not cleared: every byte is read.
    block->recordBytes.resize(static_cast<size_t>(reached * h.bytesPerRecord));
    edf->readRecords(block->firstRecord, reached, block->recordBytes.data());
    edf->digitalFromRecords(block->recordBytes.data(), block->firstRecord, reached, ranges, out.data());
  } else {
    block->recordBytes.clear();
    edf->readDigital(ranges, out.data());
  }
  for (size_t k = 0; k < signals_.size(); ++k)
    edf->physicalValues(edfSignals_[k], levels[k].data(), length, block->values[k].data());
}

}  // namespace vxhost
