#include "sinks/edf_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "recordings/edf_header.h"
#include "recordings/edf_header_number.h"
#include "recordings/edf_reader.h"
#include "recordings/text_numbers.h"
#include "sinks/edf_header_text.h"
#include "steps/host_annotations.h"
#include "pipeline/job_plan.h"

namespace vxhost {

namespace {

constexpr const char* kNoValueTransducer = "vxhost compute; digital minimum = no value";

}  // namespace

EdfSink::EdfSink(const std::string& path, bool overwrite, bool bdf, const BlockSource& source,
                 BlockComputation& computation, bool writerThread)
    : FileSink(path, overwrite), source_(source), bdf_(bdf) {
  for (size_t k = 0; k < computation.channelCount(); ++k) outputs_.push_back(computation.output(k));
  const EdfReader* edf = source.edfReader();
  copy_ = edf != nullptr;
  if (copy_ && edf->header().bdf && !bdf)
    throw RecordingError(path + ": the recording is BDF, whose 24-bit samples EDF's 16 bits cannot hold; write a "
                                ".bdf file (BDF+) instead");
  header_.bdf = bdf;
  if (copy_)
    planCopy();
  else
    planFromValues();
  for (size_t k = 0; k < outputs_.size(); ++k) planComputedRange(computation, k);
  limited_.assign(scales_.size(), 0);
  planTimes(&header_);

  // Annotations: those of the recording, one per group, three for the
  // calibration and the padding are known now; stretches without a value
  // and out of range ones are merged to at most one of each per record.
  const int64_t inputAnnotations = copy_ ? static_cast<int64_t>(edf->annotations().size()) : 0;
  const int64_t groups = source.blocks().empty() ? 0 : source.blocks().back().group;
  const int64_t channels = static_cast<int64_t>(outputs_.size());
  const int64_t fixed = inputAnnotations + groups + 3 * channels + (copy_ ? 0 : 1);
  const int64_t perRecord = (1 + aboveRange_ + belowRange_) * channels;
  header_.annotationSignals = EdfAnnotationSignalsFor(fixed + perRecord * records_, records_);
  if (header_.annotationSignals == 0)
    throw RecordingError(path + ": its " + std::to_string(fixed + perRecord * records_) + " annotations at most do not fit the " +
                         std::to_string(kEdfMaxAnnotationSignals) + " annotation signals EDF+ allows in " +
                         CountOf(records_, "record", "records") + "; write CSV instead");
  int64_t recordBytes = header_.annotationSignals * kEdfAnnotationSignalBytes;
  for (const EdfOutputSignal& s : header_.signals) recordBytes += int64_t{s.samplesPerRecord} * (bdf ? 3 : 2);
  if (recordBytes > kEdfMaxRecordBytes)
    throw RecordingError(path + ": a data record would hold " + std::to_string(recordBytes) + " bytes, more than the " +
                         std::to_string(kEdfMaxRecordBytes / (1024 * 1024)) + " MiB EDFlib writes; write CSV instead");

  writer_ = std::make_unique<EdfPlusWriter>(output_.writePath(), header_, output_.finalPath());
  record_.assign(static_cast<size_t>(writer_->samplesPerRecord()), 0);
  // With several computed signals, each one's stretches name it.
  auto stretch = [this](int kind, std::string text) {
    return std::make_unique<StretchMarks>(computedSpr_, [this, kind, text](int64_t first, int64_t end) {
      batch_.notes.push_back({static_cast<double>(first) / rate_, static_cast<double>(end - first) / rate_, text});
      ++stretchAnnotations_[kind];
    });
  };
  for (size_t k = 0; k < outputs_.size(); ++k) {
    const std::string label = outputs_.size() == 1 ? "" : " " + header_.signals[computedSignal(k)].label;
    ChannelMarks marks;
    marks.noValue = stretch(0, kNoValueText + label);
    marks.above = stretch(1, kAboveText + label);
    marks.below = stretch(2, kBelowText + label);
    marks_.push_back(std::move(marks));
  }
  annotateAtStart();
  if (copy_) carryAnnotations();
  writing_ = std::make_unique<EdfRecordThread>(*writer_, writerThread);
}

EdfSink::~EdfSink() = default;

SourceNeeds EdfSink::needs() const {
  SourceNeeds n;
  n.records = copy_;
  n.columns = !copy_;
  return n;
}

void EdfSink::planCopy() {
  const EdfReader& edf = *source_.edfReader();
  const EdfHeader& h = edf.header();
  const std::string& out = output_.finalPath();
  copied_ = EdfDataSignals(edf);
  if (copied_.size() + outputs_.size() > static_cast<size_t>(kEdfMaxSignals))
    throw RecordingError(out + ": the recording has " + std::to_string(copied_.size()) + " signals; with the computed one "
                               "they are more than the " + std::to_string(kEdfMaxSignals) +
                               " EDFlib writes; write CSV instead");
  const double duration = std::round(h.recordSeconds * 1e5);
  if (duration < 100 || duration > 6000000 || std::fabs(duration * 1e-5 - h.recordSeconds) > 1e-9)
    throw RecordingError(out + ": the recording's data records last " + Significant(h.recordSeconds) +
                         " s; EDFlib writes records of 0.001 to 60 s in steps of 10 us; write CSV instead");
  header_.recordDurationTenMicroseconds = static_cast<int32_t>(duration);
  header_.identification = IdentificationOf(h);
  for (size_t k : copied_) {
    const EdfSignalHeader& s = h.signals[k];
    EdfOutputSignal o;
    o.label = s.label;
    o.unit = s.unit;
    o.transducer = s.transducer;
    o.prefilter = s.prefilter;
    EdfHeaderNumber min, max;
    if (!EdfHeaderNumberNearest(s.physicalMin, &min) || !EdfHeaderNumberNearest(s.physicalMax, &max))
      throw RecordingError(out + ": signal '" + s.label + "' has a physical range that no 8-character field holds");
    o.physicalMin = min.forEdflib;
    o.physicalMax = max.forEdflib;
    o.digitalMin = static_cast<int32_t>(s.digitalMin);
    o.digitalMax = static_cast<int32_t>(s.digitalMax);
    o.samplesPerRecord = static_cast<int32_t>(s.samplesPerRecord);
    header_.signals.push_back(o);
  }
  computedSpr_ = h.signals[source_.edfSignal()].samplesPerRecord;
  records_ = h.records;
  rate_ = static_cast<double>(computedSpr_) / h.recordSeconds;
}

void EdfSink::planFromValues() {
  const std::string& out = output_.finalPath();
  const std::vector<SignalInfo>& signals = source_.recording().signals();
  rate_ = source_.signalInfo().sampleRate;
  const int32_t digitalMin = bdf_ ? -8388608 : -32768, digitalMax = bdf_ ? 8388607 : 32767;
  if (signals.size() + outputs_.size() > static_cast<size_t>(kEdfMaxSignals))
    throw RecordingError(out + ": the recording has " + std::to_string(signals.size()) +
                         " signals; with the computed one they are more than the " + std::to_string(kEdfMaxSignals) +
                         " EDFlib writes; write CSV instead");
  EdfRecordPlan plan;
  std::string why;
  // The annotations a record may need: a stretch without a value and one
  // beyond either end of the computed range.
  const int64_t groups = source_.blocks().empty() ? 0 : source_.blocks().back().group;
  if (!PlanEdfRecords(rate_, signals.size() + outputs_.size(), bdf_ ? 3 : 2, source_.totalSamples(),
                      groups + 1 + 3 * static_cast<int64_t>(outputs_.size()), 3 * static_cast<int64_t>(outputs_.size()),
                      &plan, &why))
    throw RecordingError(out + ": cannot be written as EDF+: " + why + "; write CSV instead");
  header_.recordDurationTenMicroseconds = plan.durationTenMicroseconds;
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
    if (!ChooseEdfDigitalScale(low * range.scale, high * range.scale, digitalMin, digitalMax, &scale, &min, &max))
      throw RecordingError(out + ": cannot be written as EDF+: signal '" + s.title + "': its range " +
                           Significant(low) + " .. " + Significant(high) +
                           " has no form in EDF's 8-character header fields; write CSV instead");
    o.physicalMin = min.forEdflib;
    o.physicalMax = max.forEdflib;
    o.digitalMin = digitalMin;
    o.digitalMax = digitalMax;
    o.transducer = kNoValueTransducer;
    header_.signals.push_back(o);
    scales_.push_back(scale);
    valueScales_.push_back(range.scale);
    details_.push_back(SignalLine(o, scale, min, max, s.unit, range.scale, s.printedStep));
  }
  computedSpr_ = plan.samplesPerRecord;
  records_ = plan.records;
}

