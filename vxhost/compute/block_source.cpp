#include "compute/block_source.h"

#include <cstdio>

#include "recordings/edf_reader.h"
#include "recordings/one_signal.h"

namespace vxhost {

namespace {

// The layout of the job's recording with a reader of its own, opened only
// if the store asks for samples it was not offered: the job's reader stays
// with the reading thread.
class OwnReader final : public Recording {
 public:
  OwnReader(const FileRecording& base, long channel) : base_(base), channel_(channel) {}
  const std::string& path() const override { return base_.path(); }
  std::string startDateTime() const override { return base_.startDateTime(); }
  const std::vector<SignalInfo>& signals() const override { return base_.signals(); }
  const std::vector<BlockInfo>& blocks() const override { return base_.blocks(); }
  void readBlock(size_t block, size_t signal, float* out) override {
    if (!own_) {
      OpenOptions options;
      options.chosenSignal = static_cast<size_t>(channel_ - 1);
      own_ = OpenRecording(base_.path(), options);
    }
    own_->readBlock(block, signal, out);
  }
  const std::vector<std::string>& notices() const override { return base_.notices(); }
  bool sampleValueOfReading(size_t signal, double reading, float* value) const override {
    return base_.sampleValueOfReading(signal, reading, value);
  }

 private:
  const FileRecording& base_;
  long channel_;
  std::unique_ptr<FileRecording> own_;
};

}  // namespace

std::vector<size_t> EdfDataSignals(const EdfReader& reader) {
  std::vector<size_t> data;
  const std::vector<EdfSignalHeader>& signals = reader.header().signals;
  for (size_t k = 0; k < signals.size(); ++k)
    if (!signals[k].annotations) data.push_back(k);
  return data;
}

BlockSource::BlockSource(const std::string& path, long channel) : path_(path), channel_(channel) {
  OpenOptions options;
  options.chosenSignal = static_cast<size_t>(channel - 1);
  recording_ = OpenRecording(path, options);
  while (recording_->fileSignalNumber(signal_) != static_cast<size_t>(channel)) ++signal_;
  // Blocks follow each other in the file, so each starts where the one
  // before ends in the file's samples (the gaps between groups are in time).
  for (const BlockInfo& b : recording_->blocks()) {
    firstSample_.push_back(totalSamples_);
    totalSamples_ += b.length;
  }
  if (const EdfReader* edf = edfReader()) edfSignal_ = EdfDataSignals(*edf).at(static_cast<size_t>(channel - 1));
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

std::unique_ptr<Recording> BlockSource::storeView() const {
  // The chosen signal alone: the store holds at most 32 channels, and a long
  // recording then streams one signal's blocks.
  if (!ownReader_) ownReader_ = std::make_unique<OwnReader>(*recording_, channel_);
  return std::make_unique<OneSignal>(*ownReader_, signal_);
}

void BlockSource::read(size_t index, SourceBlock* block) {
  const BlockInfo& info = recording_->blocks().at(index);
  const size_t length = static_cast<size_t>(info.length);
  block->index = index;
  block->info = &info;
  block->firstSample = firstSample_[index];
  block->values.resize(length);
  block->records = 0;
  block->digital.clear();
  block->columns.clear();
  const EdfReader* edf = edfReader();
  if (!edf) {
    recording_->readBlock(index, signal_, block->values.data());
    if (needs_.columns) {
      const size_t n = recording_->signals().size();
      block->columns.assign(n, std::vector<float>(length));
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
  std::vector<EdfSampleRange> ranges{EdfSampleRange{edfSignal_, block->firstSample, info.length}};
  std::vector<int32_t> chosen(length);
  std::vector<int32_t*> out{chosen.data()};
  if (needs_.records) {
    // A record straddling two blocks goes with the block that ends it.
    block->firstRecord = block->firstSample / spr;
    block->records = (block->firstSample + info.length) / spr - block->firstRecord;
    if (block->records > 0) {
      for (size_t k : EdfDataSignals(*edf)) {
        const int64_t n = h.signals[k].samplesPerRecord;
        block->digital.emplace_back(static_cast<size_t>(block->records * n));
        ranges.push_back(EdfSampleRange{k, block->firstRecord * n, block->records * n});
        out.push_back(block->digital.back().data());
      }
    } else {
      block->digital.assign(EdfDataSignals(*edf).size(), {});
    }
  }
  edf->readDigital(ranges, out.data());
  for (size_t i = 0; i < length; ++i) block->values[i] = edf->physicalValue(edfSignal_, chosen[i]);
}

}  // namespace vxhost
