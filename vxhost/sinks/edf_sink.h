// The EDF+ (or BDF+) result of a compute job, written in one pass as the
// blocks come: the recording's signals beside the computed one, block
// groups one after the other, and annotations for what a continuous file
// cannot show otherwise.
//
// Everything the header needs is planned before the first block, inside the
// sink: from an EDF or BDF recording every data signal is copied digital
// value for digital value, each at its own rate, in the input's records;
// from other recordings (CSV, GDF) the signals are written from their values
// in records the sink chooses. The computed signal's physical range is
// bounded before any block is computed, by selector 8 on the source's
// extreme digital levels and on those beside 0 %T, and limited so that one
// digital step stays within half a unit of the last decimal shown; its
// digital minimum means "no value" and nothing else. The number of
// annotations is bounded as well (one "no value" stretch per record at
// most, and as many out-of-range ones), so EDFlib, which silently drops
// annotations it has no room for, gets room for all of them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/block_sink.h"
#include "recordings/edf_plus_writer.h"
#include "sinks/edf_record_thread.h"

namespace vxhost {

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
  // Plans and opens the file (nothing is written before the first record).
  // Refuses, with RecordingError naming the output, a recording that cannot
  // be written so: a BDF recording into EDF's 16 bits, more signals than
  // EDFlib writes, a record too large, more annotations than 64 annotation
  // signals hold, a range no header field holds. With `writerThread`, the
  // records are written on a thread of the sink's own (EdfRecordThread).
  EdfSink(const std::string& path, bool overwrite, bool bdf, const BlockSource& source, BlockComputation& computation,
          bool writerThread = false);
  ~EdfSink() override;
  SourceNeeds needs() const override;
  void take(const ComputedBlock& block) override;
  void finish() override;
  std::string wrote() const override { return wrote_; }
  std::vector<std::string> details() const override { return details_; }

 private:
  void planCopy();
  void planFromValues();
  void planComputedRange(BlockComputation& computation, size_t channel);
  void planTimes(EdfOutputHeader* header) const;
  void annotateAtStart();
  void carryAnnotations();
  void writeRecordsOfBlock(const ComputedBlock& block);
  void writeValuesOfBlock(const ComputedBlock& block);
  void markStretches(size_t channel, const std::vector<double>& values, const std::vector<int>& beyond);
  // Computed channel k's index among the output signals, and among scales_.
  size_t computedSignal(size_t k) const { return header_.signals.size() - outputs_.size() + k; }
  size_t computedScale(size_t k) const { return scales_.size() - outputs_.size() + k; }

  struct ChannelMarks {
    std::unique_ptr<StretchMarks> noValue, above, below;
  };

  const BlockSource& source_;
  std::vector<ComputedOutput> outputs_; // every computed channel's, in the run's order
  bool bdf_;
  bool copy_ = false;                  // every data signal copied from an EDF or BDF file
  EdfOutputHeader header_;
  std::vector<size_t> copied_;         // copy: header index of each output signal but the last
  std::vector<EdfDigitalScale> scales_;   // the signals written from values: the computed one last
  std::vector<double> valueScales_;    // values: header units per unit of each signal's values
  std::vector<std::string> details_;   // a line for each signal written from values
  int64_t computedSpr_ = 0;            // samples per record of the computed signal
  int64_t records_ = 0;                // records the file will hold
  double rate_ = 0;                    // of the computed signal
  bool aboveRange_ = false, belowRange_ = false;  // whether values may be limited
  std::unique_ptr<EdfPlusWriter> writer_;
  std::unique_ptr<EdfRecordThread> writing_;  // after writer_, which it writes through
  RecordBatch batch_;                  // the records and annotations of the block being taken
  std::vector<int32_t> record_;        // one record being filled
  std::vector<std::vector<int32_t>> pending_;  // copy: per computed channel, levels not yet in a record
  int64_t filled_ = 0;                 // values: samples in record_
  int64_t done_ = 0;                   // computed samples taken
  std::vector<int> beyond_;            // per sample of a block: limited below or above
  std::vector<std::vector<int32_t>> levels_;   // per computed channel and sample of a block: the levels
  std::vector<ChannelMarks> marks_;    // per computed channel
  std::vector<int64_t> limited_;       // values: per signal written from values, limited samples
  int64_t groupAnnotations_ = 0, carried_ = 0, moved_ = 0, cut_ = 0, transliterated_ = 0;
  int64_t stretchAnnotations_[3] = {0, 0, 0};  // no value, above, below
  bool padded_ = false;
  std::string wrote_;
};

}  // namespace vxhost