namespace {

// The source values whose results bound a computed signal's: the source's
// extreme values and, where the source stores levels, those beside the
// level of 0 %T, whose absorbance is the largest one a sample can have. The
// transform is monotonic, so the computed values lie between the results.
std::vector<float> RangeCandidates(const BlockSource& source, size_t channel, const ComputedOutput& computed) {
  std::vector<float> candidates;
  const SignalInfo& info = source.channelInfo(channel);
  const EdfReader* edf = source.edfReader();
  if (!edf) return {static_cast<float>(info.physicalMin), static_cast<float>(info.physicalMax)};
  const size_t k = source.channelEdfSignal(channel);
  const EdfSignalHeader& s = edf->header().signals[k];
  auto add = [&](double level) {
    level = std::clamp(level, static_cast<double>(s.digitalMin), static_cast<double>(s.digitalMax));
    candidates.push_back(edf->physicalValue(k, static_cast<int32_t>(level)));
  };
  add(static_cast<double>(s.digitalMin));
  add(static_cast<double>(s.digitalMax));
  if (computed.scale != 0 && std::isfinite(computed.scale)) {
    const double zeroReading = -computed.offset / computed.scale;
    const double level = std::floor((zeroReading - s.physicalMin) / edf->gain(k)) + static_cast<double>(s.digitalMin);
    if (std::isfinite(level))
      for (int d = -2; d <= 3; ++d) add(level + d);
  }
  return candidates;
}

}  // namespace

