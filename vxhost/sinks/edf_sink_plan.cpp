// What the EDF+ result's header needs, worked out before the first block:
// the signals copied or written from values, the computed signals' ranges,
// the records and their times, and the annotation signal's size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "pipeline/job_plan.h"
#include "recordings/computed_range.h"
#include "recordings/edf_header.h"
#include "recordings/edf_header_number.h"
#include "recordings/edf_identification.h"
#include "recordings/edf_reader.h"
#include "recordings/text_numbers.h"
#include "sinks/edf_sink.h"
#include "steps/host_annotations.h"

namespace vxhost {

namespace {

// Goes into the transducer field of signals written from values, whose lowest digital level is
// kept for missing samples; copied signals keep their own transducer text.
constexpr const char* kNoValueTransducer = "vxhost compute; digital minimum = no value";

// How a signal written from values stands in the header, for the summary:
// its header range, a unit changed to fit it, its digital step, and whether
// that step is coarser than the digits its text column printed.
std::string SignalLine(const EdfOutputSignal& o, const EdfDigitalScale& scale, const EdfHeaderNumber& min,
                       const EdfHeaderNumber& max, const std::string& valueUnit, double factor, double printedStep) {
  const std::string unit = o.unit.empty() ? "" : " " + o.unit;
  std::string line = "signal " + o.label + ": " + min.text + " .. " + max.text + unit;
  if (factor != 1)
    line += " (its " + (valueUnit.empty() ? std::string("values") : valueUnit + " values") + " x " +
            ThreeSignificantDigits(factor) + ", so that EDF's 8-character range fields hold them)";
  line += ", digital step " + ThreeSignificantDigits(scale.step) + unit;
  // The step is in header units; dividing by the factor brings it back to the column's unit. A
  // step of 0.5 mV for a column in volts (factor 1000) is 0.0005 V, coarser than printed steps of
  // 0.0001 V. The small margin keeps equal steps, off by rounding, from being reported, and a
  // printedStep of 0 turns the remark off.
  if (printedStep > 0 && scale.step / factor > printedStep * (1 + 1e-9))
    line += "; coarser than the " + ThreeSignificantDigits(printedStep) + (valueUnit.empty() ? "" : " " + valueUnit) +
            " its column prints, so its values are rounded to that step (CSV output keeps every printed digit; a "
            ".bdf output has 256 times finer steps)";
  return line;
}

// The start date and time moved on by whole seconds.
std::string MovedStart(std::string start, double seconds) {
  if (start.empty()) start = "1985-01-01 00:00:00";
  if (seconds == 0) return start;
  struct tm t = {};
  std::sscanf(start.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
  // struct tm counts years from 1900 and months from 0. timegm() and gmtime_r() both work in UTC,
  // so no daylight saving change shifts the result: 2020-12-31 23:59:58 moved on by 3 s gives
  // 2021-01-01 00:00:01.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  const time_t moved = timegm(&t) + static_cast<time_t>(seconds);
  struct tm m = {};
  gmtime_r(&moved, &m);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &m);
  return buf;
}

}  // namespace

std::string FileUnitOf(const ComputedOutput& output) { return output.absorbance ? "AU" : output.unit; }

void EdfSink::planTimes() {
  // The header starts at the recording's start moved on by the whole
  // seconds before its first sample, so that the first record's onset is
  // the sub-second start; every time keeps its distance from the start.
  const double offset = source_.startOffsetSeconds();
  // Rounded down, not towards zero, so firstOnset_ is at least 0 and below 1 even for a negative
  // offset: 12.3 gives 12 and 0.3, and -0.25 gives -1 and 0.75.
  shift_ = std::floor(offset);
  firstOnset_ = offset - shift_;
  header_.startDateTime = MovedStart(source_.recording().startDateTime(), shift_);
  int64_t sample = 0;
  int32_t group = 0;
  for (const BlockInfo& b : source_.blocks()) {
    // Groups are numbered from 1 in block order, so the initial 0 makes the first block open one.
    // take() finds a group again as its number minus 1, which relies on numbers without holes.
    if (b.group != group) {
      group = b.group;
      groups_.push_back(Group{sample, 0, offset + b.startSeconds - shift_});
    }
    groups_.back().samples += b.length;
    sample += b.length;
  }
}

void EdfSink::planCopy() {
  const EdfReader& edf = *source_.edfReader();
  const EdfHeader& h = edf.header();
  const std::string& out = output_.finalPath();
  copied_ = EdfDataSignals(edf);
  if (copied_.size() + outputs_.size() > static_cast<size_t>(kEdfMaxSignals))
    throw RecordingError(out + ": the recording has " + std::to_string(copied_.size()) +
                         " signals; with the computed ones they are more than the " + std::to_string(kEdfMaxSignals) +
                         " a result holds; write CSV instead");
  header_.recordSeconds = h.recordSeconds;
  header_.identification = IdentificationOf(h);
  for (size_t k : copied_) {
    const EdfSignalHeader& s = h.signals[k];
    EdfOutputSignal o;
    o.label = s.label;
    o.unit = s.unit;
    o.transducer = s.transducer;
    o.prefilter = s.prefilter;
    // The physical limits are rewritten as the nearest number the 8-character field holds, while
    // the digital limits pass unchanged, so the copied samples need no conversion.
    EdfHeaderNumber min, max;
    if (!EdfHeaderNumberNearest(s.physicalMin, &min) || !EdfHeaderNumberNearest(s.physicalMax, &max))
      throw RecordingError(out + ": signal '" + s.label + "' has a physical range that no 8-character field holds");
    o.physicalMin = min.text;
    o.physicalMax = max.text;
    o.digitalMin = static_cast<int32_t>(s.digitalMin);
    o.digitalMax = static_cast<int32_t>(s.digitalMax);
    o.samplesPerRecord = static_cast<int32_t>(s.samplesPerRecord);
    header_.signals.push_back(o);
  }
  // The computed signal takes over the samples per record of the source's signal: 512 samples in
  // records of 2 s give a rate_ of 256 Hz.
  computedSpr_ = h.signals[source_.edfSignal()].samplesPerRecord;
  rate_ = static_cast<double>(computedSpr_) / h.recordSeconds;
  planCopyRecords();
}

void EdfSink::planCopyRecords() {
  const EdfReader& edf = *source_.edfReader();
  const EdfHeader& h = edf.header();
  const std::string& out = output_.finalPath();
  // Starts at 1 so that the division below is defined even without a copied signal. Records of 1 s
  // whose fastest signal has 500 samples give a tolerance of 1 ms.
  int64_t fastest = 1;
  for (size_t k : copied_) fastest = std::max(fastest, h.signals[k].samplesPerRecord);
  // Half a sample of the fastest signal: closer than that, records follow on.
  const double tolerance = 0.5 * h.recordSeconds / static_cast<double>(fastest);
  const std::vector<EdfRecordRun>& runs = edf.runs();
  header_.discontinuous = runs.size() > 1 && !fillGaps_;
  header_.records = h.records;
  if (fillGaps_) fillBefore_.assign(static_cast<size_t>(h.records), 0);
  for (size_t i = 1; i < runs.size(); ++i) {
    // With records of 1 s, a run of 60 from 0 s ends at 60 s. If the next starts at 63 s, the gap
    // is 3 s: with --fill-gaps, fillBefore_ of that run's first record becomes 3, the file gets 3
    // more records, and gaps_ notes 3 s from 60 s, less shift_.
    const double end = runs[i - 1].onsetSeconds + static_cast<double>(runs[i - 1].records) * h.recordSeconds;
    const double gap = runs[i].onsetSeconds - end;
    const std::string record = "data record " + std::to_string(runs[i].firstRecord + 1);
    if (gap < -tolerance)
      throw RecordingError(out + ": " + record + " starts at " + ShortNumber(runs[i].onsetSeconds) +
                           " s, before the record before it ends (" + ShortNumber(end) +
                           " s); EDF+ cannot keep such times: write CSV instead");
    if (!fillGaps_) continue;
    const double whole = std::round(gap / h.recordSeconds);
    if (std::fabs(gap - whole * h.recordSeconds) > tolerance)
      throw RecordingError(out + ": --fill-gaps: the gap of " + ShortNumber(gap) + " s before " + record +
                           " is not a whole number of the recording's " + ShortNumber(h.recordSeconds) +
                           " s records, so a continuous file cannot keep its times; leave out --fill-gaps for "
                           "EDF+D, which keeps them, or write CSV");
    fillBefore_[static_cast<size_t>(runs[i].firstRecord)] = static_cast<int64_t>(whole);
    header_.records += static_cast<int64_t>(whole);
    // A gap below the tolerance rounds to 0 records; it gets no filler and no gap annotation.
    if (whole > 0) gaps_.push_back({end - shift_, whole * h.recordSeconds});
  }
}

bool EdfSink::planStretchesOfValues(std::vector<EdfStretch>* stretchesOut, EdfStretch* allOut) {
  const std::string& out = output_.finalPath();
  // Groups that follow each other without a gap are one stretch of
  // records; with --fill-gaps the gaps between stretches are whole samples
  // without a value, and otherwise each stretch starts at its own onset.
  fillBefore_.assign(groups_.size(), 0);
  startsStretch_.assign(groups_.size(), 0);
  bool gaps = false;
  for (size_t g = 1; g < groups_.size(); ++g) {
    const double end = groups_[g - 1].start + static_cast<double>(groups_[g - 1].samples) / rate_;
    // Counted in samples, so the limits below are thousandths of a sample. At 200 Hz, a group
    // ending at 10 s and the next starting at 10.5 s give 100 samples to fill; with --fill-gaps, a
    // gap of 100.4 samples is refused.
    const double gap = (groups_[g].start - end) * rate_;
    if (std::fabs(gap) <= 1e-3) continue;
    startsStretch_[g] = 1;
    gaps = true;
    if (!fillGaps_) continue;
    const double whole = std::round(gap);
    if (std::fabs(gap - whole) > 1e-3 || whole < 0)
      throw RecordingError(out + ": --fill-gaps: the gap before block group " + std::to_string(g + 1) + " lasts " +
                           ShortNumber(gap) +
                           " samples, not a whole number, so a continuous file cannot keep its "
                           "times; leave out --fill-gaps for EDF+D, which keeps them, or write CSV");
    fillBefore_[g] = static_cast<int64_t>(whole);
    gaps_.push_back({end, whole / rate_});
  }
  const bool continuous = fillGaps_ || !gaps;
  header_.discontinuous = !continuous;
  std::vector<EdfStretch>& stretches = *stretchesOut;
  EdfStretch& all = *allOut;
  for (size_t g = 0; g < groups_.size(); ++g) {
    // `all` counts the filler samples too, as they take room in a continuous file's records;
    // `stretches` holds real samples alone.
    all.samples += groups_[g].samples + fillBefore_[g];
    if (g == 0 || startsStretch_[g]) {
      // Measured from start to start, gap included. The last stretch keeps HUGE_VAL, having none
      // after it. stretchStart_ serves as a scratch value in this loop.
      if (!stretches.empty()) stretches.back().secondsToNext = groups_[g].start - stretchStart_;
      stretches.push_back(EdfStretch{0, HUGE_VAL});
      stretchStart_ = groups_[g].start;
    }
    stretches.back().samples += groups_[g].samples;
  }
  // Set back to the first stretch, from which writeRecord() counts EDF+D onsets until
  // startGroupOfValues() moves on.
  stretchStart_ = groups_.empty() ? 0 : groups_.front().start;
  return continuous;
}

void EdfSink::planFromValues() {
  const std::string& out = output_.finalPath();
  const std::vector<SignalInfo>& signals = source_.recording().signals();
  rate_ = source_.signalInfo().sampleRate;
  const int32_t digitalMin = bdf_ ? -8388608 : -32768, digitalMax = bdf_ ? 8388607 : 32767;
  if (signals.size() + outputs_.size() > static_cast<size_t>(kEdfMaxSignals))
    throw RecordingError(out + ": the recording has " + std::to_string(signals.size()) +
                         " signals; with the computed ones they are more than the " + std::to_string(kEdfMaxSignals) +
                         " a result holds; write CSV instead");
  std::vector<EdfStretch> stretches;
  EdfStretch all;
  const bool continuous = planStretchesOfValues(&stretches, &all);
  EdfRecordPlan plan;
  std::string why;
  // The 3 or 2 is the bytes per sample. A continuous file is planned as one long stretch, an EDF+D
  // file stretch by stretch, since each one there begins a new record.
  if (!PlanEdfRecords(rate_, signals.size() + outputs_.size(), bdf_ ? 3 : 2,
                      continuous ? std::vector<EdfStretch>{all} : stretches, continuous, &plan, &why))
    throw RecordingError(out + ": cannot be written as EDF+: " + why + "; write CSV instead");
  header_.recordSeconds = plan.recordSeconds();
  header_.records = plan.records;
  header_.identification.equipment = "vxhost";
  for (const SignalInfo& s : signals) {
    const double low = std::min(s.physicalMin, s.physicalMax), high = std::max(s.physicalMin, s.physicalMax);
    // The unit first: another SI prefix where 8 characters would not tell
    // the signal's values apart in its own.
    EdfHeaderRange range;
    if (!FitEdfHeaderRange(s.title, s.unit, low, high, &range, &why))
      throw RecordingError(out + ": cannot be written as EDF+: " + why + "; write CSV instead");
    EdfOutputSignal o;
    o.label = s.title;
    o.unit = range.unit;
    o.samplesPerRecord = plan.samplesPerRecord;
    EdfDigitalScale scale;
    EdfHeaderNumber min, max;
    // The bounds are converted to the header's unit first, so the scale fits values only after
    // writeValuesOfBlock() has multiplied them by the same factor.
    if (!ChooseEdfDigitalScale(low * range.scale, high * range.scale, digitalMin, digitalMax, &scale, &min, &max))
      throw RecordingError(out + ": cannot be written as EDF+: signal '" + s.title + "': its range " +
                           ThreeSignificantDigits(low) + " .. " + ThreeSignificantDigits(high) +
                           " has no form in EDF's 8-character header fields; write CSV instead");
    o.physicalMin = min.text;
    o.physicalMax = max.text;
    o.digitalMin = digitalMin;
    o.digitalMax = digitalMax;
    o.transducer = kNoValueTransducer;
    header_.signals.push_back(o);
    // scales_, valueScales_ and header_.signals grow together, so index k means the same signal in
    // writeValuesOfBlock().
    scales_.push_back(scale);
    valueScales_.push_back(range.scale);
    details_.push_back(SignalLine(o, scale, min, max, s.unit, range.scale, s.printedStep));
  }
  // One count for the recorded and the computed signals: they share the rate, and so one filled_
  // serves them all.
  computedSpr_ = plan.samplesPerRecord;
}

namespace {

// The source values whose results bound a computed signal: its extreme
// values and, where the source stores levels, those beside the level of 0
// %T, whose absorbance is the largest one a sample can have. The transform
// is monotonic, so the computed values lie between the results.
std::vector<float> BoundingCandidates(const BlockSource& source, size_t channel, const ComputedOutput& computed) {
  const EdfReader* edf = source.edfReader();
  if (!edf) {
    const SignalInfo& info = source.channelInfo(channel);
    // Without stored levels there is just the stated range to go by, which single values may pass;
    // planComputedRange() then allows for marks at both ends.
    return {static_cast<float>(info.physicalMin), static_cast<float>(info.physicalMax)};
  }
  const size_t k = source.channelEdfSignal(channel);
  const EdfSignalHeader& s = edf->header().signals[k];
  std::vector<float> candidates;
  // An 8-character header field holds no number beyond 32 bits.
  const int32_t digitalMin = static_cast<int32_t>(s.digitalMin), digitalMax = static_cast<int32_t>(s.digitalMax);
  for (int32_t level :
       BoundingLevels(digitalMin, digitalMax, digitalMin, s.physicalMin, edf->gain(k), computed.offset, computed.scale))
    candidates.push_back(edf->physicalValue(k, level));
  return candidates;
}

}  // namespace

void EdfSink::planComputedRange(BlockComputation& computation, size_t channel) {
  const ComputedOutput& computed = outputs_[channel];
  const std::string& out = output_.finalPath();
  const EdfReader* edf = source_.edfReader();
  // Absorbance from a source without levels has no largest value to rely on, as it grows without
  // limit towards 0 %T. An EDF or BDF source bounds it by the level next to 0 %T, and a result
  // that is not absorbance counts as bounded either way.
  const bool bounded = edf != nullptr || !computed.absorbance;
  // The candidates go through the computation itself, so the bound comes from the same transform
  // as the samples.
  const std::vector<double> bound =
      computation.computeValuesOf(0, BoundingCandidates(source_, channel, computed), channel);
  ComputedScale chosen;
  if (!ChooseComputedScale(bound, computed.absorbance, computed.decimals, bdf_, bounded, &chosen))
    throw RecordingError(out + ": the computed values reach " + ThreeSignificantDigits(chosen.low) + " to " +
                         ThreeSignificantDigits(chosen.high) + " " + computed.unit +
                         ", more than an 8-character header field holds; write CSV instead");
  std::string rangeFrom = edf ? "from the source's extreme digital levels" : "from the source's range";
  if (chosen.limited) {
    const std::string decimals = std::to_string(computed.decimals) + " decimals";
    rangeFrom = bounded ? "limited so that one digital step is at most half a unit of the last of " + decimals
                        : "as wide as steps of half a unit of the last of " + decimals + " allow";
  }
  // Values beyond the source's own range (CSV rows outside their input
  // range) may pass either end.
  belowRange_ = !edf;
  // Collected over the channels: one that can be limited above is enough for planAnnotationBytes()
  // to reserve room for such marks on every channel. belowRange_ depends on the source alone and
  // is the same for each.
  aboveRange_ = aboveRange_ || chosen.limited || chosen.lowered || !edf;
  const EdfDigitalScale& scale = chosen.scale;
  const EdfHeaderNumber &min = chosen.min, &max = chosen.max;
  EdfOutputSignal o;
  std::vector<std::string> taken;
  // Labels of the copied or recorded signals and of computed channels planned earlier, so that the
  // new label can differ from them.
  for (const EdfOutputSignal& s : header_.signals) taken.push_back(s.label);
  o.label = ComputedLabel(source_.channelInfo(channel).title, computed.unit, taken);
  o.unit = FileUnitOf(computed);
  o.physicalMin = min.text;
  o.physicalMax = max.text;
  o.digitalMin = scale.digitalMin;
  o.digitalMax = scale.digitalMax;
  o.samplesPerRecord = static_cast<int32_t>(computedSpr_);
  o.transducer = kNoValueTransducer;
  header_.signals.push_back(o);
  scales_.push_back(scale);
  details_.push_back(SignalLine(o, scale, min, max, o.unit, 1, 0) + ", " + rangeFrom +
                     "; its digital minimum marks samples without a value");
}

int32_t EdfSink::planAnnotationBytes() const {
  // Every list the file can get, by its bytes: the recording's own
  // annotations, how it was made, padding and gaps, and the stretches,
  // merged to at most one of each kind per record (and group).
  const Group& last = groups_.back();
  // One record more than the last sample, because padding can run on to the end of a record.
  double latest = last.start + static_cast<double>(last.samples) / rate_ + header_.recordSeconds;
  for (const auto& gap : gaps_) latest = std::max(latest, gap.first + gap.second);
  const double longestSpan = latest - groups_.front().start;
  int64_t total = 0, longest = 0;
  auto add = [&](int64_t bytes, int64_t count) {
    total += bytes * count;
    if (count > 0) longest = std::max(longest, bytes);
  };
  const int64_t timeBytes = EdfSecondsTextBytes(std::max(latest, longestSpan));
  // Onset and duration at their greatest width, the separators, the text and the closing zero
  // byte: with timeBytes 10 and a text of 7 bytes, 20 + 3 + 7 + 1 = 31.
  auto listBytes = [&](const std::string& text) { return 2 * timeBytes + 3 + static_cast<int64_t>(text.size()) + 1; };
  for (const FileAnnotation& a : AnnotationsOf(source_.recording())) {
    int64_t replaced = 0;
    const std::string text = CleanEdfAnnotationText(a.text, &replaced);
    add(EdfTalBytes(a.onsetSeconds - shift_, a.durationSeconds, text), 1);
  }
  for (size_t k = 0; k < outputs_.size(); ++k)
    for (const std::string& note : calibrationNotes(k)) add(listBytes(note), 1);
  // In EDF+D each group may end in a padded record, in a continuous file just the last one.
  add(listBytes(kPaddingText), header_.discontinuous ? static_cast<int64_t>(groups_.size()) : 1);
  add(listBytes(kGapText), static_cast<int64_t>(gaps_.size()));
  // StretchMarks merges marks closer than a record's samples, so n records of a group hold about n
  // stretches at most, and the extra one per group covers a part-filled record; 100 records in 3
  // groups give 103 per kind and channel.
  const int64_t stretches = header_.records + static_cast<int64_t>(groups_.size());
  for (size_t k = 0; k < outputs_.size(); ++k) {
    const std::string label = outputs_.size() == 1 ? "" : " " + header_.signals[computedSignal(k)].label;
    add(listBytes(kNoValueText + label), stretches);
    if (aboveRange_) add(listBytes(kAboveText + label), stretches);
    if (belowRange_) add(listBytes(kBelowText + label), stretches);
  }
  // The size is worked out per record from the total bytes, the longest single list, and timeBytes
  // + 3 for the record's own time entry: its onset, two separators and a zero byte.
  return EdfAnnotationBytesFor(header_.records, total, longest, timeBytes + 3, bdf_);
}

}  // namespace vxhost
