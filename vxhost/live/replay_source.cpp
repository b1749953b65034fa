// A recording replayed as if it were being recorded: each record's samples
// arrive at their own time divided by the speed, the gaps of a
// discontinuous file pass as pauses. EDF and BDF files hand over their own
// digital values; CSV and GDF files their values, turned into levels.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "live/live_sources.h"
#include "pipeline/block_source.h"
#include "recordings/edf_reader.h"
#include "recordings/file_recording.h"
#include "steps/host_annotations.h"

namespace vxhost {

namespace {

// One record to hand over: its onset and every signal's levels.
struct ReplayRecord {
  double onset = 0;  // after the start date and time
  // One list per signal, in the order of the layout's signals.
  std::vector<std::vector<int32_t>> levels;
  std::vector<EdfAnnotation> annotations;
};

// Runs on the source's thread in one of two ways: records of an EDF or BDF file go out as they
// are, while values of other files are encoded with scales_ and cut into records anew. Both ways
// hand over through pace(). scales_ is empty for EDF and BDF files, where nothing needs encoding.
class ReplaySource final : public LiveSource {
 public:
  ReplaySource(std::unique_ptr<FileRecording> recording, SourceLayout layout, double speed,
               std::vector<EdfDigitalScale> scales)
      : LiveSource(std::move(layout), speed),
        recording_(std::move(recording)),
        speed_(speed),
        scales_(std::move(scales)) {}
  // The thread stops before the recording it reads goes.
  ~ReplaySource() override { stop(); }

 private:
  // The end is announced only when everything was handed over; a replay that was stopped, or whose
  // pace() returned false, says nothing.
  void run() override {
    startClock(speed_);
    first_ = layout_.startOffset;
    const bool ok = recording_->edfReader() ? replayRecords() : replayValues();
    if (ok && !stopRequested()) end("the replayed recording ended");
  }

  // Turns the onset into time since the first record, so a file whose first onset is 0.5 s starts
  // at once. The record is announced before its annotations and levels. False means that the
  // replay must not go on.
  bool pace(const ReplayRecord& r) {
    const double start = r.onset - first_;
    if (!waitUntil(start)) return false;
    beginRecord(r.onset);
    for (const EdfAnnotation& a : r.annotations) annotate(a.onsetSeconds, a.durationSeconds, a.text);
    return handOver(start, r.levels);
  }

  // Reads one record at a time, so memory holds a single record's levels however long the file is.
  // Only the data signals are read; the annotations come from the reader's own list.
  bool replayRecords() {
    const EdfReader& reader = *recording_->edfReader();
    const std::vector<size_t> data = EdfDataSignals(reader);
    const std::vector<EdfAnnotation>& annotations = reader.annotations();
    size_t nextAnnotation = 0;
    for (int64_t r = 0; r < reader.header().records; ++r) {
      ReplayRecord record;
      record.onset = reader.recordOnset(r);
      record.levels.resize(data.size());
      std::vector<EdfSampleRange> ranges;
      std::vector<int32_t*> out;
      for (size_t k = 0; k < data.size(); ++k) {
        const int64_t spr = reader.header().signals[data[k]].samplesPerRecord;
        record.levels[k].resize(static_cast<size_t>(spr));
        // Samples are counted from the start of the file: with 200 per record, record 3 begins at
        // sample 600. Signals may differ in samples per record, so each gets its own range.
        ranges.push_back(EdfSampleRange{data[k], r * spr, spr});
        out.push_back(record.levels[k].data());
      }
      reader.readDigital(ranges, out.data());
      // One pass over the list serves all records, which relies on its being in record order. An
      // annotation goes out with the record that holds it, whatever its own onset.
      while (nextAnnotation < annotations.size() && annotations[nextAnnotation].record <= r)
        record.annotations.push_back(annotations[nextAnnotation++]);
      if (!pace(record)) return false;
    }
    return true;
  }