void EdfSink::planComputedRange(BlockComputation& computation, size_t channel) {
  const ComputedOutput& computed = outputs_[channel];
  const std::string& out = output_.finalPath();
  const int32_t digitalMin = bdf_ ? -8388608 : -32768, digitalMax = bdf_ ? 8388607 : 32767;
  const EdfReader* edf = source_.edfReader();
  const bool bounded = edf != nullptr || !computed.absorbance;
  const std::vector<float> candidates = RangeCandidates(source_, channel, computed);
  const std::vector<double> bound = computation.computeValuesOf(0, candidates, channel);
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (double v : bound)
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  if (!(low <= high)) {
    // No candidate has a value: every sample of the recording lies at or
    // below 0 %T. The usual range then serves.
    low = computed.absorbance ? -0.2 : -20;
    high = computed.absorbance ? 3.0 : 120;
  }
  const double halfUnit = 0.5 * std::pow(10.0, -computed.decimals);
  const double maxSpan = halfUnit * (static_cast<double>(digitalMax) - digitalMin - 1) * (1 - 1e-6);
  std::string rangeFrom = edf ? "from the source's extreme digital levels" : "from the source's range";
  if (!bounded || high - low > maxSpan) {
    high = low + maxSpan;
    aboveRange_ = true;
    const std::string decimals = std::to_string(computed.decimals) + " decimals";
    rangeFrom = bounded ? "limited so that one digital step is at most half a unit of the last of " + decimals
                        : "as wide as steps of half a unit of the last of " + decimals + " allow";
  }
  // Values beyond the source's own range (CSV rows outside their input
  // range) may pass either end.
  belowRange_ = !edf;
  aboveRange_ = aboveRange_ || !edf;
  EdfDigitalScale scale;
  EdfHeaderNumber min, max;
  // The header's 8-character numbers round the range outward, which may
  // make a step a hair coarser than allowed; the top then comes down.
  for (int attempt = 0;; ++attempt) {
    if (!ChooseEdfDigitalScale(low, high, digitalMin, digitalMax, &scale, &min, &max))
      throw RecordingError(out + ": the computed values reach " + Significant(low) + " to " + Significant(high) + " " +
                           computed.unit + ", more than an 8-character header field holds; write CSV instead");
    if (scale.step <= halfUnit || attempt == 8) break;
    high -= (scale.step - halfUnit) * (static_cast<double>(digitalMax) - digitalMin) * 1.5;
    aboveRange_ = true;
  }
  EdfOutputSignal o;
  std::vector<std::string> taken;
  for (const EdfOutputSignal& s : header_.signals) taken.push_back(s.label);
  o.label = ComputedLabel(source_.channelInfo(channel).title, computed.unit, taken);
  o.unit = computed.unit;
  o.physicalMin = min.forEdflib;
  o.physicalMax = max.forEdflib;
  o.digitalMin = digitalMin;
  o.digitalMax = digitalMax;
  o.samplesPerRecord = static_cast<int32_t>(computedSpr_);
  o.transducer = kNoValueTransducer;
  header_.signals.push_back(o);
  scales_.push_back(scale);
  details_.push_back(SignalLine(o, scale, min, max, o.unit, 1, 0) + ", " + rangeFrom +
                     "; its digital minimum marks samples without a value");
}

