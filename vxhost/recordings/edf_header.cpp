// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/edf_header.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "recordings/byte_source.h"
#include "recordings/file_recording.h"

namespace vxhost {

namespace {

constexpr int64_t kFixedHeaderBytes = 256;
constexpr int64_t kSignalHeaderBytes = 256;
// Nothing real comes near this; it keeps a corrupt count from sizing the
// header read.
constexpr int64_t kMaxSignals = 4096;

// Strips spaces and NUL bytes from both ends, so a field padded with either reads the same; those
// inside the text stay. A blank field gives "".
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\0')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
  return s.substr(b, e - b);
}

// Reads fixed-width text fields out of a header block already in memory; offsets count from the
// start of that block, not of the file. It keeps references, so the path and the bytes must
// outlive it.
class HeaderFields {
 public:
  HeaderFields(const std::string& path, const std::string& bytes) : path_(path), bytes_(bytes) {}

  std::string Text(size_t at, size_t width) const { return Trim(bytes_.substr(at, width)); }

  [[noreturn]] void Fail(const std::string& what) const {
    throw RecordingError(path_ + ": inconsistent EDF header: " + what);
  }

  // The whole trimmed field must be one number: strtoll has to stop at the terminator, so "12a"
  // and "1.5" fail. errno is cleared first because strtoll sets it on overflow but does not reset
  // it on success.
  int64_t Integer(size_t at, size_t width, const std::string& field) const {
    std::string t = Text(at, width);
    char* end = nullptr;
    errno = 0;
    long long v = t.empty() ? 0 : std::strtoll(t.c_str(), &end, 10);
    // The empty test must come first: end is still null then, and *end would dereference it.
    if (t.empty() || *end != '\0' || errno == ERANGE) Fail(field + " is '" + t + "', not a whole number");
    return v;
  }

  double Number(size_t at, size_t width, const std::string& field) const {
    std::string t = Text(at, width);
    char* end = nullptr;
    double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    // A field such as "1E999" parses to the end but overflows to infinity, which isfinite refuses
    // along with "nan".
    if (t.empty() || *end != '\0' || !std::isfinite(v)) Fail(field + " is '" + t + "', not a number");
    // strtod also reads hexadecimal ("0x10" as 16) and words ("infinity");
    // EDF writes its numbers in decimal digits only.
    if (!IsDecimal(t))
      Fail(field + " is '" + t + "', not a number in decimal digits (EDF writes numbers such as 1, 0.5 or -3.2E+2)");
    return v;
  }

  // Walks sign, digits, point, digits and exponent, and accepts when that walk ends at the end of
  // the text. "-3.2E+2" passes, as do ".5" and "5."; "0x10" stops at the x with i = 1 and fails.
  // It reads t[0], so t must not be empty; Number refuses blank fields before calling it.
  static bool IsDecimal(const std::string& t) {
    size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0, digits = 0;
    auto run = [&] {
      size_t n = 0;
      while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++n;
      return n;
    };
    digits += run();
    if (i < t.size() && t[i] == '.') ++i, digits += run();
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      if (run() == 0) return false;
    }
    return i == t.size();
  }

 private:
  const std::string& path_;
  const std::string& bytes_;
};

