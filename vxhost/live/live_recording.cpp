#include "live/live_recording.h"

#include <cmath>
#include <limits>

#include "recordings/edf_reader.h"
#include "recordings/file_recording.h"

namespace vxhost {

namespace {
// Blocks kept in memory after they complete; a dialog's preview of the last
// minute or so reads nothing from the file.
constexpr size_t kRecentBlocks = 128;
}  // namespace

LiveRecording::LiveRecording(const SourceLayout& layout, std::string output)
    : name_(layout.name),
      start_(layout.startDateTime),
      output_(std::move(output)),
      chosen_(layout.chosen),
      levels_(layout.signals.at(layout.chosen)),
      fromValues_(layout.fromValues) {
  const LiveSignal& s = layout.signals.at(layout.chosen);
  SignalInfo info;
  info.title = s.label;
  info.unit = s.unit;
  info.sampleRate = layout.rate(layout.chosen);
  // The range as the header says it, as a replayed file's own reader gives
  // it; a source of values keeps its lowest level for "no value", so its
  // values begin one step above it.
  const double gain = (s.physicalMax - s.physicalMin) / static_cast<double>(int64_t{s.digitalMax} - s.digitalMin);
  info.physicalMin = s.physicalMin + (layout.fromValues ? gain : 0);
  info.physicalMax = s.physicalMax;
  signals_.push_back(info);
}

LiveRecording::~LiveRecording() = default;

bool LiveRecording::sampleValueOfReading(size_t signal, double reading, float* value) const {
  if (signal != 0) return false;
  const LiveSignal& s = levels_;
  const double gain = (s.physicalMax - s.physicalMin) / static_cast<double>(int64_t{s.digitalMax} - s.digitalMin);
  const double level = std::round((reading - s.physicalMin) / gain + static_cast<double>(s.digitalMin));
  const double lowest = static_cast<double>(s.digitalMin) + (fromValues_ ? 1 : 0);
  if (!(level >= lowest && level <= static_cast<double>(s.digitalMax))) return false;
  const float v = s.physicalValue(static_cast<int32_t>(level));
  if (std::fabs(static_cast<double>(v) - reading) > std::fabs(gain) / 4) return false;
  *value = v;
  return true;
}

void LiveRecording::addBlock(int32_t group, double startSeconds, int32_t length, int64_t fileRecord) {
  fileRecords_.push_back(fileRecord);
  BlockInfo b;
  b.group = group;
  b.startSeconds = startSeconds;
  b.length = length;
  const double low = std::min(signals_[0].physicalMin, signals_[0].physicalMax);
  const double high = std::max(signals_[0].physicalMin, signals_[0].physicalMax);
  b.rangeLow = {low};
  b.rangeHigh = {high};
  blocks_.push_back(b);
}

void LiveRecording::completeBlock(size_t block, std::vector<float> values) {
  complete_ = block + 1;
  recent_.emplace_back(block, std::move(values));
  while (recent_.size() > kRecentBlocks) recent_.pop_front();
}

void LiveRecording::readBlock(size_t block, size_t signal, float* out) {
  if (block >= blocks_.size() || signal != 0)
    throw RecordingError(name_ + ": no block " + std::to_string(block + 1) + " of signal " +
                         std::to_string(signal + 1));
  const size_t n = static_cast<size_t>(blocks_[block].length);
  for (const auto& [b, values] : recent_)
    if (b == block) {
      std::copy(values.begin(), values.end(), out);
      return;
    }
  if (block >= complete_) {
    // Still being recorded: nothing of it is in the store yet.
    std::fill(out, out + n, std::numeric_limits<float>::quiet_NaN());
    return;
  }
  const int64_t record = fileRecords_[block];
  if (!reader_ || reader_->header().records <= record) reader_ = EdfReader::Open(output_);
  size_t data = 0, k = 0;
  for (; k < reader_->header().signals.size(); ++k)
    if (!reader_->header().signals[k].annotations && data++ == chosen_) break;
  float* outs[] = {out};
  reader_->readPhysical({EdfSampleRange{k, record * static_cast<int64_t>(n), static_cast<int64_t>(n)}}, outs);
}

}  // namespace vxhost