void EdfSink::planTimes(EdfOutputHeader* header) const {
  // The first sample's time: the start date and time plus the sub-second
  // start (which may be more than a second in EDF+).
  const double offset = source_.startOffsetSeconds();
  const double whole = std::floor(offset);
  std::string start = source_.recording().startDateTime();
  if (start.empty()) start = "1985-01-01 00:00:00";
  if (whole != 0) {
    struct tm t = {};
    std::sscanf(start.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const time_t moved = timegm(&t) + static_cast<time_t>(whole);
    struct tm m = {};
    gmtime_r(&moved, &m);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &m);
    start = buf;
  }
  header->startDateTime = start;
  // EDFlib advises 0.1 ms at most, as annotations have.
  header->subsecondHundredNanoseconds = static_cast<int32_t>(std::llround((offset - whole) * 1e4) * 1000);
  if (header->subsecondHundredNanoseconds >= 10000000) header->subsecondHundredNanoseconds = 9999000;
}

void EdfSink::annotateAtStart() {
  // The calibration, in pieces that EDFlib's 40 bytes hold.
  for (size_t k = 0; k < outputs_.size(); ++k) {
    const ComputedOutput& computed = outputs_[k];
    const std::string& unit = source_.channelInfo(k).unit;
    writer_->annotate(0, -1, std::string(kHostNotePrefix) + computed.name + " of " + source_.channelInfo(k).title);
    writer_->annotate(0, -1, "0 %T = " + ReadingWithUnit(computed.zeroReading, unit) + " (" + computed.zeroFrom + ")");
    writer_->annotate(0, -1, "100 %T = " + ReadingWithUnit(computed.fullReading, unit) + " (" + computed.fullFrom + ")");
  }
  // Each group starts with its original time.
  int64_t done = 0;
  int32_t group = 0;
  const double offset = source_.startOffsetSeconds();
  for (const BlockInfo& b : source_.blocks()) {
    if (b.group != group) {
      group = b.group;
      writer_->annotate(static_cast<double>(done) / rate_, -1,
                        GroupStartText(group, ShortNumber(offset + b.startSeconds)));
      ++groupAnnotations_;
    }
    done += b.length;
  }
}

void EdfSink::carryAnnotations() {
  // Where each group lies in the recording's time and in the file's.
  struct Group {
    double start, end;   // seconds after the recording's start date and time
    double at;           // seconds after the file's first sample
  };
  std::vector<Group> groups;
  const double offset = source_.startOffsetSeconds();
  int64_t done = 0;
  for (const BlockInfo& b : source_.blocks()) {
    const double start = offset + b.startSeconds;
    if (groups.empty() || b.group != static_cast<int32_t>(groups.size()))
      groups.push_back(Group{start, start, static_cast<double>(done) / rate_});
    groups.back().end = start + b.length / rate_;
    done += b.length;
  }
  const double tolerance = 0.5e-4;  // EDF+ annotations count 0.1 ms
  for (const EdfAnnotation& a : source_.edfReader()->annotations()) {
    double at = 0;
    bool moved = true;
    for (size_t g = 0; g < groups.size(); ++g) {
      if (a.onsetSeconds < groups[g].start - tolerance) {
        at = groups[g].at;  // before this group, in the gap before it
        break;
      }
      if (a.onsetSeconds < groups[g].end + tolerance || g + 1 == groups.size()) {
        at = groups[g].at + (a.onsetSeconds - groups[g].start);
        moved = false;
        break;
      }
    }
    bool transliterated, cut;
    const std::string text = AnnotationText(a.text, &transliterated, &cut);
    writer_->annotate(std::max(0.0, at), a.durationSeconds, text);
    ++carried_;
    moved_ += moved;
    cut_ += cut;
    transliterated_ += transliterated;
  }
}

