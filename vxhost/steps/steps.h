// Stretches of recording time and the samples they hold: the steps a
// summary is made of (each annotated stretch, each S seconds, each group or
// block) and the samples of a block that fall in a stretch.
//
// Time is recording time: seconds since the recording's start, gaps
// included, on the time base of BlockInfo::startSeconds (as `vxhost info`
// shows the blocks). A sample i of a block lies at startSeconds + i / rate;
// a stretch [start, end) holds the samples whose time is at or after start
// and before end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recordings/recording.h"
#include "steps/host_annotations.h"

namespace vxhost {

class FileRecording;

// An annotation of the input recording, in recording time.
struct TimedAnnotation {
  double onsetSeconds = 0;
  double durationSeconds = -1;  // <= 0 when the annotation gives none
  std::string text;
};

// The recording's own annotations in recording time (EDF+ and BDF+ give
// them, and GDF its events; CSV has none).
std::vector<TimedAnnotation> RecordingAnnotations(const FileRecording& recording);

struct Stretch {
  double startSeconds = 0;
  double endSeconds = 0;  // not included
  std::string label;
};

// Samples first .. first + count - 1 of blocks()[block].
struct SampleSpan {
  size_t block = 0;
  int32_t first = 0;
  int32_t count = 0;
};

// The end of the recording: where its last block ends.
double RecordingEndSeconds(const std::vector<BlockInfo>& blocks, double rate);

// The samples of [startSeconds, endSeconds) block by block, in block order;
// empty when the stretch holds none (it lies in a gap or outside).
std::vector<SampleSpan> SpansOf(double startSeconds, double endSeconds, const std::vector<BlockInfo>& blocks,
                                double rate);
int64_t SampleCount(const std::vector<SampleSpan>& spans);

// The steps of the input's own annotations, in order of onset: an
// annotation with a duration is its stretch; one without (a marker) runs
// to the next marker's onset, and stops at the end of its block group. An
// annotation in a gap starts where the next group does. vxhost's own
// annotations are left out; steps that hold no sample are dropped.
std::vector<Stretch> AnnotationSteps(const std::vector<TimedAnnotation>& annotations,
                                     const std::vector<BlockInfo>& blocks, double rate);
// One step per `seconds` of recording time from 0, labelled "0-60 s", the
// last one ending where the recording ends; steps that fall wholly in a gap
// are dropped. seconds > 0.
std::vector<Stretch> IntervalSteps(double seconds, const std::vector<BlockInfo>& blocks, double rate);
// One step per block group ("group 2"), or per block ("block 7").
std::vector<Stretch> GroupSteps(const std::vector<BlockInfo>& blocks, double rate);
std::vector<Stretch> BlockSteps(const std::vector<BlockInfo>& blocks, double rate);

// For each block, the parts of every step that fall in it, so that a pass
// over the blocks can fill the steps' statistics in flat memory whatever
// the number of steps.
class StepIndex {
 public:
  struct Part {
    size_t step = 0;
    int32_t first = 0;
    int32_t count = 0;
  };
  StepIndex(const std::vector<Stretch>& steps, const std::vector<BlockInfo>& blocks, double rate);
  const std::vector<Part>& partsOf(size_t block) const { return parts_[block]; }
  int64_t samplesOf(size_t step) const { return samples_[step]; }

 private:
  std::vector<std::vector<Part>> parts_;
  std::vector<int64_t> samples_;
};

}  // namespace vxhost