// The caller must make sure that at + 1 lies inside s. Signs and spaces are refused, so a result
// is 0 to 99; on failure *v is left alone.
bool TwoDigits(const std::string& s, size_t at, int* v) {
  if (!std::isdigit(static_cast<unsigned char>(s[at])) || !std::isdigit(static_cast<unsigned char>(s[at + 1])))
    return false;
  *v = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// "dd.mm.yy" and "hh.mm.ss"; EDF's two-digit years run from 1985 to 2084.
// EDF+ writes the four-digit year in the recording field ("Startdate
// dd-MMM-yyyy"), which wins when it is there.
std::string StartDateTime(const std::string& date, const std::string& time, const std::string& recordingField,
                          bool plus) {
  int d, mo, y, h, mi, s;
  if (date.size() != 8 || time.size() != 8 || date[2] != '.' || date[5] != '.' || time[2] != '.' || time[5] != '.')
    return "";
  if (!TwoDigits(date, 0, &d) || !TwoDigits(date, 3, &mo) || !TwoDigits(date, 6, &y) || !TwoDigits(time, 0, &h) ||
      !TwoDigits(time, 3, &mi) || !TwoDigits(time, 6, &s))
    return "";
  // February has 29 days here because the century is not settled yet; the leap year test further
  // down refuses 29 February in a common year.
  static const int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Hours, minutes and seconds need no lower bound, since TwoDigits cannot give a negative number.
  if (mo < 1 || mo > 12 || d < 1 || d > kDaysIn[mo - 1] || h > 23 || mi > 59 || s > 59) return "";
  int year = y >= 85 ? 1900 + y : 2000 + y;
  // "Startdate " fills positions 0 to 9, the day 10 and 11, the month 13 to 15 and the year 17 to
  // 20, hence the dashes at 12 and 16 and the least length of 21.
  if (plus && recordingField.compare(0, 10, "Startdate ") == 0 && recordingField.size() >= 21 &&
      recordingField[12] == '-' && recordingField[16] == '-') {
    int y4 = std::atoi(recordingField.substr(17, 4).c_str());
    // The long year counts only where it agrees with the date field's two digits: with y = 24,
    // 2124 replaces 2024, but 2019 is ignored. Text that is no number gives 0 from atoi and is
    // ignored too.
    if (y4 >= 1985 && y4 % 100 == y) year = y4;
  }
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, mo, d, h, mi, s);
  return buf;
}

// Allocates count bytes before reading, so callers bound count first; with kMaxSignals the signal
// headers come to 1 MiB at most.
std::string ReadBytes(const ByteSource& source, int64_t at, int64_t count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  source.readAt(at, &bytes[0], bytes.size());
  return bytes;
}

}  // namespace

EdfHeader ReadEdfHeader(const std::string& path, bool bdf) { return ReadEdfHeader(*OpenFileSource(path), bdf); }

