// What a compute job says about a calibration beyond the host's judgement:
// warnings a user would want (a reading the signal cannot reach, readings
// in reverse order, absorbance without decimals), and setup files made on a
// source in other units, whose readings convert only by an SI prefix.
#pragma once

#include <string>
#include <vector>

#include "core/host.h"
#include "recordings/recording.h"

namespace vxhost {

// The two readings of a calibration line %T = offset + scale x reading.
struct ReadingPair {
  double zero = 0, hundred = 0;
};
ReadingPair ReadingsOfLine(double offset, double scale);

// One line per warning, without a prefix. `reversed` is set when the 0 %T
// reading lies above the 100 %T one, which the caller says once per run.
std::vector<std::string> CalibrationWarnings(const ReadingPair& readings, const SignalInfo& signal, bool absorbance,
                                             int decimals, bool* reversed);
// The once-per-run note for readings in reverse order.
std::string ReversedReadingsNote();

// A reading's text that fits an entry (10 characters), with the unit's
// name where there is room: "0.05 V", "-12.3456789".
std::string ReadingText(double value, const std::string& unit);

// A channel set up from a setup file made on a source in other units: when
// the two units differ by an SI prefix, sets the channel up again with the
// readings converted and answers true with a note for the summary ("the
// setup's readings were converted from mV to V: ..."); answers false with
// the refusal when they do not convert. A setup made on the same unit, or a
// file that does not say its unit, passes unchanged (true, empty note).
bool MatchSetupUnits(Host& host, int16_t channel, const SignalInfo& signal, const std::string& setupFile,
                     std::string* note, std::string* refusal);

}  // namespace vxhost
