/*
 * Turns the source's levels and events into store blocks, computed ring stretches and file
 * records, on the consumer's side of the rings. drainEvents() queues record onsets, and
 * drainSamples() opens a record for each onset, fills one row per signal and completes the record
 * when every row is full. The chosen signal's samples also go to the ring rows as they arrive,
 * ahead of their record's completion. Both drains use file_ without checking it, so openFile() has
 * to come first. Blocks count from 1 here but from 0 in LiveRecording.
 */
#include "live/recorder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>

#include "base/host_text.h"
#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"
#include "steps/host_annotations.h"

namespace vxhost {

namespace {

// The ring rows: 30 s of the computed channel's source, within 16 bits.
constexpr double kRingRowSeconds = 30;

// volatile sig_atomic_t is the type a signal handler may write; once set, the flag stays set.
volatile std::sig_atomic_t gInterrupted = 0;

// The first byte is the text's length. It is capped at 11, the bytes that follow it, so that a
// larger value cannot make the conversion read past the array.
std::string EntryText(const unsigned char (&entry)[12]) {
  unsigned char copy[12];
  std::copy(entry, entry + 12, copy);
  copy[0] = static_cast<unsigned char>(std::min<int>(copy[0], 11));
  return PStrToUtf8(copy);
}

// The test is on the ending alone: with unit "V", "2.5" becomes "2.5 V", while "2.5 V" and "5 mV"
// stay as they are.
std::string WithUnit(const std::string& reading, const std::string& unit) {
  if (unit.empty() ||
      (reading.size() >= unit.size() && reading.compare(reading.size() - unit.size(), unit.size(), unit) == 0))
    return reading;
  return reading + " " + unit;
}

}  // namespace

void Recorder::Interrupt() { gInterrupted = 1; }
bool Recorder::Interrupted() { return gInterrupted != 0; }

Recorder::Recorder(std::unique_ptr<LiveSource> source, Host& host, const RecorderOptions& options)
    : source_(std::move(source)), host_(host), options_(options) {
  const SourceLayout& l = source_->layout();
  const LiveSignal& chosen = l.signals.at(l.chosen);
  auto recording = std::make_unique<LiveRecording>(l, options.output);
  // The host takes ownership below; this plain pointer stays behind for adding and completing
  // blocks.
  recording_ = recording.get();
  firstOnset_ = onset_ = l.startOffset;
  // Block 1 is added before the host gets the recording and before any onset has arrived, so the
  // first kRecord event only corrects onset_ and adds no block.
  recording->addBlock(1, 0, chosen.samplesPerRecord, 0);
  host_.attachRecording(std::move(recording));
  for (const LiveSignal& s : l.signals) record_.emplace_back(static_cast<size_t>(s.samplesPerRecord));
  have_.assign(l.signals.size(), 0);
  taken_.assign(l.signals.size(), 0);
  // At 100 Hz a row is 3000 samples; at 2000 Hz the 60,000 wanted are cut to 32,767, the most an
  // int16_t holds.
  const double rowLength = std::clamp(l.rate(l.chosen) * kRingRowSeconds, 2.0 * chosen.samplesPerRecord, 32767.0);
  rows_ = std::make_unique<RingRows>(static_cast<int16_t>(std::min(rowLength, 32767.0)), 1);
}

// Joins the reading thread while the source is still a whole object, since run() belongs to its
// derived class.
Recorder::~Recorder() { source_->stop(); }

// The pause check precedes the file's creation, so a refused --fill-gaps leaves an existing output
// alone.
void Recorder::openFile() {
  if (options_.fillGaps && !layout().wholeRecordPauses)
    throw RecordingError(layout().name + ": its pauses do not all last a whole number of " +
                         ShortNumber(layout().recordSeconds()) +
                         " s records, which --fill-gaps needs; record "
                         "without it (EDF+D)");
  file_ = std::make_unique<LiveFile>(options_.output, options_.overwrite, options_.bdf, layout(), host_, kChannel,
                                     options_.fillGaps);
  file_->annotate(firstOnset_, -1,
                  std::string(kHostNotePrefix) + "recording started" +
                      (options_.sourceText.empty() ? "" : ", " + options_.sourceText));
  annotateSetup(firstOnset_, "", options_.zeroFrom, options_.hundredFrom);
}

// Writes three annotations at the same second: the mode, the 0 %T reading and the 100 %T reading.
// Without settings for the channel it writes none.
void Recorder::annotateSetup(double at, const std::string& why, const std::string& zeroFrom,
                             const std::string& hundredFrom) {
  const LocalDataType* s = host_.channelSettings(kChannel);
  if (!s) return;
  const std::string& unit = layout().signals[layout().chosen].unit;
  const bool absorbance = s->outputMode != kOutputTransmittance;
  file_->annotate(at, -1,
                  std::string(kHostNotePrefix) + why + (why.empty() ? "" : ": ") +
                      (absorbance ? "absorbance" : "transmittance") + " of " + layout().signals[layout().chosen].label +
                      ", " + std::to_string(s->conversion.UDecPlaces) + " decimals");
  file_->annotate(at, -1, "0 %T = " + WithUnit(EntryText(s->conversion.TextEntry[0]), unit) + " (" + zeroFrom + ")");
  file_->annotate(at, -1,
                  "100 %T = " + WithUnit(EntryText(s->conversion.TextEntry[2]), unit) + " (" + hundredFrom + ")");
}

// Each signal has a limit at its own rate: 2.5 s is 250 samples at 100 Hz and 25 at 10 Hz. A
// duration of 0 or less means no limit.
int64_t Recorder::limitOf(size_t signal) const {
  if (options_.duration <= 0) return INT64_MAX;
  return static_cast<int64_t>(std::llround(options_.duration * layout().rate(signal)));
}

double Recorder::secondsOfSample(int64_t sample) const {
  // Between two records the next one's onset is not known yet: it is taken
  // to follow on.
  const double onset = open_ ? onset_ : onset_ + layout().recordSeconds();
  // recordFirstSample_ has already moved on when a record is closed. After a first 1 s record of
  // 100 samples, sample 100 gives 0 + 1 + 0 = 1 s.
  return onset - firstOnset_ + static_cast<double>(sample - recordFirstSample_) / layout().rate(layout().chosen);
}

RecorderStatus Recorder::status() const {
  RecorderStatus s;
  const size_t c = layout().chosen;
  s.samples = taken_[c];
  s.seconds = secondsOfSample(taken_[c]);
  // Samples still waiting on the ring count as arrived, placed as if no pause lay among them.
  s.arrivedSeconds = secondsOfSample(taken_[c] + static_cast<int64_t>(source_->samples(c).available()));
  s.noValue = file_ ? file_->noValueSamples() : 0;
  s.records = file_ ? file_->records() : 0;
  s.fill = source_->fill();
  s.bufferSeconds = source_->bufferSeconds();
  return s;
}

// The number of complete blocks is also the 1-based number of the last one, whose end is the
// answer.
double Recorder::completeSeconds() const {
  const int16_t complete = static_cast<int16_t>(recording_->completeBlocks());
  if (complete == 0) return 0;
  const BlockLayout b = host_.blockLayout(complete);
  return b.startSeconds + b.length / b.sampleRate;
}

bool Recorder::drainEvents() {
  bool any = false;
  SourceEvent e;
  while (source_->events().pop(&e, 1) == 1) {
    any = true;
    switch (e.kind) {
      case SourceEvent::Kind::kRecord:
        // Later onsets wait in onsets_ until the record before them is complete, because onset_
        // still dates the samples being taken.
        if (!begun_) {
          begun_ = true;
          onset_ = e.onset;
        } else {
          onsets_.push_back(e.onset);
        }
        break;
      case SourceEvent::Kind::kAnnotation:
        file_->annotate(e.onset, e.duration, e.text);
        break;
      case SourceEvent::Kind::kNoValue:
        file_->markBadInput(e.sample);
        break;
      case SourceEvent::Kind::kEnd:
      case SourceEvent::Kind::kFailed:
        // The first ending wins, so a failure reported after a clean end does not replace it.
        // Samples may still be waiting on their own rings at this point.
        if (!sourceEnded_) {
          sourceEnded_ = true;
          end_.why = e.kind == SourceEvent::Kind::kEnd ? RecordingEnd::Why::kSourceEnded : RecordingEnd::Why::kFailed;
          end_.text = e.text;
        }
        break;
    }
  }
  return any;
}

// No sample of a new record is taken before its onset is known. Rings may run ahead of each other,
// so each row keeps its own fill in have_, and a partly filled record is resumed at the next call.
bool Recorder::drainSamples() {
  bool progress = false;
  const SourceLayout& l = layout();
  for (;;) {
    if (!open_) {
      if (onsets_.empty()) drainEvents();
      if (onsets_.empty()) break;
      beginRecord(onsets_.front());
      onsets_.pop_front();
    }
    bool complete = true, any = false;
    for (size_t k = 0; k < l.signals.size(); ++k) {
      const size_t spr = record_[k].size();
      // At the limit want is 0 and the row stays short, which ends the loop: with 2.5 s at 100 Hz
      // and 1 s records, the third record stops at 50 samples.
      const int64_t left = limitOf(k) - taken_[k];
      const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(spr - have_[k]), left));
      const size_t n = want ? source_->samples(k).pop(record_[k].data() + have_[k], want) : 0;
      // This must precede the change to have_, which still marks where the new samples begin.
      if (k == l.chosen && n) takeChosen(record_[k].data() + have_[k], n);
      have_[k] += n;
      taken_[k] += static_cast<int64_t>(n);
      any |= n > 0;
      complete &= have_[k] == spr;
    }
    progress |= any;
    if (!complete) break;
    completeRecord(static_cast<int32_t>(record_[l.chosen].size()));
  }
  return progress;
}