namespace {

// The signal headers' fields, block by block as the file holds them, each
// checked against the format's limits.
void ReadSignalHeaders(const ByteSource& source, int64_t ns, EdfHeader* h) {
  const std::string& path = source.name();
  const bool bdf = h->bdf;
  std::string sig = ReadBytes(source, kFixedHeaderBytes, ns * kSignalHeaderBytes);
  HeaderFields sf(path, sig);
  // Each offset is the summed width of the earlier fields times n: label 16 and transducer 80 put
  // the units at n * 96. With n = 2 the second signal's physical minimum is at 208 + 8 = 216.
  const size_t n = static_cast<size_t>(ns);
  // Field blocks follow each other, each holding one entry per signal.
  const size_t labelAt = 0, transducerAt = n * 16, unitAt = n * 96, physMinAt = n * 104, physMaxAt = n * 112,
               digMinAt = n * 120, digMaxAt = n * 128, prefilterAt = n * 136, sprAt = n * 216;
  const int64_t digitalLow = bdf ? -8388608 : -32768, digitalHigh = bdf ? 8388607 : 32767;
  const std::string annotationLabel = bdf ? "BDF Annotations" : "EDF Annotations";
  const int64_t bytesPerSample = bdf ? 3 : 2;
  const char* kind = bdf ? "BDF" : "EDF";
  bool anyData = false;
  for (size_t k = 0; k < n; ++k) {
    EdfSignalHeader s;
    s.label = sf.Text(labelAt + k * 16, 16);
    std::string name = "signal " + std::to_string(k + 1) + " ('" + s.label + "'): ";
    s.unit = sf.Text(unitAt + k * 8, 8);
    s.transducer = sf.Text(transducerAt + k * 80, 80);
    s.prefilter = sf.Text(prefilterAt + k * 80, 80);
    s.physicalMin = sf.Number(physMinAt + k * 8, 8, name + "'physical minimum'");
    s.physicalMax = sf.Number(physMaxAt + k * 8, 8, name + "'physical maximum'");
    s.digitalMin = sf.Integer(digMinAt + k * 8, 8, name + "'digital minimum'");
    s.digitalMax = sf.Integer(digMaxAt + k * 8, 8, name + "'digital maximum'");
    s.samplesPerRecord = sf.Integer(sprAt + k * 8, 8, name + "'number of samples in each data record'");
    // In a plain EDF or BDF file this label has no special meaning, and the signal must pass the
    // range checks below like the others.
    s.annotations = h->plus && s.label == annotationLabel;
    if (s.samplesPerRecord < 1)
      sf.Fail(name + "'number of samples in each data record' is " + std::to_string(s.samplesPerRecord) +
              "; it must be 1 or more");
    // Annotation signals are excused from the range rules, though their number fields must still
    // parse. They do not count as data either.
    if (!s.annotations) {
      if (s.digitalMin >= s.digitalMax)
        sf.Fail(name + "'digital minimum' " + std::to_string(s.digitalMin) + " is not below 'digital maximum' " +
                std::to_string(s.digitalMax));
      if (s.digitalMin < digitalLow || s.digitalMax > digitalHigh)
        sf.Fail(name + "the digital range " + std::to_string(s.digitalMin) + " .. " + std::to_string(s.digitalMax) +
                " does not fit " + kind + "'s " + std::to_string(bytesPerSample * 8) + "-bit samples");
      // Just equality is refused, as it would leave no physical span to scale by. A maximum below
      // the minimum is kept as written.
      if (s.physicalMin == s.physicalMax)
        sf.Fail(name + "'physical minimum' and 'physical maximum' are both " + sf.Text(physMinAt + k * 8, 8));
      anyData = true;
    }
    if (s.samplesPerRecord > (int64_t{1} << 31) / bytesPerSample)
      sf.Fail(name + "'number of samples in each data record' is too large");
    // Annotation signals take room in the record too, so they are summed as well. An 8-character
    // field holds at most 99999999 samples, so even 4096 signals of 3-byte samples stay near
    // 1.2e12 bytes, well within int64_t.
    h->bytesPerRecord += s.samplesPerRecord * bytesPerSample;
    h->signals.push_back(std::move(s));
  }
  if (!anyData) throw RecordingError(path + ": holds no signal with samples (only annotations)");
}

// The records the file holds: those its header says, or the complete ones
// where there are fewer (or the header says -1), with a notice.
void CountRecords(const ByteSource& source, int64_t recordsInHeader, EdfHeader* h) {
  // The caller has checked that the file reaches past the header, so this is not negative.
  // bytesPerRecord is at least 2, as each signal has a sample or more. The division drops a
  // partial last record: 1000 data bytes at 300 a record give 3.
  const int64_t dataBytes = source.size() - h->headerBytes;
  const int64_t complete = dataBytes / h->bytesPerRecord;
  if (complete < 1)
    throw RecordingError(source.name() + ": the file ends before its first data record (" +
                         std::to_string(h->bytesPerRecord) + " bytes) is complete");
  // Must be tested before the comparison below: -1 is less than any complete count, so it would
  // end in the last branch and be stored as the number of records.
  if (recordsInHeader == -1) {
    h->records = complete;
    h->notices.push_back("'number of data records' is -1 (the recording was not closed); reading the " +
                         std::to_string(complete) + " complete records the file holds");
  } else if (complete < recordsInHeader) {
    h->records = complete;
    h->notices.push_back("the file is shorter than its header says: " + std::to_string(recordsInHeader) +
                         " data records, of which only " + std::to_string(complete) + " are complete; reading those");
  } else {
    // Bytes after the stated records are ignored, without a notice.
    h->records = recordsInHeader;
  }
}

}  // namespace

