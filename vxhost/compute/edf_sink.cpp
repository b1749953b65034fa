/*
 * Builds the EDF+ result in two passes, because the record plan needs the total number of samples
 * and annotations, known only at the end. While blocks arrive, the computed values go to a scratch
 * file, and group starts and stretches without a value are noted. finish() then plans the records,
 * reads the recording's signals again block by block, joins them with the values from the scratch
 * file and appends both to the output. The source must therefore outlive the sink and still be
 * readable in finish().
 */
#include "compute/edf_sink.h"

#include <algorithm>
#include <cmath>

#include "recordings/edf_plus_writer.h"
#include "recordings/progress_line.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

// Up to 4 decimals, without trailing zeros: 0.5, 43200, -0.2.
std::string ShortNumber(double s) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4f", s);
  std::string t = buf;
  while (t.back() == '0') t.pop_back();
  // The zeros stop at the point, which keeps those of a whole number: 43200.0000 becomes 43200.
  // and then 43200.
  if (t.back() == '.') t.pop_back();
  return t;
}

}  // namespace

EdfSink::EdfSink(const std::string& path, bool overwrite, BlockSource& source, const ComputedOutput& output)
    : output_(path, overwrite), source_(source), computed_(output), scratch_(OpenScratchFile(path)) {}

EdfSink::~EdfSink() {
  if (scratch_) std::fclose(scratch_);
}

void EdfSink::take(const ComputedBlock& block) {
  const std::vector<double>& values = block.values;
  const BlockInfo& info = *block.source.info;
  // Group numbers must start at 1 and rise by one at a time, as one entry at most is added per
  // block. Blocks of groups 1, 1, 2 add entries at the first and the third.
  if (groupFirstSample_.size() < static_cast<size_t>(info.group)) {
    groupFirstSample_.push_back(done_);
    groupStart_.push_back(info.startSeconds);
  }
  std::vector<float> asFloat(values.begin(), values.end());
  if (std::fwrite(asFloat.data(), sizeof(float), asFloat.size(), scratch_) != asFloat.size())
    throw RecordingError(output_.finalPath() + ": cannot write the scratch file beside it (is the disk full?)");
  for (size_t i = 0; i < values.size(); ++i) {
    if (!std::isnan(values[i])) continue;
    const int64_t at = done_ + static_cast<int64_t>(i);
    // Positions count through the whole output, so a stretch can run on across a block boundary.
    // NaN at samples 10, 11, 12 and 20 gives the stretches (10, 3) and (20, 1).
    if (!noValue_.empty() && noValue_.back().first + noValue_.back().length == at)
      ++noValue_.back().length;
    else
      noValue_.push_back(Stretch{at, 1});
  }
  done_ += static_cast<int64_t>(values.size());
}

void EdfSink::finish() {
  FileRecording& recording = source_.recording();
  const std::vector<BlockInfo>& blocks = recording.blocks();
  const double rate = source_.signalInfo().sampleRate;
  const int64_t totalSamples = done_;
  // Every signal at the chosen rate goes into the file beside the result.
  std::vector<EdfOutputSignal> signals;
  for (const SignalInfo& s : recording.signals())
    signals.push_back(EdfOutputSignal{s.title, s.unit, std::min(s.physicalMin, s.physicalMax),
                                      std::max(s.physicalMin, s.physicalMax)});
  // The range is fixed before the values are seen; those beyond it are limited, and the count of
  // them is added to wrote_ at the end.
  signals.push_back(computed_.absorbance ? EdfOutputSignal{"Absorbance", "A", -0.2, 3.0}
                                         : EdfOutputSignal{"Transmittance", "%T", -20.0, 120.0});
  const int64_t groups = static_cast<int64_t>(groupFirstSample_.size());
  EdfRecordPlan plan;
  std::string why;
  // One annotation per group start and per stretch without a value, and
  // one for the padding of the last record.
  if (!PlanEdfRecords(rate, signals.size(), totalSamples, groups + static_cast<int64_t>(noValue_.size()) + 1, &plan,
                      &why))
    throw RecordingError(output_.finalPath() + ": cannot be written as EDF+: " + why + "; write CSV instead");
  const std::string note = std::string(computed_.name) + " of " + source_.signalInfo().title;
  EdfPlusWriter edf(output_.writePath(), signals, plan, recording.startDateTime(), note, output_.finalPath());
  // The annotation's position is in the output, where the gaps between groups are closed up, and
  // its text gives the time in the recording. A group starting at output sample 5000 at 1000
  // samples per second is marked at 5 s, whatever its recorded time.
  for (int64_t g = 0; g < groups; ++g)
    edf.annotate(static_cast<double>(groupFirstSample_[g]) / rate, -1,
                 "Group " + std::to_string(g + 1) + " recorded at +" + ShortNumber(groupStart_[g]) + " s");
  for (const Stretch& s : noValue_)
    edf.annotate(static_cast<double>(s.first) / rate, static_cast<double>(s.length) / rate, "No value");

  // A stream that was written to must be repositioned before it is read, and the values are needed
  // from the first one on.
  std::rewind(scratch_);
  const size_t n = recording.signals().size();
  // One column per recorded signal and a last one for the computed values. They are never resized,
  // so the pointers taken below stay valid for all blocks, none of which may be longer than
  // kMaxBlockLength.
  std::vector<std::vector<float>> columns(n + 1, std::vector<float>(kMaxBlockLength));
  std::vector<const float*> pointers;
  for (auto& c : columns) pointers.push_back(c.data());
  std::vector<size_t> copied;
  std::vector<float*> copiedColumns;
  for (size_t k = 0; k < n; ++k) {
    copied.push_back(k);
    copiedColumns.push_back(columns[k].data());
  }
  ProgressLine progress(stderr, "writing", static_cast<int>(blocks.size()), totalSamples);
  int64_t done = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const size_t length = static_cast<size_t>(blocks[b].length);
    recording.readBlockSignals(b, copied, copiedColumns.data());
    // The scratch file has no block marks: values match their samples only because blocks are read
    // back in the order and lengths in which take() wrote them.
    if (std::fread(columns[n].data(), sizeof(float), length, scratch_) != length)
      throw RecordingError(output_.finalPath() + ": cannot read back the scratch file beside it");
    edf.append(pointers, length);
    done += static_cast<int64_t>(length);
    progress.update(static_cast<int>(b + 1), done);
  }
  // Asked for after the last append and annotated before close().
  const int64_t padding = edf.paddingSamples();
  if (padding > 0)
    edf.annotate(static_cast<double>(totalSamples) / rate, static_cast<double>(padding) / rate,
                 "Padding, not recorded");
  edf.close();
  // The comparison adds 1 when there is padding: 2 groups, 3 stretches and padding make 6
  // annotations.
  wrote_ = "EDF+, " + std::to_string(signals.size()) + " signals, records of " + ShortNumber(plan.recordSeconds()) +
           " s, " + CountOf(groups + static_cast<int64_t>(noValue_.size()) + (padding > 0), "annotation", "annotations");
  for (size_t k = 0; k < signals.size(); ++k)
    if (edf.limitedSamples(k) > 0)
      wrote_ += "; " + std::to_string(edf.limitedSamples(k)) + " values of " + signals[k].label + " beyond " +
                ShortNumber(signals[k].physicalMin) + " .. " + ShortNumber(signals[k].physicalMax) +
                (signals[k].unit.empty() ? "" : " " + signals[k].unit) + " limited to that range";
}

}  // namespace vxhost