  // Blocks and records need not share edges: with 100 samples to a record, a block of 250 gives
  // two records and leaves 50 levels, which the next block of the same group goes on filling. Only
  // a new group, or the end of the file, closes a record early.
  bool replayValues() {
    const std::vector<BlockInfo>& blocks = recording_->blocks();
    const size_t n = recording_->signals().size();
    const size_t spr = static_cast<size_t>(layout_.signals[0].samplesPerRecord);
    ReplayRecord record;
    record.levels.assign(n, {});
    std::vector<std::vector<float>> values(n);
    for (size_t b = 0; b < blocks.size(); ++b) {
      const BlockInfo& info = blocks[b];
      const bool groupStarts = b == 0 || blocks[b - 1].group != info.group;
      // The flush must come before the onset is set, as the leftover record still belongs to the
      // previous group. For the first block there is nothing to flush.
      if (groupStarts && !flushPadded(&record, spr)) return false;
      if (groupStarts) record.onset = first_ + info.startSeconds;
      std::vector<float*> out;
      for (auto& v : values) {
        v.resize(static_cast<size_t>(info.length));
        out.push_back(v.data());
      }
      std::vector<size_t> all(n);
      for (size_t k = 0; k < n; ++k) all[k] = k;
      recording_->readBlockSignals(b, all, out.data());
      for (size_t i = 0; i < static_cast<size_t>(info.length); ++i) {
        for (size_t k = 0; k < n; ++k) {
          int beyond;
          record.levels[k].push_back(scales_[k].encode(values[k][i], &beyond));
        }
        // Every signal gets one level per pass, so the first one's count stands for all.
        if (record.levels[0].size() == spr) {
          if (!pace(record)) return false;
          for (auto& l : record.levels) l.clear();
          // Onsets are added up within a group and set afresh from the block's start at the next
          // one.
          record.onset += layout_.recordSeconds();
        }
      }
    }
    return flushPadded(&record, spr);
  }

  // A group that ends within a record: the rest of it is padding.
  bool flushPadded(ReplayRecord* record, size_t spr) {
    // Nothing left over means no record at all, not one made of padding. With 30 of 100 levels at
    // 100/s and an onset of 12 s, the padding is marked from 12.3 s for 0.7 s.
    const size_t have = record->levels[0].size();
    if (have == 0) return true;
    for (size_t k = 0; k < record->levels.size(); ++k) record->levels[k].resize(spr, layout_.signals[k].digitalMin);
    const double rate = layout_.rate(layout_.chosen);
    EdfAnnotation padding;
    padding.onsetSeconds = record->onset + static_cast<double>(have) / rate;
    padding.durationSeconds = static_cast<double>(spr - have) / rate;
    padding.text = kPaddingText;
    record->annotations.push_back(padding);
    const bool ok = pace(*record);
    for (auto& l : record->levels) l.clear();
    // Cleared so that the padding mark does not go out again with the next group's records.
    record->annotations.clear();
    return ok;
  }

