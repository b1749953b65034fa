// Our own reading of an EDF or BDF header, done before BioSig opens the
// file: it refuses truncated and inconsistent headers with a message that
// names the field, and keeps the fields as the file writes them (BioSig
// turns an empty unit field into "?", and guesses a start from a malformed
// date).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxhost {

struct EdfSignalHeader {
  std::string label;           // trailing spaces removed
  std::string unit;            // "" when the field is blank
  double physicalMin = 0, physicalMax = 0;  // as written; may be inverted
  int64_t digitalMin = 0, digitalMax = 0;
  int64_t samplesPerRecord = 0;
  bool annotations = false;    // "EDF Annotations" / "BDF Annotations" of EDF+/BDF+
};

struct EdfHeader {
  bool bdf = false;            // 24-bit samples
  bool plus = false;           // EDF+ / BDF+
  bool discontinuous = false;  // EDF+D / BDF+D
  int64_t headerBytes = 0;
  int64_t bytesPerRecord = 0;
  int64_t records = 0;         // complete data records the file holds
  double recordSeconds = 0;
  std::string startDateTime;   // "YYYY-MM-DD hh:mm:ss", "" when the fields are malformed
  std::vector<EdfSignalHeader> signals;  // in file order, annotation signals included
  std::vector<std::string> notices;      // what was repaired, for the user
};

// Throws RecordingError naming the file and the field.
EdfHeader ReadEdfHeader(const std::string& path, bool bdf);

}  // namespace vxhost
