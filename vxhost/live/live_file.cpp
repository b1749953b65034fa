/*
 * Lays out and fills the recording's output file: the constructor settles the computed channel's
 * scale, builds the header from the source's layout and opens the writer. Each record then passes
 * through one reused buffer, source levels first and computed levels last, before it goes to the
 * writer. Marks for stretches of samples run alongside, and become annotations timed by the list
 * of record onsets. That timing holds only while the onset list and the running sample count
 * advance together, record by record. finish() comes last, and the summary is meant to be read
 * after it.
 */
#include "live/live_file.h"

#include <algorithm>
#include <cmath>

#include "live/live_sources.h"
#include "pipeline/job_plan.h"
#include "recordings/computed_range.h"
#include "recordings/edf_header_number.h"
#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"
#include "steps/host_annotations.h"

namespace vxhost {

namespace {

// Room in each record on top of what the source asks for: a layout with 80 annotation bytes gets
// 592.
constexpr int32_t kHostAnnotationBytes = 512;

std::string Significant(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

// A value of one output turned into the other: the file keeps the output
// it was started with.
double InFileOutput(double v, bool fileAbsorbance, bool nowAbsorbance) {
  if (fileAbsorbance == nowAbsorbance || std::isnan(v)) return v;
  // 10 %T becomes 2 - log10(10) = 1 A, and the line below turns 1 A back into 10 %T. Zero or
  // negative transmittance has no logarithm, so it becomes NaN, a sample without a value.
  if (fileAbsorbance) return v > 0 ? 2.0 - std::log10(v) : std::nan("");
  return std::pow(10.0, 2.0 - v);
}

// A physical extreme as its 8-character header field holds it: the source's
// own value comes back as the text it was read from.
std::string HeaderNumberText(double v) {
  EdfHeaderNumber number;
  EdfHeaderNumberNearest(v, &number);
  return number.text;
}

}  // namespace

// The layout is kept by reference, not copied, so the caller's object must outlive this one.
LiveFile::LiveFile(const std::string& path, bool overwrite, bool bdf, const SourceLayout& layout, Host& host,
                   int16_t channel, bool fillPauses)
    : path_(path), layout_(layout) {
  EdfStreamLayout stream;
  EdfOutputHeader& h = stream.header;
  h.bdf = bdf;
  // The record length is counted in units of 10 microseconds: 100000 gives 1 s.
  h.recordSeconds = layout.recordTenMicroseconds * 1e-5;
  h.startDateTime = layout.startDateTime;
  h.identification.equipment = "vxhost";
  for (const LiveSignal& s : layout.signals) {
    EdfOutputSignal o;
    o.label = s.label;
    o.unit = s.unit;
    o.transducer = s.transducer;
    o.prefilter = s.prefilter;
    o.physicalMin = HeaderNumberText(s.physicalMin);
    o.physicalMax = HeaderNumberText(s.physicalMax);
    o.digitalMin = s.digitalMin;
    o.digitalMax = s.digitalMax;
    o.samplesPerRecord = s.samplesPerRecord;
    h.signals.push_back(o);
  }
  // Must run before computed_ is read below. It also runs before the writer is made, so a range
  // that cannot be planned throws before the output path is opened.
  planComputed(host, channel, bdf);
  const LiveSignal& chosen = layout.signals[layout.chosen];
  EdfOutputSignal c;
  c.label = computed_.label;
  c.unit = computed_.absorbance ? "AU" : "%T";
  c.transducer = kNoValueTransducer;
  EdfHeaderNumber min, max;
  EdfHeaderNumberNearest(computed_.scale.physicalMin, &min);
  EdfHeaderNumberNearest(computed_.scale.high, &max);
  c.physicalMin = min.text;
  c.physicalMax = max.text;
  c.digitalMin = computed_.scale.digitalMin;
  c.digitalMax = computed_.scale.digitalMax;
  c.samplesPerRecord = chosen.samplesPerRecord;
  // Added after every source signal, so its index equals layout.signals.size(); writeRecord and
  // writeFiller find its place in the buffer by that.
  h.signals.push_back(c);
  // Filled pauses leave no gaps between records, so the file is then declared continuous even when
  // the source can pause.
  stream.discontinuous = layout.discontinuous && !fillPauses;
  stream.annotationBytes = kHostAnnotationBytes + layout.annotationBytes;
  writer_ = std::make_unique<EdfStreamWriter>(path, stream, overwrite);
  record_.assign(static_cast<size_t>(writer_->recordValues()), 0);

  const int64_t spr = chosen.samplesPerRecord;
  const double rate = layout.rate(layout.chosen);
  // `end` is exclusive: samples 100 to 150 at 50 per second give a duration of 1 s. The callback
  // holds `this` and may run during encodeComputed or finish(), so the writer and onsets_ must
  // still be in use then.
  auto marks = [this, spr, rate](const char* text) {
    return std::make_unique<StretchMarks>(spr, [this, rate, text](int64_t first, int64_t end) {
      writer_->annotate(onsetOfSample(first), static_cast<double>(end - first) / rate, text);
      ++stretches_;
    });
  };
  noValueMarks_ = marks(kNoValueText);
  aboveMarks_ = marks(kAboveText);
  belowMarks_ = marks(kBelowText);
  badInput_ = marks("BAD_input");
}

LiveFile::~LiveFile() = default;

void LiveFile::planComputed(Host& host, int16_t channel, bool bdf) {
  const LiveSignal& s = layout_.signals[layout_.chosen];
  const LocalDataType* settings = host.channelSettings(channel);
  if (!settings) throw HostError("channel " + std::to_string(channel) + " has no settings to plan the file with");
  computed_.absorbance = settings->outputMode != kOutputTransmittance;
  computed_.decimals = std::clamp<int>(settings->conversion.UDecPlaces, 0, 9);
  // Where the digital minimum means "no value", no sample has that level.
  const double gain = (s.physicalMax - s.physicalMin) / static_cast<double>(int64_t{s.digitalMax} - s.digitalMin);
  // The range comes from running a few source levels through the host's own computation with the
  // current calibration, rather than every level the source can send.
  std::vector<float> candidates;
  for (int32_t level : BoundingLevels(s.digitalMin + (layout_.fromValues ? 1 : 0), s.digitalMax, s.digitalMin,
                                      s.physicalMin, gain, settings->conversion.UOffset, settings->conversion.UScale))
    candidates.push_back(s.physicalValue(level));
  ComputedScale chosen;
  if (!ChooseComputedScale(host.computedValuesOf(channel, 1, candidates), computed_.absorbance, computed_.decimals, bdf,
                           true, &chosen))
    throw RecordingError(path_ + ": the computed values reach " + Significant(chosen.low) + " to " +
                         Significant(chosen.high) + ", more than an 8-character header field holds");
  computed_.scale = chosen.scale;
  // With 3 decimals, half a unit of the last one is 0.0005.
  computed_.rangeNote = chosen.limited ? "limited so that one digital step is at most half a unit of the last of " +
                                             std::to_string(computed_.decimals) + " decimals"
                                       : "from the source's extreme levels";
  std::vector<std::string> taken;
  for (const LiveSignal& l : layout_.signals) taken.push_back(l.label);
  computed_.label = ComputedLabel(s.label, computed_.absorbance ? "A" : "%T", taken);
}

double LiveFile::onsetOfSample(int64_t sample) const {
  const int64_t spr = layout_.signals[layout_.chosen].samplesPerRecord;
  const double rate = layout_.rate(layout_.chosen);
  const int64_t record = sample / spr;
  const double within = static_cast<double>(sample % spr) / rate;
  // A written record uses its own onset, which keeps pauses in the timing. With 100 samples per 1
  // s record and onsets 0, 1 and 5, sample 250 lies in record 2 and gives 5.5 s.
  if (record < static_cast<int64_t>(onsets_.size())) return onsets_[static_cast<size_t>(record)] + within;
  // Later records are assumed to follow without a pause: in the same example sample 420 gives 5 +
  // 2 x 1 + 0.2 = 7.2 s. With nothing written yet, starting one record early puts record 0 exactly
  // at startOffset.
  const double last = onsets_.empty() ? layout_.startOffset - layout_.recordSeconds() : onsets_.back();
  return last + static_cast<double>(record - static_cast<int64_t>(onsets_.size()) + 1) * layout_.recordSeconds() +
         within;
}

void LiveFile::encodeComputed(const std::vector<double>& values, bool absorbance, int32_t valid, int32_t* out) {
  for (size_t i = 0; i < values.size(); ++i) {
    const double v = InFileOutput(values[i], computed_.absorbance, absorbance);
    int beyond;
    out[i] = computed_.scale.encode(v, &beyond);
    // Padding still needs a level in the buffer, but it is neither marked nor counted.
    if (static_cast<int32_t>(i) >= valid) continue;
    const int64_t at = written_ + static_cast<int64_t>(i);
    if (std::isnan(v)) {
      noValueMarks_->mark(at);
      ++noValue_;
    }
    if (beyond > 0) aboveMarks_->mark(at);
    if (beyond < 0) belowMarks_->mark(at);
    limited_ += beyond != 0;
  }
}

void LiveFile::writeRecord(double onset, const std::vector<std::vector<int32_t>>& levels,
                           const std::vector<double>& values, bool absorbance, int32_t valid) {
  // The onset goes in before encoding, because a mark closed there may ask for the time of a
  // sample in this very record.
  onsets_.push_back(onset);
  for (size_t k = 0; k < levels.size(); ++k)
    std::copy(levels[k].begin(), levels[k].end(),
              record_.begin() + static_cast<std::ptrdiff_t>(writer_->signalOffset(k)));
  encodeComputed(values, absorbance, valid, record_.data() + writer_->signalOffset(levels.size()));
  // Advanced only after encoding, which numbers its samples from the old count. `values` must hold
  // a full record of the chosen signal, padding included, or later samples would be timed by the
  // wrong record.
  written_ += static_cast<int64_t>(values.size());
  writer_->writeRecord(onset, record_.data());
}

void LiveFile::writeFiller(double onset) {
  onsets_.push_back(onset);
  for (size_t k = 0; k < layout_.signals.size(); ++k)
    std::fill_n(record_.begin() + static_cast<std::ptrdiff_t>(writer_->signalOffset(k)),
                layout_.signals[k].samplesPerRecord, layout_.signals[k].digitalMin);
  const size_t computed = layout_.signals.size();
  const int32_t spr = layout_.signals[layout_.chosen].samplesPerRecord;
  std::fill_n(record_.begin() + static_cast<std::ptrdiff_t>(writer_->signalOffset(computed)), spr,
              computed_.scale.digitalMin);
  // Filler counts as samples too, so that sample / spr still picks the matching entry of onsets_.
  written_ += spr;
  writer_->writeRecord(onset, record_.data());
}

void LiveFile::finish() {
  // Flushing can add annotations, so it has to precede the writer's own finish.
  for (StretchMarks* m : {noValueMarks_.get(), aboveMarks_.get(), belowMarks_.get(), badInput_.get()}) m->flush();
  writer_->finish();
}

std::string LiveFile::describe() const {
  std::string text = CountOf(writer_->recordsWritten(), "data record", "data records") + " of " +
                     ShortNumber(layout_.recordSeconds()) + " s, " +
                     CountOf(static_cast<int64_t>(layout_.signals.size()) + 1, "signal", "signals") + " (" +
                     computed_.label + " last), " + CountOf(writer_->annotationsWritten(), "annotation", "annotations");
  if (noValue_ > 0) text += "; " + CountOf(noValue_, "sample", "samples") + " without a value marked " + kNoValueText;
  if (limited_ > 0) text += "; " + std::to_string(limited_) + " values beyond the computed range limited to it";
  // Before finish() these may merely be waiting for a later record; only afterwards does the
  // wording hold.
  if (writer_->pendingAnnotations() > 0)
    text += "; " + CountOf(static_cast<int64_t>(writer_->pendingAnnotations()), "annotation", "annotations") +
            " found no room in the last record and are not in the file";
  return text;
}

}  // namespace vxhost