void EdfSink::take(const ComputedBlock& block) {
  levels_.resize(outputs_.size());
  for (size_t k = 0; k < outputs_.size(); ++k) {
    const std::vector<double>& values = block.channel(k);
    const EdfDigitalScale& computed = scales_[computedScale(k)];
    levels_[k].resize(values.size());
    beyond_.resize(values.size());
    int32_t* levels = levels_[k].data();
    int* beyond = beyond_.data();
    // The digital minimum is the level of NaN alone. Most blocks have no
    // sample to mark, and then no second pass.
    bool marked = false;
    for (size_t i = 0; i < values.size(); ++i) {
      levels[i] = computed.encode(values[i], &beyond[i]);
      marked |= (beyond[i] != 0) | (levels[i] == computed.digitalMin);
    }
    if (marked) markStretches(k, values, beyond_);
  }
  if (copy_)
    writeRecordsOfBlock(block);
  else
    writeValuesOfBlock(block);
  done_ += static_cast<int64_t>(block.length());
  writing_->write(std::move(batch_));
  batch_ = writing_->emptyBatch();
}

void EdfSink::markStretches(size_t channel, const std::vector<double>& values, const std::vector<int>& beyond) {
  int64_t limited = 0;
  ChannelMarks& marks = marks_[channel];
  for (size_t i = 0; i < values.size(); ++i) {
    const int64_t at = done_ + static_cast<int64_t>(i);
    if (std::isnan(values[i])) marks.noValue->mark(at);
    if (beyond[i] > 0) marks.above->mark(at);
    if (beyond[i] < 0) marks.below->mark(at);
    limited += beyond[i] != 0;
  }
  limited_[computedScale(channel)] += limited;
}

void EdfSink::writeRecordsOfBlock(const ComputedBlock& block) {
  pending_.resize(outputs_.size());
  for (size_t c = 0; c < outputs_.size(); ++c) pending_[c].insert(pending_[c].end(), levels_[c].begin(), levels_[c].end());
  const SourceBlock& source = block.source;
  // Straight into the batch: every value of a record is some signal's.
  const size_t size = record_.size(), first = batch_.records.size();
  batch_.records.resize(first + static_cast<size_t>(source.records) * size);
  for (int64_t r = 0; r < source.records; ++r) {
    int32_t* record = batch_.records.data() + first + static_cast<size_t>(r) * size;
    for (size_t k = 0; k < copied_.size(); ++k) {
      const int64_t n = header_.signals[k].samplesPerRecord;
      std::copy_n(source.digital[k].data() + static_cast<size_t>(r * n), n, record + writer_->signalOffset(k));
    }
    for (size_t c = 0; c < outputs_.size(); ++c)
      std::copy_n(pending_[c].data() + static_cast<size_t>(r * computedSpr_), computedSpr_,
                  record + writer_->signalOffset(computedSignal(c)));
  }
  for (std::vector<int32_t>& p : pending_) p.erase(p.begin(), p.begin() + source.records * computedSpr_);
}

void EdfSink::writeValuesOfBlock(const ComputedBlock& block) {
  const SourceBlock& source = block.source;
  const size_t n = source.columns.size();
  const size_t length = block.length();
  size_t done = 0;
  while (done < length) {
    const size_t take = std::min<size_t>(length - done, static_cast<size_t>(computedSpr_ - filled_));
    for (size_t k = 0; k < n; ++k) {
      int32_t* dst = record_.data() + writer_->signalOffset(k) + filled_;
      const float* src = source.columns[k].data() + done;
      int64_t limited = 0;
      const double factor = valueScales_[k];
      for (size_t i = 0; i < take; ++i) {
        int beyond;
        dst[i] = scales_[k].encode(src[i] * factor, &beyond);
        limited += beyond != 0;
      }
      limited_[k] += limited;
    }
    for (size_t c = 0; c < outputs_.size(); ++c)
      std::copy_n(levels_[c].begin() + static_cast<ptrdiff_t>(done), take,
                  record_.begin() + writer_->signalOffset(n + c) + filled_);
    filled_ += static_cast<int64_t>(take);
    done += take;
    if (filled_ == computedSpr_) {
      batch_.records.insert(batch_.records.end(), record_.begin(), record_.end());
      filled_ = 0;
    }
  }
}

