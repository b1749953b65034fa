/*
 * Turns computed blocks into the records and annotations of an EDF+ or BDF+ file. The constructor
 * plans the header, opens the writer and adds the annotations known in advance. take() then
 * encodes the computed values to digital levels, marks stretches without a value or out of range,
 * and fills records either from copied input records beside the levels or with every signal
 * encoded from values. Blocks must come in order, since done_, filled_ and pending_ carry the
 * position from one to the next. finish() closes the last stretch and record, reads the header
 * back and composes the summary.
 */
#include "sinks/edf_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "recordings/edf_header.h"
#include "recordings/edf_reader.h"
#include "recordings/text_numbers.h"
#include "steps/host_annotations.h"

namespace vxhost {

namespace {
// A place in a record, counted in 64 bits where plans are made.
ptrdiff_t At(int64_t i) { return static_cast<ptrdiff_t>(i); }

}  // namespace

EdfSink::EdfSink(const std::string& path, const ComputeRequest& request, bool bdf, const BlockSource& source,
                 BlockComputation& computation)
    : FileSink(path, request.overwrite), source_(source), bdf_(bdf), fillGaps_(request.fillGaps) {
  for (size_t k = 0; k < computation.channelCount(); ++k) outputs_.push_back(computation.output(k));
  const EdfReader* edf = source.edfReader();
  copy_ = edf != nullptr;
  if (copy_ && edf->header().bdf && !bdf)
    throw RecordingError(path +
                         ": the recording is BDF, whose 24-bit samples EDF's 16 bits cannot hold; write a "
                         ".bdf file (BDF+) instead");
  header_.bdf = bdf;
  // The steps build on one another: the copy and value plans need shift_ or groups_ from
  // planTimes(), the computed ranges need computedSpr_, and planAnnotationBytes() needs the final
  // labels, gaps and record count.
  planTimes();
  if (copy_)
    planCopy();
  else
    planFromValues();
  // Computed signals are appended last, in channel order. computedSignal() and computedScale()
  // count back from the end of their lists and so hold good once every channel is in.
  for (size_t k = 0; k < outputs_.size(); ++k) planComputedRange(computation, k);
  limited_.assign(scales_.size(), 0);
  header_.annotationBytes = planAnnotationBytes();

  writer_ = std::make_unique<EdfPlusWriter>(
      output_.writePath(), header_, output_.finalPath(),
      request.threads > 1 ? ChunkedFile::Writing::kInTheBackground : ChunkedFile::Writing::kOnThisThread);
  record_.assign(static_cast<size_t>(writer_->samplesPerRecord()), 0);
  // With several computed signals, each one's stretches name it.
  auto stretch = [this](int kind, std::string text) {
    // Merging across less than one record's samples keeps each kind to about one stretch a record,
    // the number planAnnotationBytes() reserves room for.
    return std::make_unique<StretchMarks>(computedSpr_, [this, kind, text](int64_t first, int64_t end) {
      writer_->annotate(timeOfSample(first), static_cast<double>(end - first) / rate_, text);
      ++stretchAnnotations_[kind];
    });
  };
  for (size_t k = 0; k < outputs_.size(); ++k) {
    // The same suffix as in planAnnotationBytes(); a longer text here would outgrow the space
    // planned for it.
    const std::string label = outputs_.size() == 1 ? "" : " " + header_.signals[computedSignal(k)].label;
    ChannelMarks marks;
    marks.noValue = stretch(0, kNoValueText + label);
    marks.above = stretch(1, kAboveText + label);
    marks.below = stretch(2, kBelowText + label);
    marks_.push_back(std::move(marks));
  }
  annotateAtStart();
  carryAnnotations();
}

EdfSink::~EdfSink() = default;

SourceNeeds EdfSink::needs() const {
  SourceNeeds n;
  n.records = copy_;
  n.columns = !copy_;
  return n;
}

double EdfSink::timeOfSample(int64_t sample) const {
  // The first group that starts after the sample, then one step back. With groups starting at
  // samples 0 and 1000, sample 999 counts from the first group's start and sample 1000 from the
  // second's, so a gap between them moves the time on.
  auto it = std::upper_bound(groups_.begin(), groups_.end(), sample,
                             [](int64_t s, const Group& g) { return s < g.firstSample; });
  const Group& g = *(it == groups_.begin() ? it : it - 1);
  return g.start + static_cast<double>(sample - g.firstSample) / rate_;
}

// Called for planning the annotation space and again for writing, so both see the same texts.
std::vector<std::string> EdfSink::calibrationNotes(size_t k) const {
  const ComputedOutput& computed = outputs_[k];
  const std::string& unit = source_.channelInfo(k).unit;
  return {std::string(kHostNotePrefix) + computed.name + " of " + source_.channelInfo(k).title,
          "0 %T = " + ReadingWithUnit(computed.zeroReading, unit) + " (" + computed.zeroFrom + ")",
          "100 %T = " + ReadingWithUnit(computed.fullReading, unit) + " (" + computed.fullFrom + ")"};
}

void EdfSink::annotateAtStart() {
  for (size_t k = 0; k < outputs_.size(); ++k)
    for (const std::string& note : calibrationNotes(k)) writer_->annotate(firstOnset_, -1, note);
  for (const auto& [start, length] : gaps_) writer_->annotate(start, length, kGapText);
}

void EdfSink::carryAnnotations() {
  // Each at its own time: the file's times are the recording's.
  for (const FileAnnotation& a : AnnotationsOf(source_.recording())) {
    int64_t replaced = 0;
    const std::string text = CleanEdfAnnotationText(a.text, &replaced);
    // Onsets count from the recording's start, the file's from its header's: with shift_ 3, an
    // annotation at 10.5 s is written at 7.5 s.
    writer_->annotate(a.onsetSeconds - shift_, a.durationSeconds, text);
    ++carried_;
    replaced_ += replaced;
    replacedIn_ += replaced > 0;
  }
}

void EdfSink::flushMarks() {
  for (ChannelMarks& m : marks_) {
    m.noValue->flush();
    m.above->flush();
    m.below->flush();
  }
}

void EdfSink::take(const ComputedBlock& block) {
  // A stretch ends with its group: the gap after it is no part of it.
  const size_t group = static_cast<size_t>(block.source.info->group - 1);
  if (group != markGroup_) {
    flushMarks();
    markGroup_ = group;
  }
  const size_t length = block.channel(0).size();
  levels_.resize(outputs_.size());
  pending_.resize(outputs_.size());
  for (size_t k = 0; k < outputs_.size(); ++k) {
    // Copied records take the levels from pending_, after those a record
    // before left; records from values take them from levels_.
    std::vector<int32_t>& levels = copy_ ? pending_[k] : levels_[k];
    // A block may leave part of a record in pending_, so copy mode appends behind it; levels_ is
    // overwritten from its start.
    const size_t at = copy_ ? levels.size() : 0;
    levels.resize(at + length);
    encodeChannel(k, block.channel(k), levels.data() + at);
  }
  if (copy_)
    writeRecordsOfBlock(block);
  else
    writeValuesOfBlock(block);
  // Moved on last: marking and padding take done_ as the index of this block's first sample.
  done_ += static_cast<int64_t>(length);
}

void EdfSink::encodeChannel(size_t channel, const std::vector<double>& values, int32_t* levels) {
  const EdfDigitalScale& scale = scales_[computedScale(channel)];
  // Most blocks have no stretch to mark.
  if (EncodeUsualValues(scale, values.data(), values.size(), levels)) return;
  // The quick pass did not apply, so the whole block is encoded again, this time noting per sample
  // whether it was limited above (positive) or below (negative).
  beyond_.resize(values.size());
  for (size_t i = 0; i < values.size(); ++i) levels[i] = scale.encode(values[i], &beyond_[i]);
  markStretches(channel, values, beyond_);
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

void EdfSink::writeRecord() {
  const int64_t written = writer_->recordsWritten();
  // The onset is multiplied out from a count rather than added up, so rounding errors do not pile
  // up. In EDF+D it counts from the stretch: with stretchStart_ 100.25 and records of 1 s, the
  // third record (recordInGroup_ 2) starts at 102.25 s.
  double onset = firstOnset_ + static_cast<double>(written) * header_.recordSeconds;
  if (header_.discontinuous) onset = stretchStart_ + static_cast<double>(recordInGroup_) * header_.recordSeconds;
  writer_->writeRecord(record_.data(), onset);
  ++recordInGroup_;
}

void EdfSink::fillRecordWithNoValue(int64_t from) {
  // Each signal's digital minimum: "no value" for those written from values.
  for (size_t k = 0; k < header_.signals.size(); ++k) {
    const int64_t spr = header_.signals[k].samplesPerRecord;
    // Signals copied from a file can have different numbers of samples per record, so no single
    // offset other than 0 fits them. Signals written from values share one count, and `from` is
    // where each one's samples stop.
    const int64_t first = copy_ ? 0 : from;
    std::fill(record_.begin() + At(writer_->signalOffset(k) + first),
              record_.begin() + At(writer_->signalOffset(k) + spr), header_.signals[k].digitalMin);
  }
}

void EdfSink::writeRecordsOfBlock(const ComputedBlock& block) {
  const SourceBlock& source = block.source;
  const EdfReader& edf = *source_.edfReader();
  const EdfHeader& in = edf.header();
  // For each output signal one of the two lists gets a pointer: raw input bytes for a copied one,
  // levels for a computed one. The other stays null.
  signalStarts_.assign(header_.signals.size(), nullptr);
  copiedStarts_.assign(header_.signals.size(), nullptr);
  for (int64_t r = 0; r < source.records; ++r) {
    const int64_t record = source.firstRecord + r;
    if (fillGaps_) {
      // Filler records go before the input record that follows the gap, and recordsWritten()
      // counts them, which puts the later onsets past the gap.
      for (int64_t f = 0; f < fillBefore_[static_cast<size_t>(record)]; ++f) {
        fillRecordWithNoValue(0);
        writer_->writeRecord(record_.data(),
                             firstOnset_ + static_cast<double>(writer_->recordsWritten()) * header_.recordSeconds);
      }
    }
    const unsigned char* bytes = source.recordBytes.data() + At(r * in.bytesPerRecord);
    for (size_t k = 0; k < copied_.size(); ++k) copiedStarts_[k] = bytes + edf.signalByteOffset(copied_[k]);
    for (size_t c = 0; c < outputs_.size(); ++c)
      signalStarts_[computedSignal(c)] = pending_[c].data() + At(r * computedSpr_);
    // EDF+D keeps each record's own onset; a continuous file counts them.
    const double onset = header_.discontinuous
                             ? edf.recordOnset(record) - shift_
                             : firstOnset_ + static_cast<double>(writer_->recordsWritten()) * header_.recordSeconds;
    writer_->writeRecord(signalStarts_.data(), copiedStarts_.data(), in.bdf, onset);
  }
  // Erased after the loop, since signalStarts_ points into these buffers. Levels beyond the
  // block's whole records move to the front and start the next one.
  for (std::vector<int32_t>& p : pending_) p.erase(p.begin(), p.begin() + At(source.records * computedSpr_));
}

void EdfSink::startGroupOfValues(size_t group) {
  // group_ starts at 0, so the first group does not pass here; its stretchStart_ was set by
  // planStretchesOfValues().
  group_ = group;
  if (!startsStretch_[group]) return;
  if (header_.discontinuous) {
    // The stretch's last record is filled up; the next stretch starts a
    // record at its own onset.
    if (filled_ > 0) {
      const int64_t padding = computedSpr_ - filled_;
      fillRecordWithNoValue(filled_);
      writeRecord();
      // Timed from the last real sample plus one sample period. timeOfSample(done_) would already
      // give the new group's start, after the gap.
      writer_->annotate(timeOfSample(done_ - 1) + 1 / rate_, static_cast<double>(padding) / rate_, kPaddingText);
      ++padded_;
      filled_ = 0;
    }
    stretchStart_ = groups_[group].start;
    recordInGroup_ = 0;
    return;
  }
  // Continuous: the gap's samples, without a value in every signal.
  for (int64_t left = fillBefore_[group]; left > 0;) {
    // Fills up the open record first. With computedSpr_ 100, filled_ 30 and a gap of 250 samples,
    // the loop fills 70 and 100, completing two records, and leaves 80 in the third.
    const int64_t take = std::min(left, computedSpr_ - filled_);
    for (size_t k = 0; k < header_.signals.size(); ++k)
      std::fill_n(record_.begin() + At(writer_->signalOffset(k) + filled_), take, header_.signals[k].digitalMin);
    filled_ += take;
    left -= take;
    if (filled_ == computedSpr_) {
      writeRecord();
      filled_ = 0;
    }
  }
}

void EdfSink::writeValuesOfBlock(const ComputedBlock& block) {
  const SourceBlock& source = block.source;
  const size_t group = static_cast<size_t>(source.info->group - 1);
  if (group != group_) startGroupOfValues(group);
  const size_t n = source.columns.size();
  const size_t length = block.channel(0).size();
  size_t done = 0;
  while (done < length) {
    // A block and a record need not end together, so the samples go over in pieces up to whichever
    // ends first; filled_ keeps the place for the next block.
    const size_t take = std::min<size_t>(length - done, static_cast<size_t>(computedSpr_ - filled_));
    for (size_t k = 0; k < n; ++k) {
      int32_t* dst = record_.data() + writer_->signalOffset(k) + filled_;
      const float* src = source.columns[k].data() + done;
      int64_t limited = 0;
      const double factor = valueScales_[k];
      for (size_t i = 0; i < take; ++i) {
        int beyond;
        // Encoded in the header's unit: with volts stored as millivolts the factor is 1000. Values
        // limited here are counted for the summary but not marked in the file.
        dst[i] = scales_[k].encode(src[i] * factor, &beyond);
        limited += beyond != 0;
      }
      limited_[k] += limited;
    }
    for (size_t c = 0; c < outputs_.size(); ++c)
      std::copy_n(levels_[c].begin() + static_cast<ptrdiff_t>(done), take,
                  record_.begin() + At(writer_->signalOffset(n + c) + filled_));
    filled_ += static_cast<int64_t>(take);
    done += take;
    if (filled_ == computedSpr_) {
      writeRecord();
      filled_ = 0;
    }
  }
}

void EdfSink::finish() {
  // Before the close, since an open stretch turns into an annotation on flushing.
  flushMarks();
  if (!copy_ && filled_ > 0) {
    // The last record is filled up with each signal's digital minimum.
    const int64_t padding = computedSpr_ - filled_;
    fillRecordWithNoValue(filled_);
    writeRecord();
    writer_->annotate(timeOfSample(done_ - 1) + 1 / rate_, static_cast<double>(padding) / rate_, kPaddingText);
    ++padded_;
  }
  const int64_t annotations = writer_->annotations();
  writer_->close();
  // What was written must read back whole: a write that could not finish
  // (the disk full at the last moment) would otherwise pass unseen.
  bool whole = false;
  try {
    // An unreadable header counts the same as a wrong record count or a notice: the catch leaves
    // `whole` false, and one error naming the final path is thrown.
    const EdfHeader written = ReadEdfHeader(output_.writePath(), bdf_);
    whole = written.records == header_.records && written.notices.empty();
  } catch (const RecordingError&) {
  }
  if (!whole)
    throw RecordingError(output_.finalPath() +
                         ": the file was not written whole (is the disk full, or a file size limit "
                         "reached?)");

  wrote_ = std::string(bdf_ ? "BDF+" : "EDF+") + (header_.discontinuous ? "D" : "C") + ", " +
           std::to_string(header_.signals.size()) + " signals, records of " + ShortNumber(header_.recordSeconds) +
           " s, " + CountOf(annotations, "annotation", "annotations");
  if (header_.discontinuous)
    wrote_ +=
        "; " + CountOf(static_cast<int64_t>(groups_.size()), "block group", "block groups") + " at their own times";
  if (!gaps_.empty())
    wrote_ += "; " + CountOf(static_cast<int64_t>(gaps_.size()), "gap", "gaps") +
              " filled with samples without a value and marked " + kGapText;
  if (copy_)
    wrote_ += "; the recording's " + CountOf(static_cast<int64_t>(copied_.size()), "signal", "signals") +
              " copied digital value for digital value";
  if (stretchAnnotations_[0] > 0)
    wrote_ +=
        "; " + CountOf(stretchAnnotations_[0], "stretch", "stretches") + " without a value marked " + kNoValueText;
  for (size_t k = 0; k < outputs_.size(); ++k) {
    const EdfOutputSignal& c = header_.signals[computedSignal(k)];
    const EdfDigitalScale& s = scales_[computedScale(k)];
    const int64_t limited = limited_[computedScale(k)];
    if (limited > 0)
      wrote_ += "; " + std::to_string(limited) + " values of " + c.label + " beyond " + ThreeSignificantDigits(s.low) +
                " .. " + ThreeSignificantDigits(s.high) + " " + c.unit + " limited to that range and marked " +
                kAboveText + "/" + kBelowText + (bdf_ ? "" : " (a .bdf output has 256 times the room)");
  }
  // The scales before the computed ones. In copy mode there are none, since copied signals add no
  // scale; otherwise scale k belongs to signal k.
  for (size_t k = 0; k + outputs_.size() < limited_.size(); ++k)
    if (limited_[k] > 0)
      wrote_ += "; " + std::to_string(limited_[k]) + " values of " + header_.signals[k].label + " beyond " +
                ThreeSignificantDigits(scales_[k].low) + " .. " + ThreeSignificantDigits(scales_[k].high) +
                " limited to that range";
  if (carried_ > 0) {
    wrote_ += "; " + CountOf(carried_, "annotation", "annotations") + " of the recording carried over whole";
    if (replaced_ > 0)
      wrote_ += " (" + CountOf(replaced_, "byte that is", "bytes that are") + " not UTF-8 text, in " +
                CountOf(replacedIn_, "annotation", "annotations") + ", replaced by U+FFFD)";
  }
}

}  // namespace vxhost
