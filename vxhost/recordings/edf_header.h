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

class ByteSource;

// The longest span, in seconds, that a file's times may cover (about 31
// years). Larger times are corrupt fields; they would reach past what a
// double counts to 0.1 ms.
constexpr double kMaxRecordingSeconds = 1e9;

struct EdfSignalHeader {
  std::string label;                        // trailing spaces removed
  std::string unit;                         // "" when the field is blank
  std::string transducer, prefilter;        // trailing spaces removed
  double physicalMin = 0, physicalMax = 0;  // as written; may be inverted
  int64_t digitalMin = 0, digitalMax = 0;
  int64_t samplesPerRecord = 0;
  bool annotations = false;  // "EDF Annotations" / "BDF Annotations" of EDF+/BDF+
};

struct EdfHeader {
  bool bdf = false;            // 24-bit samples
  bool plus = false;           // EDF+ / BDF+
  bool discontinuous = false;  // EDF+D / BDF+D
  int64_t headerBytes = 0;
  int64_t bytesPerRecord = 0;
  int64_t records = 0;  // complete data records the file holds
  double recordSeconds = 0;
  std::string patient;  // the patient and recording fields, trailing spaces removed
  std::string recording;
  std::string startDateTime;             // "YYYY-MM-DD hh:mm:ss", "" when the fields are malformed
  std::vector<EdfSignalHeader> signals;  // in file order, annotation signals included
  std::vector<std::string> notices;      // what was repaired, for the user
};

// Throws RecordingError naming the file and the field.
EdfHeader ReadEdfHeader(const std::string& path, bool bdf);
// The same from any source of bytes; messages name source.name().
EdfHeader ReadEdfHeader(const ByteSource& source, bool bdf);

}  // namespace vxhost