  std::unique_ptr<FileRecording> recording_;
  double speed_;
  std::vector<EdfDigitalScale> scales_;
  double first_ = 0;
};

// The layout of an EDF or BDF file: every data signal as it stands.
SourceLayout EdfLayout(const std::string& path, const EdfReader& reader, size_t chosen) {
  const EdfHeader& h = reader.header();
  SourceLayout layout;
  layout.name = path;
  layout.startDateTime = h.startDateTime;
  layout.startOffset = reader.startOffsetSeconds();
  // The layout counts in units of 10 us: 0.25 s becomes 25000. A third of a second would become
  // 33333, which is off by about 3.3 us and is refused.
  const double duration = std::round(h.recordSeconds * 1e5);
  if (duration < 1 || std::fabs(duration * 1e-5 - h.recordSeconds) > 1e-9)
    throw RecordingError(path + ": its data records last " + std::to_string(h.recordSeconds) +
                         " s, not a whole number of 10 us; it cannot be replayed");
  layout.recordTenMicroseconds = static_cast<int32_t>(duration);
  layout.bdf = h.bdf;
  layout.discontinuous = reader.runs().size() > 1;
  for (size_t r = 1; r < reader.runs().size(); ++r) {
    const EdfRecordRun& before = reader.runs()[r - 1];
    // The pause is what lies between the end of one run and the onset of the next. With records of
    // 1 s, a pause of 3 s leaves wholeRecordPauses as it is and one of 2.5 s clears it for good.
    const double gap =
        reader.runs()[r].onsetSeconds - before.onsetSeconds - static_cast<double>(before.records) * h.recordSeconds;
    const double records = gap / h.recordSeconds;
    layout.wholeRecordPauses &= std::fabs(records - std::round(records)) < 1e-6;
  }
  const std::vector<size_t> data = EdfDataSignals(reader);
  for (size_t k : data) {
    const EdfSignalHeader& s = h.signals[k];
    LiveSignal signal;
    signal.label = s.label;
    signal.unit = s.unit;
    signal.transducer = s.transducer;
    signal.prefilter = s.prefilter;
    signal.physicalMin = s.physicalMin;
    signal.physicalMax = s.physicalMax;
    // The file's own digital range is kept, since its levels are handed over without conversion.
    signal.digitalMin = static_cast<int32_t>(s.digitalMin);
    signal.digitalMax = static_cast<int32_t>(s.digitalMax);
    signal.samplesPerRecord = static_cast<int32_t>(s.samplesPerRecord);
    layout.signals.push_back(signal);
  }
  layout.chosen = chosen;
  // The most room a record's own annotations take, with their lists' framing.
  std::vector<int64_t> bytes(static_cast<size_t>(h.records), 0);
  int64_t most = 0;
  for (const EdfAnnotation& a : reader.annotations()) {
    // Adds up per record, with 40 bytes on top of each text: texts of 10 and 20 bytes in one
    // record need 110. Sums only grow, so the largest seen on the way is the largest at the end.
    // The result is capped at 1 MiB.
    int64_t& b = bytes.at(static_cast<size_t>(a.record));
    b += static_cast<int64_t>(a.text.size()) + 40;
    most = std::max(most, b);
  }
  layout.annotationBytes = static_cast<int32_t>(std::min<int64_t>(most, 1 << 20));
  return layout;
}

}  // namespace

// The layout is complete before the recording is moved into the source, because it is built from
// the recording's own data. options.chosen counts from 0, the messages from 1.
std::unique_ptr<LiveSource> OpenReplaySource(const std::string& path, const SourceOptions& options) {
  OpenOptions open;
  open.chosenSignal = options.chosen;
  std::unique_ptr<FileRecording> recording = OpenRecording(path, open);
  if (const EdfReader* reader = recording->edfReader()) {
    if (options.chosen >= EdfDataSignals(*reader).size())
      throw RecordingError(path + ": has no signal " + std::to_string(options.chosen + 1));
    SourceLayout layout = EdfLayout(path, *reader, options.chosen);
    return std::make_unique<ReplaySource>(std::move(recording), std::move(layout), options.speed,
                                          std::vector<EdfDigitalScale>{});
  }
  // Values: records of a whole number of samples, each signal's range
  // turned into levels.
  SourceLayout layout;
  layout.name = path;
  layout.startDateTime = recording->startDateTime();
  layout.bdf = options.bdf;
  layout.fromValues = true;
  const std::vector<SignalInfo>& signals = recording->signals();
  // The first signal's rate sets the record timing for all signals; at() throws when there are
  // none.
  const double rate = signals.at(0).sampleRate;
  const RecordTiming timing = RecordTimingFor(rate, path);
  layout.recordTenMicroseconds = timing.tenMicroseconds;
  std::vector<EdfDigitalScale> scales;
  for (const SignalInfo& s : signals) {
    LiveSignal signal;
    signal.label = s.title;
    signal.unit = s.unit;
    signal.transducer = kNoValueTransducer;
    signal.samplesPerRecord = timing.samplesPerRecord;
    // A signal's physical range may run downwards, so its ends are put in order first. ValueScale
    // gets a pointer to the signal, so the copy into the layout comes after it.
    scales.push_back(ValueScale(std::min(s.physicalMin, s.physicalMax), std::max(s.physicalMin, s.physicalMax),
                                options.bdf, path + ": signal '" + s.title + "'", &signal));
    layout.signals.push_back(signal);
  }
  // The recording's order of signals need not be the file's, so the chosen one is found by its
  // number in the file, which counts from 1.
  for (size_t k = 0; k < signals.size(); ++k)
    if (recording->fileSignalNumber(k) == options.chosen + 1) layout.chosen = k;
  const std::vector<BlockInfo>& blocks = recording->blocks();
  layout.discontinuous = !blocks.empty() && blocks.back().group > 1;
  // Each group's records, its last one filled up, end on a whole record.
  double end = 0;
  // `end` is the start of a group while its blocks are passed, then the end of its padded records.
  // At 100/s with records of 1 s, a group from 0 whose last block starts at 2 s with 50 samples
  // has 250, fills 3 records and ends at 3 s. A next group at 5 s leaves a pause of 2 records; one
  // at 4.5 s leaves 1.5 and clears the flag.
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (b > 0 && blocks[b].group != blocks[b - 1].group) {
      const double records = (blocks[b].startSeconds - end) / layout.recordSeconds();
      layout.wholeRecordPauses &= std::fabs(records - std::round(records)) < 1e-6;
      end = blocks[b].startSeconds;
    }
    if (b + 1 == blocks.size() || blocks[b + 1].group != blocks[b].group) {
      const int64_t groupSamples =
          static_cast<int64_t>(std::llround((blocks[b].startSeconds - end) * rate)) + blocks[b].length;
      end += static_cast<double>((groupSamples + timing.samplesPerRecord - 1) / timing.samplesPerRecord) *
             layout.recordSeconds();
    }
  }
  return std::make_unique<ReplaySource>(std::move(recording), std::move(layout), options.speed, std::move(scales));
}

}  // namespace vxhost