void Recorder::takeChosen(const int32_t* levels, size_t n) {
  const LiveSignal& s = layout().signals[layout().chosen];
  const bool fromValues = layout().fromValues;
  const double unitScale = host_.storedUnitScale(kChannel, block_);
  stored_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Only for a source of values does the digital minimum mean no value; in a replayed file it is
    // an ordinary level.
    const float v = fromValues && levels[i] == s.digitalMin ? std::nanf("") : s.physicalValue(levels[i]);
    stored_[i] = static_cast<float>(static_cast<double>(v) / unitScale);
  }
  for (size_t done = 0; done < n;) {
    // Full rows are computed to make room, so one large batch may be split over several
    // computations.
    if (rows_->room() == 0) computeRing();
    const size_t m = std::min(n - done, rows_->room());
    rows_->append(kChannel, stored_.data() + done, m);
    done += m;
  }
}

void Recorder::computeRing() {
  if (rows_->pending() == 0) return;
  RingStretch stretch;
  stretch.unitScale = host_.storedUnitScale(kChannel, block_);
  if (ringListener_) stretch.scaling = host_.outputScaling(kChannel);
  int64_t first = ringFirstSample_;
  // Read before compute() takes the rows, because ringFirstSample_ has to advance by this count
  // even when nobody listens.
  const int64_t pending = static_cast<int64_t>(rows_->pending());
  rows_->compute(host_, kChannel, [&](const float* raw, const float* computed, size_t n) {
    if (!ringListener_) return;
    stretch.raw = raw;
    stretch.computed = computed;
    stretch.n = n;
    stretch.firstSecond = secondsOfSample(first);
    ringListener_(stretch);
    first += static_cast<int64_t>(n);
  });
  ringFirstSample_ += pending;
}

