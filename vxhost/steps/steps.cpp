/*
 * Turns annotations, a fixed interval, block groups or single blocks into labelled stretches of
 * time, and stretches into sample ranges within blocks. SpansOf does that conversion for the
 * annotation and interval steps, which drop a stretch without samples, and for StepIndex, which
 * sorts the ranges by block for a pass over the data. Stretches are half-open: the end time
 * belongs to what follows. The searches need the blocks in time order without overlap.
 */
#include "steps/steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "recordings/edf_reader.h"
#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"
#include "steps/host_annotations.h"

namespace vxhost {

namespace {

// Sample positions are computed from seconds; a time that lands within a
// millionth of a sample of one counts as that sample's.
constexpr double kSampleTolerance = 1e-6;

// The time just after the last sample: 100 samples at 50 per second from 10 s end at 12 s, though
// the last one lies at 11.98 s.
double BlockEnd(const BlockInfo& b, double rate) { return b.startSeconds + b.length / rate; }

}  // namespace

std::vector<TimedAnnotation> RecordingAnnotations(const FileRecording& recording) {
  std::vector<TimedAnnotation> out;
  const EdfReader* edf = recording.edfReader();
  if (!edf) {
    for (const FileAnnotation& a : recording.annotations())
      out.push_back(TimedAnnotation{a.onsetSeconds, a.durationSeconds, a.text});
    return out;
  }
  // The file counts from its header's start; blocks from the first record.
  const double origin = edf->startOffsetSeconds();
  // With an offset of 0.25 s, an onset of 5.25 s in the file becomes 5 s on the blocks' clock.
  for (const EdfAnnotation& a : edf->annotations())
    out.push_back(TimedAnnotation{a.onsetSeconds - origin, a.durationSeconds, a.text});
  return out;
}

// A point in time, not a sum of lengths: gaps between the blocks are included.
double RecordingEndSeconds(const std::vector<BlockInfo>& blocks, double rate) {
  return blocks.empty() ? 0 : BlockEnd(blocks.back(), rate);
}

std::vector<SampleSpan> SpansOf(double startSeconds, double endSeconds, const std::vector<BlockInfo>& blocks,
                                double rate) {
  std::vector<SampleSpan> spans;
  // Written as a negation so that a NaN bound also gives no spans.
  if (!(endSeconds > startSeconds)) return spans;
  // The first block that ends after the start.
  auto it = std::partition_point(blocks.begin(), blocks.end(),
                                 [&](const BlockInfo& b) { return BlockEnd(b, rate) <= startSeconds; });
  // A stretch that crosses a gap yields one span for each block it has samples in.
  for (; it != blocks.end() && it->startSeconds < endSeconds; ++it) {
    const double from = (startSeconds - it->startSeconds) * rate;
    const double to = (endSeconds - it->startSeconds) * rate;
    // Rounds up to the first sample not before the start: 1.005 s at 100 per second is position
    // 100.5 and gives sample 101. The tolerance absorbs rounding, as 0.07 * 100 comes out just
    // above 7 and would otherwise give 8. The end is rounded the same way, so of two adjoining
    // stretches exactly one gets the sample on their border.
    const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(from - kSampleTolerance)));
    const int64_t end = std::min<int64_t>(it->length, static_cast<int64_t>(std::ceil(to - kSampleTolerance)));
    if (end > first)
      spans.push_back(SampleSpan{static_cast<size_t>(it - blocks.begin()), static_cast<int32_t>(first),
                                 static_cast<int32_t>(end - first)});
  }
  return spans;
}

int64_t SampleCount(const std::vector<SampleSpan>& spans) {
  int64_t n = 0;
  for (const SampleSpan& s : spans) n += s.count;
  return n;
}

