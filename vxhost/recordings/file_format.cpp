// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/file_format.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "recordings/file_recording.h"

namespace vxhost {

namespace {

bool StartsWith(const std::string& s, size_t at, const char* prefix) {
  size_t n = std::strlen(prefix);
  // The size is tested first because compare throws when at lies past the end; a head of 100 bytes
  // asked about byte 192 just answers false.
  return s.size() >= at + n && s.compare(at, n, prefix) == 0;
}

std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/data.v2/rec" has no extension, while
  // "/data/REC.CSV" gives ".csv".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Our CSV format is plain text; its first line that is not blank is a
// comment or one of the header rows.
bool LooksLikeOurCsv(const std::string& head) {
  // A NUL byte means binary content, whatever the first word looks like.
  if (head.find('\0') != std::string::npos) return false;
  size_t i = 0;
  while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
  if (i < head.size() && head[i] == '#') return true;
  static const char* const kFirstWords[] = {"channels", "units", "rate", "start", "block", "low", "high"};
  for (const char* word : kFirstWords) {
    size_t n = std::strlen(word);
    // Too short for this word, though a shorter one may still match. A head that is empty or all
    // blank falls through every word to false.
    if (head.size() < i + n) continue;
    bool same = true;
    for (size_t k = 0; k < n && same; ++k) same = std::tolower(static_cast<unsigned char>(head[i + k])) == word[k];
    if (!same) continue;
    // The word must end where the head ends or at a separator: "Rate,256" passes, "starting" does
    // not, as an "i" follows "start".
    if (head.size() == i + n) return true;
    char next = head[i + n];
    if (next == ',' || next == '\t' || next == '\n' || next == '\r' || next == ' ') return true;
  }
  return false;
}

}  // namespace

// Tries the binary signatures before CSV, so an EDF file named .csv is still EDF. format is set
// only when the answer is true.
bool IdentifyRecordingBytes(const std::string& head, const std::string& path, RecordingFormat* format) {
  // EDF+ and BDF+ say so at the start of the reserved field (byte 192).
  auto plusKind = [&](const char* stem, RecordingFormat plain, RecordingFormat cont, RecordingFormat disc) {
    std::string c = std::string(stem) + "+C", d = std::string(stem) + "+D";
    // A head that ends before the mark is complete counts as the plain format.
    if (StartsWith(head, 192, c.c_str())) return cont;
    if (StartsWith(head, 192, d.c_str())) return disc;
    return plain;
  };
  // The version field is 8 characters wide, so the 0 must be followed by seven spaces; a text file
  // that merely starts with 0 does not pass.
  if (StartsWith(head, 0, "0       ")) {
    *format = plusKind("EDF", RecordingFormat::kEdf, RecordingFormat::kEdfPlusContinuous,
                       RecordingFormat::kEdfPlusDiscontinuous);
    return true;
  }
  if (head.size() >= 8 && static_cast<unsigned char>(head[0]) == 0xFF && StartsWith(head, 1, "BIOSEMI")) {
    *format = plusKind("BDF", RecordingFormat::kBdf, RecordingFormat::kBdfPlusContinuous,
                       RecordingFormat::kBdfPlusDiscontinuous);
    return true;
  }
  // "GDF 1.25", "GDF 2.10", ...
  if (StartsWith(head, 0, "GDF ") && head.size() >= 6 && std::isdigit(static_cast<unsigned char>(head[4])) &&
      head[5] == '.') {
    *format = RecordingFormat::kGdf;
    return true;
  }
  std::string ext = LowerExtension(path);
  bool textual = head.find('\0') == std::string::npos;
  // An extension counts only for content without NUL bytes. Content that begins like our CSV
  // passes under any name, or with none.
  if (((ext == ".csv" || ext == ".tsv") && textual) || LooksLikeOurCsv(head)) {
    *format = RecordingFormat::kCsv;
    return true;
  }
  return false;
}

RecordingFormat IdentifyRecording(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    throw RecordingError(path + ": cannot open the recording: " + std::strerror(errno));
  // Tested before fopen, since opening a named pipe could wait for a writer and a directory holds
  // no recording.
  if (!S_ISREG(st.st_mode))
    throw RecordingError(path + ": is not a file; give the path of a recording (EDF, EDF+, BDF, GDF or CSV)");
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw RecordingError(path + ": cannot open the recording: " + std::strerror(errno));
  char buf[256];
  size_t n = std::fread(buf, 1, sizeof buf, f);
  bool failed = std::ferror(f) != 0;
  // Kept before fclose, which may change errno.
  int err = errno;
  std::fclose(f);
  if (failed) throw RecordingError(path + ": cannot read the recording: " + std::strerror(err));
  // Needed before identification: an empty head has no NUL byte, so an empty .csv file would pass
  // as CSV.
  if (n == 0) throw RecordingError(path + ": the file is empty; it holds no recording");
  RecordingFormat format;
  // The length is given so that NUL bytes stay in the string; the test for text depends on seeing
  // them.
  if (!IdentifyRecordingBytes(std::string(buf, n), path, &format))
    throw RecordingError(path +
                         ": not a recording vxhost can read: its first bytes are not those of an "
                         "EDF, EDF+, BDF or GDF file, and it is not a CSV recording (.csv or .tsv, "
                         "described in vxhost/recordings/README.md)");
  return format;
}

const char* RecordingFormatName(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::kEdf:
      return "EDF";
    case RecordingFormat::kEdfPlusContinuous:
      return "EDF+C";
    case RecordingFormat::kEdfPlusDiscontinuous:
      return "EDF+D";
    case RecordingFormat::kBdf:
      return "BDF";
    case RecordingFormat::kBdfPlusContinuous:
      return "BDF+C";
    case RecordingFormat::kBdfPlusDiscontinuous:
      return "BDF+D";
    case RecordingFormat::kGdf:
      return "GDF";
    case RecordingFormat::kCsv:
      return "CSV";
  }
  // Reached only by a value outside the enum. With no default case, compilers can warn when a new
  // format has no name here.
  return "?";
}

}  // namespace vxhost
