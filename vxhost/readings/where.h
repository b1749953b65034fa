// WHERE on the command line: the stretch of a recording that a reference
// reading is taken from, as the setup dialog takes it from a range dragged
// out in its preview.
//
//   START:END        seconds of recording time, gaps included, as
//                    `vxhost info` shows the blocks (60:70, 0.5:9.5)
//   annotation:TEXT  every stretch annotated with TEXT (see AnnotationSteps)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recordings/recording.h"
#include "steps/steps.h"

namespace vxhost {

struct Where {
  enum class Kind { kSeconds, kAnnotation };
  Kind kind = Kind::kSeconds;
  double startSeconds = 0, endSeconds = 0;  // kSeconds
  std::string text;                         // kAnnotation
  std::string spelling;                     // as typed
};

// Throws UsageError naming `option` for a WHERE that no recording could
// satisfy: not of either form, a negative start, an end not after the start,
// an empty annotation text.
Where ParseWhere(const std::string& option, const std::string& text);

// The samples WHERE names in a recording with these blocks and annotations.
// Throws RecordingError naming `file` and `option` when it names none: a
// stretch outside the recording or inside a gap, an annotation text that
// matches nothing (the message lists the texts there are).
std::vector<SampleSpan> ResolveWhere(const Where& where, const std::string& option, const std::string& file,
                                     const std::vector<BlockInfo>& blocks, double rate,
                                     const std::vector<TimedAnnotation>& annotations);

struct SignalMean {
  double mean = 0;
  int64_t samples = 0;  // the samples averaged
};

// The mean of signal `signal` (0-based, among recording.signals()) over the
// spans, in its units. Throws RecordingError when none of the samples is a
// number.
SignalMean MeanOver(Recording& recording, size_t signal, const std::vector<SampleSpan>& spans);

}  // namespace vxhost
