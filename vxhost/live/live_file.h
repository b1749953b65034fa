// The file a live recording writes: EDF+ (BDF+ for 24-bit sources), record
// by record as records complete. Every signal of the source is copied level
// for level at its own rate; the computed channel follows them, its values
// turned into levels by a scale planned before the first record (the
// digital minimum means "no value"). Stretches without a value, beyond the
// scale's range, of bad input and of padding are marked as compute marks
// them; the host's own notes (the start, each calibration, each pause) and
// the source's annotations go in as they happen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "live/live_source.h"
#include "recordings/edf_stream_writer.h"
#include "sinks/edf_sink.h"

namespace vxhost {

// What the computed channel is in the file: its label, unit and scale.
struct ComputedSignal {
  std::string label;
  bool absorbance = true;  // A (else %T), fixed for the file
  int decimals = 3;
  EdfDigitalScale scale;
  std::string rangeNote;  // how its range was chosen, for the summary
};

class LiveFile {
 public:
  // Plans the computed signal from the channel's settings now (the host's
  // store holds block 1) and creates the file with its header, BDF+ with
  // `bdf`. Throws RecordingError naming the file.
  LiveFile(const std::string& path, bool overwrite, bool bdf, const SourceLayout& layout, Host& host, int16_t channel,
           bool fillPauses);
  ~LiveFile();

  const ComputedSignal& computed() const { return computed_; }
  const std::string& path() const { return path_; }

  void annotate(double onset, double duration, const std::string& text) { writer_->annotate(onset, duration, text); }
  // A sample (counted from the first, of the chosen signal) had no input value.
  void markBadInput(int64_t sample) { badInput_->mark(sample); }

  // One record: each source signal's levels, and the computed channel's
  // output values in `absorbance` (or %T) now; `valid` of them were
  // recorded, the rest is padding. Onset after the start date and time.
  void writeRecord(double onset, const std::vector<std::vector<int32_t>>& levels, const std::vector<double>& values,
                   bool absorbance, int32_t valid);
  // A record of a pause, nothing recorded: every signal at its digital
  // minimum (--fill-gaps, for a continuous file).
  void writeFiller(double onset);
  int64_t records() const { return writer_->recordsWritten(); }
  int64_t noValueSamples() const { return noValue_; }
  int64_t limitedSamples() const { return limited_; }
  // Closes every open stretch and writes the record count.
  void finish();
  // What the file holds, for the summary.
  std::string describe() const;

 private:
  void planComputed(Host& host, int16_t channel, bool bdf);
  void encodeComputed(const std::vector<double>& values, bool absorbance, int32_t valid, int32_t* out);
  double onsetOfSample(int64_t sample) const;

  std::string path_;
  const SourceLayout& layout_;
  ComputedSignal computed_;
  std::unique_ptr<EdfStreamWriter> writer_;
  std::vector<int32_t> record_;
  std::vector<double> onsets_;  // of every record written
  std::unique_ptr<StretchMarks> noValueMarks_, aboveMarks_, belowMarks_, badInput_;
  int64_t written_ = 0;  // chosen samples in the records written
  int64_t noValue_ = 0, limited_ = 0;
  int64_t stretches_ = 0;
};

}  // namespace vxhost
