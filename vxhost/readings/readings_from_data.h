// A reference reading taken from the data, as the setup dialog takes it
// from a range of its preview: the mean of the source over a stretch,
// written as the host writes a value in the source's units, and then
// judged exactly as a typed reading is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/host.h"
#include "readings/where.h"

namespace vxhost {

struct TakenReading {
  std::string text;     // the reading's entry: "0.0499856", "4.799953 V"
  std::string unit;     // the source's
  std::string from;     // the WHERE as given: "annotation:Dark", "60:70"
  double mean = 0;      // in the source's units, before it was written
  int64_t samples = 0;  // averaged
};

// The mean of signal `signal` of `recording` over WHERE, written for the
// store's channel `channel` (which holds that signal). The text keeps the
// unit's name where the entry's 10 characters allow. Throws RecordingError
// naming `file` and `option` when WHERE names no samples or the mean does
// not fit an entry.
TakenReading TakeReading(const Host& host, int16_t channel, Recording& recording, size_t signal, const Where& where,
                         const std::string& option, const std::string& file,
                         const std::vector<TimedAnnotation>& annotations);

// "0.050 V, the mean of 'Photometer' over annotation:Dark (1000 samples)"
std::string DescribeReading(const TakenReading& reading, const std::string& signalTitle);

// The number a reading's text stands for ("4.799953 V" is 4.799953); false
// when it starts with none.
bool ReadingNumber(const std::string& text, double* value);

// A reading's entry holds fewer digits than its mean has; where that
// rounds it by more than this share of the span between the two readings,
// the job warns (a 1 %T sample then moves by about 0.004 A).
constexpr double kReadingRoundingWarningShare = 1e-4;
// The warning for a reading taken from the data ("0 %T", the reading, the
// other reading's mean), or "" when its rounding stays within that share.
std::string ReadingRoundingWarning(const char* name, const TakenReading& reading, double otherMean);

}  // namespace vxhost