// Each check makes the next step possible: the file size allows reading the fixed part, the signal
// count sizes the signal headers, and those give the record size that the record count is divided
// by. Faults in the structure throw; a wrong record count or start date is repaired and noted in
// notices.
EdfHeader ReadEdfHeader(const ByteSource& source, bool bdf) {
  const std::string& path = source.name();
  const int64_t fileBytes = source.size();
  const char* kind = bdf ? "BDF" : "EDF";
  if (fileBytes < kFixedHeaderBytes)
    throw RecordingError(path + ": the " + kind + " header is truncated: the file has " + std::to_string(fileBytes) +
                         " bytes, the fixed part of the header alone needs " + std::to_string(kFixedHeaderBytes));

  std::string fixed = ReadBytes(source, 0, kFixedHeaderBytes);
  HeaderFields fields(path, fixed);
  EdfHeader h;
  h.bdf = bdf;
  // Taken untrimmed, because the mark must stand at the very start of the field.
  std::string reserved = fixed.substr(192, 44);
  const std::string plusStem = bdf ? "BDF+" : "EDF+";
  h.plus = reserved.compare(0, 4, plusStem) == 0;
  h.discontinuous = h.plus && reserved.compare(0, 5, plusStem + "D") == 0;
  h.patient = fields.Text(8, 80);
  h.recording = fields.Text(88, 80);

  int64_t ns = fields.Integer(252, 4, "'number of signals'");
  if (ns < 1 || ns > kMaxSignals)
    fields.Fail("'number of signals' is " + std::to_string(ns) + "; it must be 1 to " + std::to_string(kMaxSignals));
  h.headerBytes = fields.Integer(184, 8, "'number of bytes in header record'");
  const int64_t neededHeader = kFixedHeaderBytes + ns * kSignalHeaderBytes;
  // The match is exact, so from here headerBytes is also where the data begin: 2 signals need 256
  // + 2 * 256 = 768.
  if (h.headerBytes != neededHeader)
    fields.Fail("'number of bytes in header record' says " + std::to_string(h.headerBytes) + ", but " +
                std::to_string(ns) + " signals need " + std::to_string(neededHeader));
  if (fileBytes < neededHeader)
    throw RecordingError(path + ": the " + kind + " header is truncated: " + std::to_string(ns) + " signals need " +
                         std::to_string(neededHeader) + " header bytes, the file has " + std::to_string(fileBytes));

  h.recordSeconds = fields.Number(244, 8, "'duration of a data record'");
  if (!(h.recordSeconds > 0))
    fields.Fail("'duration of a data record' is " + fields.Text(244, 8) + "; it must be above 0");
  int64_t recordsInHeader = fields.Integer(236, 8, "'number of data records'");
  if (recordsInHeader < -1 || recordsInHeader == 0)
    fields.Fail("'number of data records' is " + std::to_string(recordsInHeader) +
                "; it must be 1 or more (or -1 while recording)");
  // Needs h.bdf and h.plus set, and fills bytesPerRecord, which CountRecords divides by; the order
  // must stay.
  ReadSignalHeaders(source, ns, &h);
  CountRecords(source, recordsInHeader, &h);
  // Judged by the records found, not those the header claims, so it has to follow CountRecords.
  if (h.recordSeconds * static_cast<double>(h.records) > kMaxRecordingSeconds)
    fields.Fail("'duration of a data record' is " + fields.Text(244, 8) + " s; " + std::to_string(h.records) +
                " records of it would last more than " + std::to_string(static_cast<int64_t>(kMaxRecordingSeconds)) +
                " s (31 years)");

  std::string date = fields.Text(168, 8), time = fields.Text(176, 8);
  // Date and time go in untrimmed because StartDateTime relies on fixed positions and a length of
  // 8; the trimmed copies serve the notice.
  h.startDateTime = StartDateTime(fixed.substr(168, 8), fixed.substr(176, 8), fields.Text(88, 80), h.plus);
  if (h.startDateTime.empty())
    h.notices.push_back("the start date '" + date + "' and time '" + time +
                        "' are not a valid date (dd.mm.yy) and time (hh.mm.ss); the start is left unknown");
  return h;
}

}  // namespace vxhost
