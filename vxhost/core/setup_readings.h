// What a setup file holds, in words a person reads and checks: each
// channel's readings beside the binary calibration record they made, the
// unit of the source the setup was made on, and where each reading came
// from.
//
//   "readings": { "zero": "0.050 V", "hundred": "4.800 V", "unit": "V",
//                 "output": "absorbance", "decimals": 3,
//                 "zeroFrom": "annotation:Dark", "hundredFrom": "typed" }
//
// The record is what the extension receives; the text says what it holds.
// A text that no longer agrees with its record (a hand edit of one and not
// the other) is refused, naming the field, rather than one of them being
// silently ignored. "unit" and the "...From" fields are the host's own notes
// and have no counterpart in the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/host.h"
#include "vxabi/records.h"

namespace vxhost {

struct SetupReadings {
  int16_t channel = 0;
  std::string zero, hundred;       // the readings as entered (TextEntry 0 and 2), UTF-8
  std::string unit;                // the source's unit when the setup was made
  bool unitKnown = false;          // false: an older file that does not say
  std::optional<OutputMode> mode;  // none when the file holds no output message
  int decimals = 0;
  std::string zeroFrom, hundredFrom;         // "typed", "annotation:TEXT", "START:END s", ...
  double offset = 0, scale = 0;              // %T = offset + scale x reading
  std::optional<DisplayRange> displayRange;  // "display_range", when the file keeps one
};

// The readings of a conversion record as text.
SetupReadings ReadingsOf(const UnitConversion& conversion, std::optional<OutputMode> mode);
// The "readings" object written beside a channel's messages.
nlohmann::ordered_json ReadingsJson(const SetupReadings& readings);
// Checks a channel's "readings" (at `field`, which names it in messages)
// against what its records hold, and fills in the notes it carries. Throws
// SetupFileError naming `file` and the field. A channel without "readings"
// passes unchanged.
void CheckReadings(const nlohmann::ordered_json& channel, const std::string& file, const std::string& field,
                   SetupReadings* fromRecords);

// A channel's display range as a setup file keeps it, in the output's units:
//   "display_range": { "low": -0.2, "high": 3, "unit": "A" }
nlohmann::ordered_json DisplayRangeJson(const DisplayRange& range);
// The channel's "display_range" checked (two finite numbers, the low below
// the high, the unit of the channel's output `mode`), or nullopt when it has
// none. Throws SetupFileError naming `file` and the field.
std::optional<DisplayRange> DisplayRangeOf(const nlohmann::ordered_json& channel, std::optional<OutputMode> mode,
                                           const std::string& file, const std::string& field);

// Reads a setup file without a bundle: every channel's records decoded and
// checked against its readings. Throws SetupFileError naming the file and
// the field.
std::vector<SetupReadings> DescribeSetupFile(const std::string& text, const std::string& file);

}  // namespace vxhost