std::vector<Stretch> AnnotationSteps(const std::vector<TimedAnnotation>& annotations,
                                     const std::vector<BlockInfo>& blocks, double rate) {
  // Pointers into the caller's vector, so sorting moves no texts. The sort is stable, which keeps
  // annotations with one onset in their given order.
  std::vector<const TimedAnnotation*> own;
  for (const TimedAnnotation& a : annotations)
    if (!IsHostAnnotation(a.text)) own.push_back(&a);
  std::stable_sort(own.begin(), own.end(), [](const TimedAnnotation* a, const TimedAnnotation* b) {
    return a->onsetSeconds < b->onsetSeconds;
  });
  // For each annotation, the first marker (no duration) that starts after
  // it, found in one pass from the end so that annotations sharing an
  // onset cost no more than any others.
  const size_t n = own.size();
  // Index n means "no marker"; the extra entry of markerFrom lets runEnd be n.
  std::vector<size_t> markerFrom(n + 1, n), nextMarker(n, n);
  for (size_t j = n; j-- > 0;) markerFrom[j] = own[j]->durationSeconds > 0 ? markerFrom[j + 1] : j;
  // runEnd is the first index with a later onset. For markers at 10, 10 and 20 s both at 10 get
  // index 2 and run to 20 s, while the last gets n and runs to the end of its group.
  for (size_t i = n, runEnd = n; i-- > 0;) {
    if (i + 1 < n && own[i + 1]->onsetSeconds > own[i]->onsetSeconds) runEnd = i + 1;
    nextMarker[i] = markerFrom[runEnd];
  }
  std::vector<Stretch> steps;
  for (size_t i = 0; i < own.size(); ++i) {
    const TimedAnnotation& a = *own[i];
    Stretch s;
    s.label = a.text;
    s.startSeconds = a.onsetSeconds;
    if (a.durationSeconds > 0) {
      s.endSeconds = a.onsetSeconds + a.durationSeconds;
    } else {
      // The group the annotation lies in, or the next one after a gap.
      auto block = std::partition_point(blocks.begin(), blocks.end(),
                                        [&](const BlockInfo& b) { return BlockEnd(b, rate) <= a.onsetSeconds; });
      // A marker after the last block has nothing to cover.
      if (block == blocks.end()) continue;
      // With a block starting at 120 s, markers at 100 and 110 s in the gap before it both move to
      // 120. The first then ends at 110, before its start, and is dropped below; the second gets
      // the stretch.
      s.startSeconds = std::max(a.onsetSeconds, block->startSeconds);
      const int32_t group = block->group;
      while (block + 1 != blocks.end() && (block + 1)->group == group) ++block;
      s.endSeconds = BlockEnd(*block, rate);
      if (nextMarker[i] < n) s.endSeconds = std::min(s.endSeconds, own[nextMarker[i]]->onsetSeconds);
    }
    if (!SpansOf(s.startSeconds, s.endSeconds, blocks, rate).empty()) steps.push_back(std::move(s));
  }
  return steps;
}

// seconds must be above 0, or from would not advance and the loop would not end. A recording of 25
// s in steps of 10 gives 0-10, 10-20 and 20-25.
std::vector<Stretch> IntervalSteps(double seconds, const std::vector<BlockInfo>& blocks, double rate) {
  std::vector<Stretch> steps;
  const double end = RecordingEndSeconds(blocks, rate);
  size_t block = 0;
  for (int64_t k = 0;; ++k) {
    // Multiplied afresh for each k, so rounding errors do not add up over a long recording.
    const double from = static_cast<double>(k) * seconds;
    if (from >= end) break;
    // The last step ends where the recording does.
    const double to = std::min(static_cast<double>(k + 1) * seconds, end);
    // Jump over a gap longer than a step instead of walking through it.
    while (block < blocks.size() && BlockEnd(blocks[block], rate) <= from) ++block;
    if (block < blocks.size() && blocks[block].startSeconds >= to) {
      // One less than the target, as the loop's ++k follows: with 10 s steps and the next block at
      // 95 s, k becomes 8, then 9, the step from 90 to 100. The max keeps k from going backwards.
      k = std::max(k, static_cast<int64_t>(std::floor(blocks[block].startSeconds / seconds)) - 1);
      continue;
    }
    if (SpansOf(from, to, blocks, rate).empty()) continue;
    steps.push_back(Stretch{from, to, ShortNumber(from) + "-" + ShortNumber(to) + " s"});
  }
  return steps;
}

std::vector<Stretch> GroupSteps(const std::vector<BlockInfo>& blocks, double rate) {
  std::vector<Stretch> steps;
  for (size_t b = 0; b < blocks.size(); ++b) {
    // Only neighbours are compared, so a group number that returns after another group opens a new
    // step. The test for b == 0 also ensures that steps.back() below has an element.
    if (b == 0 || blocks[b].group != blocks[b - 1].group)
      steps.push_back(Stretch{blocks[b].startSeconds, 0, "group " + std::to_string(blocks[b].group)});
    steps.back().endSeconds = BlockEnd(blocks[b], rate);
  }
  return steps;
}

std::vector<Stretch> BlockSteps(const std::vector<BlockInfo>& blocks, double rate) {
  std::vector<Stretch> steps;
  for (size_t b = 0; b < blocks.size(); ++b)
    steps.push_back(Stretch{blocks[b].startSeconds, BlockEnd(blocks[b], rate), "block " + std::to_string(b + 1)});
  return steps;
}

// Turns "blocks of a step" into "steps of a block", so a reader of one block finds its parts
// without a search. A sample in two overlapping steps appears in a part of each and counts in both
// totals.
StepIndex::StepIndex(const std::vector<Stretch>& steps, const std::vector<BlockInfo>& blocks, double rate)
    : parts_(blocks.size()), samples_(steps.size(), 0) {
  for (size_t k = 0; k < steps.size(); ++k)
    for (const SampleSpan& s : SpansOf(steps[k].startSeconds, steps[k].endSeconds, blocks, rate)) {
      parts_[s.block].push_back(Part{k, s.first, s.count});
      samples_[k] += s.count;
    }
}

}  // namespace vxhost
