/*
 * Presents an EDF or BDF file as one of the store's recordings, with an EdfReader it owns doing
 * the file access. Opening turns the header's data signals into a list and hands it to the base
 * class's layOut with the caller's options and the reader's runs. Later calls number signals among
 * the kept ones, and kept_.fileIndex turns such a number into the reader's own before the reader
 * is asked. One opener is told the format, the other finds it from the source's first bytes; both
 * end in the same class.
 */
#include "recordings/edf_recording.h"

#include <cmath>
#include <cstring>

#include "recordings/edf_reader.h"
#include "recordings/record_blocks.h"

namespace vxhost {

namespace {

class EdfRecording final : public RecordFileRecording {
 public:
  EdfRecording(std::unique_ptr<EdfReader> reader, const std::string& formatName, const OpenOptions& options)
      : RecordFileRecording(formatName), reader_(std::move(reader)) {
    const EdfHeader& h = reader_->header();
    notices_ = reader_->notices();
    std::vector<RecordSignal> all;
    for (size_t k = 0; k < h.signals.size(); ++k) {
      const EdfSignalHeader& e = h.signals[k];
      if (e.annotations) continue;
      RecordSignal s;
      s.info.title = e.label;
      s.info.unit = e.unit;
      s.info.physicalMin = e.physicalMin;
      s.info.physicalMax = e.physicalMax;
      // A signal of 256 samples in a 2 s record comes out at 128 samples per second.
      s.info.sampleRate = static_cast<double>(e.samplesPerRecord) / h.recordSeconds;
      s.info.digitalStep = std::fabs(reader_->gain(k));
      s.samplesPerRecord = e.samplesPerRecord;
      // k counts annotation signals too, as the reader does, so it can differ from the position in
      // all.
      s.fileIndex = k;
      all.push_back(s);
    }
    layOut(all, options, reader_->runs(), h.recordSeconds);
  }

  const std::string& path() const override { return reader_->name(); }
  std::string startDateTime() const override { return reader_->header().startDateTime; }
  const EdfReader* edfReader() const override { return reader_.get(); }

  bool sampleValueOfReading(size_t signal, double reading, float* value) const override {
    if (signal >= kept_.signals.size()) return false;
    const size_t k = kept_.fileIndex[signal];
    const EdfSignalHeader& s = reader_->header().signals[k];
    const double gain = reader_->gain(k);
    // Finds the digital step nearest to the reading. With gain 0.1, physicalMin -100 and
    // digitalMin -1000, a reading of 5.02 gives 50.2 and so level 50.
    const double level = std::round((reading - s.physicalMin) / gain + static_cast<double>(s.digitalMin));
    // Written as a negation so that NaN is refused too, before the cast to an integer.
    if (!(level >= static_cast<double>(s.digitalMin) && level <= static_cast<double>(s.digitalMax))) return false;
    const float v = reader_->physicalValue(k, static_cast<int32_t>(level));
    // A reading more than a quarter step from the level's value is no sample of this signal: at
    // gain 0.1 it may be off by 0.025.
    if (std::fabs(static_cast<double>(v) - reading) > std::fabs(gain) / 4) return false;
    *value = v;
    return true;
  }

  void readBlock(size_t block, size_t signal, float* out) override { readBlockSignals(block, {signal}, &out); }

  void readBlockSignals(size_t block, const std::vector<size_t>& signals, float* const* out) override {
    checkBlock(block);
    std::vector<EdfSampleRange> ranges;
    for (size_t s : signals) {
      if (s >= kept_.signals.size())
        throw RecordingError(path() + ": no signal " + std::to_string(s + 1) + " in block " +
                             std::to_string(block + 1));
      ranges.push_back(EdfSampleRange{kept_.fileIndex[s], layout_.firstSample[block], layout_.blocks[block].length});
    }
    reader_->readPhysical(ranges, out);
  }

 private:
  std::unique_ptr<EdfReader> reader_;
};

}  // namespace

std::unique_ptr<FileRecording> OpenEdfRecording(const std::string& path, RecordingFormat format,
                                                const OpenOptions& options) {
  if (!IsEdfOrBdf(format)) throw RecordingError(path + ": is not an EDF or BDF file");
  return std::make_unique<EdfRecording>(std::make_unique<EdfReader>(OpenFileSource(path), IsBdf(format)),
                                        RecordingFormatName(format), options);
}

std::unique_ptr<FileRecording> OpenEdfRecording(std::unique_ptr<ByteSource> source, const OpenOptions& options) {
  // 256 bytes reach past the EDF+ or BDF+ mark at byte 192; a shorter source gives a shorter head.
  std::string head(static_cast<size_t>(std::min<int64_t>(source->size(), 256)), '\0');
  source->readAt(0, &head[0], head.size());
  RecordingFormat format;
  // With no name given, only the bytes decide. GDF and CSV can still be identified here, so the
  // second test refuses them.
  if (!IdentifyRecordingBytes(head, "", &format) || !IsEdfOrBdf(format))
    throw RecordingError(source->name() + ": its first bytes are not those of an EDF or BDF file");
  const std::string name = RecordingFormatName(format);
  return std::make_unique<EdfRecording>(std::make_unique<EdfReader>(std::move(source), IsBdf(format)), name, options);
}

}  // namespace vxhost