void EdfSink::finish() {
  for (ChannelMarks& m : marks_) {
    m.noValue->flush();
    m.above->flush();
    m.below->flush();
  }
  if (!copy_ && filled_ > 0) {
    // The last record is filled up with each signal's digital minimum.
    const int64_t padding = computedSpr_ - filled_;
    for (size_t k = 0; k < header_.signals.size(); ++k)
      std::fill_n(record_.begin() + writer_->signalOffset(k) + filled_, padding, header_.signals[k].digitalMin);
    batch_.records.insert(batch_.records.end(), record_.begin(), record_.end());
    batch_.notes.push_back({static_cast<double>(done_) / rate_, static_cast<double>(padding) / rate_, kPaddingText});
    padded_ = true;
  }
  writing_->finish(std::move(batch_));
  if (writer_->recordsWritten() != records_)
    throw RecordingError(output_.finalPath() + ": " + std::to_string(writer_->recordsWritten()) + " data records written, " +
                         std::to_string(records_) + " planned; the recording changed while it was read");
  const int64_t annotations = writer_->annotations();
  writer_->close();
  // What EDFlib left in the file must read back whole: a write it could not
  // finish (the disk full at the last moment) would otherwise pass unseen.
  bool whole = false;
  try {
    const EdfHeader written = ReadEdfHeader(output_.writePath(), bdf_);
    whole = written.records == records_ && written.notices.empty();
  } catch (const RecordingError&) {
  }
  if (!whole)
    throw RecordingError(output_.finalPath() + ": the file was not written whole (is the disk full, or a file size limit "
                                               "reached?)");

  wrote_ = std::string(bdf_ ? "BDF+" : "EDF+") + ", " + std::to_string(header_.signals.size()) + " signals, records of " +
           ShortNumber(header_.recordDurationTenMicroseconds * 1e-5) + " s, " +
           CountOf(annotations, "annotation", "annotations");
  if (copy_) wrote_ += "; the recording's " + CountOf(static_cast<int64_t>(copied_.size()), "signal", "signals") +
                       " copied digital value for digital value";
  if (stretchAnnotations_[0] > 0)
    wrote_ += "; " + CountOf(stretchAnnotations_[0], "stretch", "stretches") + " without a value marked " + kNoValueText;
  for (size_t k = 0; k < outputs_.size(); ++k) {
    const EdfOutputSignal& c = header_.signals[computedSignal(k)];
    const EdfDigitalScale& s = scales_[computedScale(k)];
    const int64_t limited = limited_[computedScale(k)];
    if (limited > 0)
      wrote_ += "; " + std::to_string(limited) + " values of " + c.label + " beyond " + Significant(s.low) + " .. " +
                Significant(s.high) + " " + c.unit + " limited to that range and marked " + kAboveText + "/" +
                kBelowText + (bdf_ ? "" : " (a .bdf output has 256 times the room)");
  }
  for (size_t k = 0; k + outputs_.size() < limited_.size(); ++k)
    if (limited_[k] > 0)
      wrote_ += "; " + std::to_string(limited_[k]) + " values of " + header_.signals[k].label + " beyond " +
                Significant(scales_[k].low) + " .. " + Significant(scales_[k].high) + " limited to that range";
  if (carried_ > 0) {
    wrote_ += "; " + CountOf(carried_, "annotation", "annotations") + " of the recording carried over";
    std::string how;
    if (moved_) how += std::to_string(moved_) + " moved from a gap to its group's start";
    if (cut_) how += (how.empty() ? "" : ", ") + std::to_string(cut_) + " cut to 40 bytes";
    if (transliterated_) how += (how.empty() ? "" : ", ") + std::to_string(transliterated_) + " with bytes EDF+ does not hold replaced";
    if (!how.empty()) wrote_ += " (" + how + ")";
  }
}

}  // namespace vxhost