// Samples from index valid on become NaN, so a record cut short still fills a whole block. The
// order matters: the store needs the values before it can compute from them, and the block is
// marked complete only after the file has its record, since LiveRecording may later read it back
// from there.
void Recorder::completeRecord(int32_t valid) {
  const SourceLayout& l = layout();
  const LiveSignal& s = l.signals[l.chosen];
  const std::vector<int32_t>& levels = record_[l.chosen];
  values_.resize(levels.size());
  for (size_t i = 0; i < levels.size(); ++i)
    values_[i] = static_cast<int32_t>(i) >= valid || (l.fromValues && levels[i] == s.digitalMin)
                     ? std::nanf("")
                     : s.physicalValue(levels[i]);
  host_.offerRecordedSamples(kChannel, block_, values_);
  const std::vector<float> computed = host_.computedSamples(kChannel, block_);
  if (blockListener_) blockListener_(block_, computed);
  std::vector<double> outputs(computed.size());
  ToOutputValues(computed.data(), computed.size(), host_.outputScaling(kChannel), outputs.data());
  const LocalDataType* settings = host_.channelSettings(kChannel);
  const bool absorbance = !settings || settings->outputMode != kOutputTransmittance;
  file_->writeRecord(onset_, record_, outputs, absorbance, valid);
  recording_->completeBlock(static_cast<size_t>(block_ - 1), values_);
  std::fill(have_.begin(), have_.end(), 0);
  recordFirstSample_ += static_cast<int64_t>(levels.size());
  open_ = false;
}

void Recorder::beginRecord(double onset) {
  const SourceLayout& l = layout();
  const double end = onset_ + l.recordSeconds();
  const double gap = onset - end;
  // A gap counts as a pause only above half a sample, 0.5 ms at 1000 Hz, so rounding in the onsets
  // starts no new group.
  if (gap > 0.5 / l.rate(l.chosen) && gap > 1e-6) {
    ++group_;
    file_->annotate(end, gap, std::string(kHostNotePrefix) + "paused for " + ShortNumber(gap) + " s");
    if (options_.fillGaps) {
      // A 3 s pause after second 10 with 1 s records gives fillers at 10, 11 and 12.
      const int64_t records = std::llround(gap / l.recordSeconds());
      for (int64_t r = 0; r < records; ++r) file_->writeFiller(end + static_cast<double>(r) * l.recordSeconds());
      file_->annotate(end, gap, kPaddingText);
    }
  }
  onset_ = onset;
  // file_->records() is asked after the fillers are written, so that the block points at its own
  // record in the file. The block has to be added before recordingGrew() can take it into the
  // store.
  recording_->addBlock(group_, onset - firstOnset_, l.signals[l.chosen].samplesPerRecord, file_->records());
  host_.recordingGrew();
  ++block_;
  open_ = true;
}

}  // namespace vxhost
