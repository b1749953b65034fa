// The EDF+ (or BDF+) result of a compute job, written in one pass as the
// blocks come: the recording's signals beside the computed one, every
// sample and every annotation at the recording's own time.
//
// A recording with gaps between its block groups gives EDF+D (BDF+D), each
// record at its own onset; with fillGaps, continuous EDF+ instead, the gaps
// filled with samples without a value and marked BAD_gap, for readers that
// do not understand EDF+D. Everything the header needs is planned before
// the first block, inside the sink: from an EDF or BDF recording every data
// signal is copied digital value for digital value, each at its own rate, in
// the input's records; from other recordings (CSV, GDF) the signals are
// written from their values in records the sink chooses. The computed
// signal's physical range is bounded before any block is computed, by
// selector 8 on the source's extreme digital levels and on those beside 0
// %T, and limited so that one digital step stays within half a unit of the
// last decimal shown; its digital minimum means "no value" and nothing else.
// The annotation signal is sized for every annotation the file can get,
// whole.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/block_sink.h"
#include "pipeline/compute_request.h"
#include "recordings/edf_plus_writer.h"

namespace vxhost {

// The unit a file's header gives a computed signal: "AU" (absorbance
// units) for absorbance, which readers would otherwise show as amperes;
// "%T" as it is. The signal's label keeps "A" ("Photometer A").
std::string FileUnitOf(const ComputedOutput& output);

// Stretches of marked samples, merged where fewer than `mergeGap` unmarked
// samples lie between them, so that there is at most one per mergeGap + 1
// samples. Each stretch closed is handed to `closed` (first, end).
class StretchMarks {
 public:
  StretchMarks(int64_t mergeGap, std::function<void(int64_t, int64_t)> closed)
      : gap_(mergeGap), closed_(std::move(closed)) {}
  void mark(int64_t sample) {
    if (open_ && sample - end_ < gap_) {
      end_ = sample + 1;
      return;
    }
    flush();
    first_ = sample;
    end_ = sample + 1;
    open_ = true;
  }
  void flush() {
    if (open_) closed_(first_, end_);
    open_ = false;
  }

 private:
  int64_t gap_;
  std::function<void(int64_t, int64_t)> closed_;
  bool open_ = false;
  int64_t first_ = 0, end_ = 0;
};

class EdfSink final : public FileSink {
 public:
  // Plans and opens the file (nothing but the header is written before the
  // first record). Refuses, with RecordingError naming the output, a
  // recording that cannot be written so: a BDF recording into EDF's 16
  // bits, records that overlap, gaps that --fill-gaps cannot fill with whole
  // records or samples, a record too large, a range no header field holds.
  EdfSink(const std::string& path, const ComputeRequest& request, bool bdf, const BlockSource& source,
          BlockComputation& computation);
  ~EdfSink() override;
  SourceNeeds needs() const override;
  void take(const ComputedBlock& block) override;
  void finish() override;
  std::string wrote() const override { return wrote_; }
  std::vector<std::string> details() const override { return details_; }

 private:
  // A block group in the computed signal's samples and in the file's time.
  struct Group {
    int64_t firstSample = 0, samples = 0;
    double start = 0;  // seconds after the output header's start
  };

  void planCopy();
  void planCopyRecords();
  void planFromValues();
  // The stretches of records of a recording written from values, and all of
  // them as one; answers whether the file is continuous.
  bool planStretchesOfValues(std::vector<EdfStretch>* stretches, EdfStretch* all);
  void planComputedRange(BlockComputation& computation, size_t channel);
  void planTimes();
  int32_t planAnnotationBytes() const;
  // How computed channel k was made, as the file's first annotations say it.
  std::vector<std::string> calibrationNotes(size_t k) const;
  void annotateAtStart();
  void carryAnnotations();
  void writeRecordsOfBlock(const ComputedBlock& block);
  void writeValuesOfBlock(const ComputedBlock& block);
  void startGroupOfValues(size_t group);
  void writeRecord();
  void fillRecordWithNoValue(int64_t from);
  // Channel `channel`'s levels of a block, its stretches marked.
  void encodeChannel(size_t channel, const std::vector<double>& values, int32_t* levels);
  void markStretches(size_t channel, const std::vector<double>& values, const std::vector<int>& beyond);
  void flushMarks();
  // Seconds after the output header's start of a computed sample, counted
  // from the recording's first.
  double timeOfSample(int64_t sample) const;
  // Computed channel k's index among the output signals, and among scales_.
  size_t computedSignal(size_t k) const { return header_.signals.size() - outputs_.size() + k; }
  size_t computedScale(size_t k) const { return scales_.size() - outputs_.size() + k; }

  struct ChannelMarks {
    std::unique_ptr<StretchMarks> noValue, above, below;
  };

  const BlockSource& source_;
  std::vector<ComputedOutput> outputs_;  // every computed channel's, in the run's order
  bool bdf_;
  bool fillGaps_;
  bool copy_ = false;  // every data signal copied from an EDF or BDF file
  EdfOutputHeader header_;
  std::vector<size_t> copied_;           // copy: header index of each output signal but the computed ones
  std::vector<EdfDigitalScale> scales_;  // the signals written from values: the computed ones last
  std::vector<double> valueScales_;      // values: header units per unit of each signal's values
  std::vector<std::string> details_;     // a line for each signal written from values
  int64_t computedSpr_ = 0;              // samples per record of the computed signal
  double rate_ = 0;                      // of the computed signal
  double shift_ = 0;                     // whole seconds from the recording's start to the header's
  double firstOnset_ = 0;                // of the first record, after the header's start
  std::vector<Group> groups_;
  // Copy with fillGaps: filler records before each input record; values:
  // samples without a value before each group.
  std::vector<int64_t> fillBefore_;
  std::vector<char> startsStretch_;               // values: per group, whether a gap lies before it
  double stretchStart_ = 0;                       // values, EDF+D: the onset of the current stretch's first record
  std::vector<std::pair<double, double>> gaps_;   // fillGaps: each gap's start and length, in the file's time
  bool aboveRange_ = false, belowRange_ = false;  // whether values may be limited
  std::unique_ptr<EdfPlusWriter> writer_;
  std::vector<int32_t> record_;                     // one record being filled
  std::vector<const int32_t*> signalStarts_;        // copy: the computed signals' samples of the record being written
  std::vector<const unsigned char*> copiedStarts_;  // copy: the copied signals' bytes in the recording's record
  std::vector<std::vector<int32_t>> pending_;       // copy: per computed channel, levels not yet in a record
  int64_t filled_ = 0;                              // values: samples in record_
  int64_t recordInGroup_ = 0;                       // values, EDF+D: records of the current stretch written
  size_t group_ = 0;                                // the group being written
  size_t markGroup_ = 0;                            // the group the stretches being marked lie in
  int64_t done_ = 0;                                // computed samples taken
  std::vector<int> beyond_;                         // per sample of a block: limited below or above
  std::vector<std::vector<int32_t>> levels_;        // per computed channel and sample of a block: the levels
  std::vector<ChannelMarks> marks_;                 // per computed channel
  std::vector<int64_t> limited_;                    // per signal written from values, limited samples
  int64_t carried_ = 0, replaced_ = 0, replacedIn_ = 0, padded_ = 0;
  int64_t stretchAnnotations_[3] = {0, 0, 0};  // no value, above, below
  std::string wrote_;
};

}  // namespace vxhost
