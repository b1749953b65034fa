// Which reader a file goes to, decided from its first bytes before any
// library looks at it: BioSig picks its own reader from the content, and
// some of its readers of other formats are unsafe on crafted files.
#pragma once

#include <string>

namespace vxhost {

enum class RecordingFormat {
  kEdf,
  kEdfPlusContinuous,
  kEdfPlusDiscontinuous,
  kBdf,
  kBdfPlusContinuous,
  kBdfPlusDiscontinuous,
  kGdf,
  kCsv,
};

// Throws RecordingError naming the file when it cannot be read or is none of
// the formats above.
RecordingFormat IdentifyRecording(const std::string& path);

// Identifies from the file's first bytes (up to 256) and its name alone.
// Answers false when they are none of the formats above.
bool IdentifyRecordingBytes(const std::string& head, const std::string& path, RecordingFormat* format);

const char* RecordingFormatName(RecordingFormat format);

inline bool IsEdfOrBdf(RecordingFormat f) { return f != RecordingFormat::kGdf && f != RecordingFormat::kCsv; }
inline bool IsBdf(RecordingFormat f) {
  return f == RecordingFormat::kBdf || f == RecordingFormat::kBdfPlusContinuous ||
         f == RecordingFormat::kBdfPlusDiscontinuous;
}
inline bool IsDiscontinuous(RecordingFormat f) {
  return f == RecordingFormat::kEdfPlusDiscontinuous || f == RecordingFormat::kBdfPlusDiscontinuous;
}

}  // namespace vxhost
