// Outputs may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/edf_plus_writer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "recordings/edf_header_number.h"
#include "recordings/file_recording.h"
#include "recordings/output_file.h"

namespace vxhost {

// Reads the text as UTF-8 bytes, while width limits the bytes written. "µV" is C2 B5 56 and comes
// out as "uV", two bytes.
std::string EdfAscii(const std::string& text, size_t width) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < width; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // At the end of the text next is 0, so a cut-off C2 or CE matches no pair and becomes '_'.
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 && next == 0xB5) || (c == 0xCE && next == 0xBC)) {
      out += 'u';  // micro sign, Greek mu
      ++i;
    } else if (c == 0xC2 && next == 0xB0) {
      out += "deg";  // degree sign: EDF+ writes degC
      ++i;
    } else {
      // Control characters land here too. A stray continuation byte (0x80 to 0xBF) gets a '_' of
      // its own, because the skipping below starts from a lead byte.
      out += '_';
      // One '_' for a whole UTF-8 sequence.
      if (c >= 0xC0)
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  // "deg" can overshoot by two bytes: with width 8 and 7 bytes already out it makes 10, cut back
  // to 8.
  if (out.size() > width) out.resize(width);
  return out;
}

// ---- Time-stamped annotation lists -----------------------------------------

namespace {
constexpr char kTextEnd = '\x14';
constexpr char kDurationMark = '\x15';
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// An annotation list with an empty text. The closing '\0' is appended as a char, so size() counts
// it: 12.5 gives "+12.5" and three more bytes, 8 in all.
std::string TimeKeepingList(double onset) { return EdfSecondsText(onset, true) + kTextEnd + kTextEnd + '\0'; }

}  // namespace

std::string EdfAnnotationList(double onset, double duration, const std::string& text) {
  std::string tal = EdfSecondsText(onset, true);
  // A NaN duration fails this comparison as well and is left out like a negative one.
  if (duration >= 0) tal += kDurationMark + EdfSecondsText(duration, false);
  return tal + kTextEnd + text + kTextEnd + '\0';
}

// Prints seven decimals, then trims: 12.5 becomes "+12.5000000" and then "+12.5".
std::string EdfSecondsText(double seconds, bool sign) {
  char buf[64];
  std::snprintf(buf, sizeof buf, sign ? "%+.7f" : "%.7f", seconds);
  std::string t = buf;
  while (t.back() == '0') t.pop_back();
  // The decimal point stops the trimming above, so 10 goes from "10.0000000" to "10." to "10" and
  // keeps its own zero.
  if (t.back() == '.') t.pop_back();
  // A tiny negative time such as -0.00000001 rounds to "-0.0000000", which trims to "-0".
  if (t == "-0") t = "+0";
  return t;
}

int64_t EdfSecondsTextBytes(double maxSeconds) {
  // A sign, the whole seconds, a point and 7 decimals.
  const double whole = std::floor(std::fabs(maxSeconds));
  // For 1e9 this is 1 + 10 + 8 = 19. Rounding up to one more digit cannot pass the bound:
  // 9.99999999 prints as "+10", without decimals.
  return 1 + static_cast<int64_t>(std::to_string(static_cast<long long>(whole)).size()) + 8;
}

int64_t EdfTimeKeepingBytes(double onsetSeconds) { return static_cast<int64_t>(TimeKeepingList(onsetSeconds).size()); }

int64_t EdfTalBytes(double onsetSeconds, double durationSeconds, const std::string& text) {
  return static_cast<int64_t>(EdfAnnotationList(onsetSeconds, durationSeconds, text).size());
}

// With 10 records, 95 bytes in all, a longest list of 30 and a time-keeping list of 9, the share
// is 10 and the sum 9 + 30 + 10 = 49.
int32_t EdfAnnotationBytesFor(int64_t records, int64_t total, int64_t longest, int64_t timeKeeping, bool bdf) {
  // Lists fill the records in order; a record that cannot take the next
  // list leaves less than the longest one unused, so a share of the total
  // and one longest list per record always hold them.
  const int64_t share = records > 0 ? (total + records - 1) / records : total;
  int64_t bytes = timeKeeping + longest + share;
  const int64_t unit = bdf ? 3 : 2;
  // Rounds up to whole samples, which the writer's constructor insists on: 49 becomes 50 for EDF
  // and 51 for BDF.
  bytes = (bytes + unit - 1) / unit * unit;
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX - 2));
}

// Adds to *replaced without resetting it, so the caller sets the starting count. A replaced byte
// grows to three, so an annotation signal has to be sized from the cleaned text, not the raw one.
std::string CleanEdfAnnotationText(const std::string& text, int64_t* replaced) {
  std::string clean;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The sequence length the lead byte announces; 0 for a stray continuation byte or a byte from
    // 0xF8 up, neither of which can start a character.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= text.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // Overlong forms and surrogates are not UTF-8 either.
    if (ok && n == 2) ok = c >= 0xC2;
    // After E0 a second byte below A0 would be an overlong form; after ED one from A0 up would be
    // a surrogate, U+D800 to U+DFFF.
    if (ok && n == 3) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
    }
    // After F0 a second byte below 90 is overlong; after F4 one from 90 up lies beyond U+10FFFF,
    // the last code point.
    if (ok && n == 4) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      ok = c <= 0xF4 && !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
    }
    // 0x14, 0x15 and 0 structure a list, so inside a text they would end it early or split it.
    // Tabs and line breaks are replaced along with them.
    if (ok && n == 1 && (c < 0x20 || c == 0x7F)) ok = false;
    // Moves on by one byte only, so that a valid character right after a broken one survives. E2
    // 82 at the end of the text therefore gives two replacements.
    if (!ok) {
      clean += kReplacement;
      ++*replaced;
      ++i;
      continue;
    }
    clean.append(text, i, n);
    i += n;
  }
  return clean;
}

// ---- The header --------------------------------------------------------------

namespace {

constexpr int64_t kFixedHeaderBytes = 256;
constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// An EDF+ subfield: no spaces inside it, X where unknown.
std::string Subfield(const std::string& text) {
  // Spaces separate the subfields, so one inside a name would shift all that follow. An empty
  // subfield still needs its X to keep the count.
  std::string s = EdfAscii(text, 80);
  std::replace(s.begin(), s.end(), ' ', '_');
  return s.empty() ? "X" : s;
}

// month indexes kMonths and must be 1 to 12; EdfHeaderText checks both the birth month and the
// start month before calling.
std::string DayMonthYear(int day, int month, int year) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d", day, kMonths[month - 1], year);
  return buf;
}

// A header field: ASCII, left-aligned, filled up with spaces.
void Put(std::string* header, size_t at, size_t width, const std::string& text) {
  // Replaces exactly as many bytes as it writes, so the header keeps its length and a short text
  // keeps the spaces already there. A longer text is cut at width.
  const std::string t = EdfAscii(text, width);
  header->replace(at, t.size(), t);
}

}  // namespace

// Builds the whole header in memory: 256 bytes for the file, then 256 for each signal, the
// annotation signal included. *recordSeconds is set only when nothing was thrown.
std::string EdfHeaderText(const EdfOutputHeader& h, int64_t annotationBytes, const std::string& file,
                          double* recordSeconds) {
  const bool bdf = h.bdf;
  // These defaults stay when startDateTime is empty, giving 01.01.85 00.00.00 below and
  // 01-JAN-1985 in the recording field.
  int y = 1985, mo = 1, d = 1, hh = 0, mi = 0, se = 0;
  if (!h.startDateTime.empty() &&
      std::sscanf(h.startDateTime.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &hh, &mi, &se) != 6)
    throw RecordingError(file + ": the start '" + h.startDateTime + "' is not a date and time for EDF's header");
  // The date field has two year digits, read as 1985 to 1999 for 85 to 99 and as 2000 to 2084 for
  // 00 to 84. Years outside that span would come back as others.
  if (y < 1985 || y > 2084 || mo < 1 || mo > 12)
    throw RecordingError(file + ": EDF+ cannot hold the recording's start " + h.startDateTime +
                         " (its header writes the years 1985 to 2084); write CSV instead");
  EdfHeaderNumber duration;
  // The field must say practically the duration asked for, since an error would add up over the
  // records. A third of a second is refused: eight characters miss it by far more than 1e-12 of
  // it. The negated comparison also refuses NaN.
  if (!EdfHeaderNumberNearest(h.recordSeconds, &duration) || !(duration.value > 0) ||
      std::fabs(duration.value - h.recordSeconds) > 1e-12 * h.recordSeconds)
    throw RecordingError(file + ": no 8-character header field holds a record duration of " +
                         EdfSecondsText(h.recordSeconds, false) + " s");
  const size_t n = h.signals.size() + 1;  // the annotation signal last
  // Two data signals make n = 3 and a header of 1024 bytes. The spaces are what Put relies on for
  // padding and what unused fields hold.
  std::string header(static_cast<size_t>(kFixedHeaderBytes) * (n + 1), ' ');
  if (bdf) {
    // Set directly, because Put passes its text through EdfAscii, which would turn 0xFF into '_'.
    header[0] = '\xFF';
    Put(&header, 1, 7, "BIOSEMI");
  } else {
    Put(&header, 0, 8, "0");
  }
  const EdfIdentification& id = h.identification;
  const std::string birth = id.birthYear > 0 && id.birthMonth >= 1 && id.birthMonth <= 12
                                ? DayMonthYear(id.birthDay, id.birthMonth, id.birthYear)
                                : "X";
  const std::string sex = id.sex == 'M' || id.sex == 'F' ? std::string(1, id.sex) : "X";
  std::string patient = Subfield(id.patientCode) + " " + sex + " " + birth + " " + Subfield(id.patientName);
  // Goes last and keeps its spaces. Put cuts the field at 80 bytes, so what is lost comes off this
  // end first.
  if (!id.patientAdditional.empty()) patient += " " + id.patientAdditional;
  std::string recording = "Startdate " + DayMonthYear(d, mo, y) + " " + Subfield(id.adminCode) + " " +
                          Subfield(id.technician) + " " + Subfield(id.equipment);
  if (!id.recordingAdditional.empty()) recording += " " + id.recordingAdditional;
  Put(&header, 8, 80, patient);
  Put(&header, 88, 80, recording);
  char field[32];
  std::snprintf(field, sizeof field, "%02d.%02d.%02d", d, mo, y % 100);
  Put(&header, 168, 8, field);
  std::snprintf(field, sizeof field, "%02d.%02d.%02d", hh, mi, se);
  Put(&header, 176, 8, field);
  Put(&header, 184, 8, std::to_string(header.size()));
  Put(&header, 192, 44, std::string(bdf ? "BDF+" : "EDF+") + (h.discontinuous ? "D" : "C"));
  Put(&header, 236, 8, std::to_string(h.records));
  Put(&header, 244, 8, duration.text);
  Put(&header, 252, 4, std::to_string(n));
  const int64_t digitalLow = bdf ? -8388608 : -32768, digitalHigh = bdf ? 8388607 : 32767;
  // Signal fields are stored by column: all labels, then all transducers, and so on. `before` is
  // the width of the fields ahead of this one for one signal. With n = 3 the units start at 256 +
  // 3 * 96 = 544, and the second signal's is at 552.
  auto column = [&](size_t before, size_t width, auto value) {
    const size_t at = static_cast<size_t>(kFixedHeaderBytes) + n * before;
    for (size_t k = 0; k < n; ++k) Put(&header, at + k * width, width, value(k));
  };
  // The index after the last data signal stands for the annotation signal, which is described here
  // with the full digital range and the default physical range of -1 to 1. Its 51 bytes in BDF+
  // would be 17 samples.
  auto signal = [&](size_t k) -> EdfOutputSignal {
    if (k < h.signals.size()) return h.signals[k];
    EdfOutputSignal a;
    a.label = bdf ? "BDF Annotations" : "EDF Annotations";
    a.digitalMin = static_cast<int32_t>(digitalLow);
    a.digitalMax = static_cast<int32_t>(digitalHigh);
    a.samplesPerRecord = static_cast<int32_t>(annotationBytes / (bdf ? 3 : 2));
    return a;
  };
  column(0, 16, [&](size_t k) { return signal(k).label; });
  column(16, 80, [&](size_t k) { return signal(k).transducer; });
  column(96, 8, [&](size_t k) { return signal(k).unit; });
  column(104, 8, [&](size_t k) { return signal(k).physicalMin; });
  column(112, 8, [&](size_t k) { return signal(k).physicalMax; });
  column(120, 8, [&](size_t k) { return std::to_string(signal(k).digitalMin); });
  column(128, 8, [&](size_t k) { return std::to_string(signal(k).digitalMax); });
  column(136, 80, [&](size_t k) { return signal(k).prefilter; });
  // The last column filled, ending at 224 of each signal's 256 bytes; the remaining 32 stay
  // spaces.
  column(216, 8, [&](size_t k) { return std::to_string(signal(k).samplesPerRecord); });
  *recordSeconds = duration.value;
  return header;
}

// recordSeconds_ is taken back from the header's field, so the onsets computed later agree with
// what a reader derives. headerBytes_ is where record 0 starts, which writeAnnotations needs to
// find its way back.
void EdfPlusWriter::writeHeader(const EdfOutputHeader& h) {
  const std::string header = EdfHeaderText(h, annotationBytes_, path_, &recordSeconds_);
  headerBytes_ = static_cast<int64_t>(header.size());
  unsigned char* out = file_->append(header.size());
  if (!out) failWrite("the header");
  std::memcpy(out, header.data(), header.size());
}

// ---- The writer --------------------------------------------------------------

namespace {
// Digital values as EDF's little-endian 16-bit samples. Each is within its
// signal's digital range, so packing with saturation keeps every value.
void PackEdf(const int32_t* digital, int64_t n, unsigned char* out) {
  int64_t i = 0;
  // Eight values go in as 32 bytes and out as 16, low half first, so the order is kept. The loads
  // and the store are unaligned ones, as neither pointer is known to be aligned.
  for (; i + 8 <= n; i += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digital + i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digital + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(lo, hi));
  }
  // The up to seven values left. Here the high bits are dropped, not saturated, which agrees with
  // the loop above only for values within 16 bits. -2 becomes FE FF.
  for (; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(digital[i]);
    out[2 * i] = static_cast<unsigned char>(v);
    out[2 * i + 1] = static_cast<unsigned char>(v >> 8);
  }
}

// As BDF's little-endian 24-bit samples.
void PackBdf(const int32_t* digital, int64_t n, unsigned char* out) {
  for (int64_t i = 0; i < n; ++i, out += 3) {
    // Shifting as unsigned avoids a signed right shift. The top byte dropped only repeats the sign
    // of a 24-bit value: -2 becomes FE FF FF.
    const uint32_t v = static_cast<uint32_t>(digital[i]);
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
  }
}
}  // namespace

// Works for equal formats or for EDF into BDF+. The narrowing direction is not handled here;
// writeRecord throws for it before calling.
void CopyEdfSamples(const unsigned char* from, int64_t n, bool fromBdf, bool bdf, unsigned char* out) {
  if (fromBdf == bdf) {
    std::memcpy(out, from, static_cast<size_t>(n * (bdf ? 3 : 2)));
    return;
  }
  // EDF's 16 bits to BDF's 24: the high byte's sign fills the third.
  for (int64_t i = 0; i < n; ++i, from += 2, out += 3) {
    out[0] = from[0];
    out[1] = from[1];
    // -200 is stored as 38 FF and becomes 38 FF FF, still -200.
    out[2] = (from[1] & 0x80) ? 0xFF : 0x00;
  }
}

void PackEdfSamples(const int32_t* digital, int64_t n, bool bdf, unsigned char* out) {
  if (bdf)
    PackBdf(digital, n, out);
  else
    PackEdf(digital, n, out);
}

bool EncodeUsualValues(const EdfDigitalScale& scale, const double* values, size_t n, int32_t* levels) {
  const __m128d physicalMin = _mm_set1_pd(scale.physicalMin), step = _mm_set1_pd(scale.step);
  const __m128d digitalMin = _mm_set1_pd(scale.digitalMin), digitalMax = _mm_set1_pd(scale.digitalMax);
  const __m128d half = _mm_set1_pd(0.5), one = _mm_set1_pd(1.0);
  // Within 2^30 either way the conversion to 32-bit integers below cannot overflow, nor can adding
  // or taking one for rounding.
  const __m128d lowest = _mm_set1_pd(-1073741824.0), highest = _mm_set1_pd(1073741824.0);
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    // encode()'s arithmetic, operation for operation, so every level is the same.
    const __m128d v = _mm_loadu_pd(values + i);
    const __m128d exact = _mm_add_pd(_mm_div_pd(_mm_sub_pd(v, physicalMin), step), digitalMin);
    // NaN fails every comparison, and so is not usual.
    const __m128d inRange = _mm_and_pd(_mm_cmpgt_pd(exact, lowest), _mm_cmplt_pd(exact, highest));
    // Truncates toward zero, and the lines below correct by one. 2.5 gives 2 with rest 0.5, so up
    // makes 3; -2.5 gives -2 with rest -0.5, so down makes -3. The comparison masks ANDed with 1.0
    // yield 1.0 or 0.
    const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(exact));
    const __m128d rest = _mm_sub_pd(exact, whole);
    const __m128d up = _mm_and_pd(_mm_cmpge_pd(rest, half), one);
    const __m128d down = _mm_and_pd(_mm_cmple_pd(rest, _mm_sub_pd(_mm_setzero_pd(), half)), one);
    const __m128d level = _mm_sub_pd(_mm_add_pd(whole, up), down);
    // Strictly above digitalMin, because that level is kept for samples without a value. encode()
    // would move such a value to digitalMin + 1, so the pair is left to the caller.
    const __m128d usual =
        _mm_and_pd(inRange, _mm_and_pd(_mm_cmpgt_pd(level, digitalMin), _mm_cmple_pd(level, digitalMax)));
    // Both lanes must pass, one bit each. The caller isn't told where it stopped and has to redo
    // the whole block.
    if (_mm_movemask_pd(usual) != 3) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(levels + i), _mm_cvttpd_epi32(level));
  }
  // The last value of an odd count. encode() reports 0 in beyond for NaN, hence the separate test.
  for (; i < n; ++i) {
    int beyond = 0;
    levels[i] = scale.encode(values[i], &beyond);
    if (beyond != 0 || std::isnan(values[i])) return false;
  }
  return true;
}

EdfPlusWriter::EdfPlusWriter(const std::string& path, const EdfOutputHeader& header, const std::string& shownAs,
                             ChunkedFile::Writing writing)
    : path_(shownAs.empty() ? path : shownAs),
      bdf_(header.bdf),
      discontinuous_(header.discontinuous),
      plannedRecords_(header.records) {
  const int64_t bps = bdf_ ? 3 : 2;
  // Offsets count samples, not bytes. Signals of 500 and 250 samples get offsets 0 and 500 and a
  // recordSamples_ of 750, which puts annotationAt_ at byte 1500 in EDF+ and 2250 in BDF+.
  for (size_t k = 0; k < header.signals.size(); ++k) {
    const EdfOutputSignal& s = header.signals[k];
    if (s.samplesPerRecord < 1 || s.digitalMin >= s.digitalMax)
      throw RecordingError(path_ + ": signal " + std::to_string(k + 1) + " (" + s.label +
                           ") has no samples per record or no digital range");
    offsets_.push_back(recordSamples_);
    recordSamples_ += s.samplesPerRecord;
  }
  // The default fits the time-keeping list of 1e9 s, "+1000000000" and three bytes: 14 in EDF+, 15
  // in BDF+. Annotations then get just what each record's own list leaves over, so a caller with
  // annotations should pass a size.
  annotationBytes_ = header.annotationBytes > 0 ? header.annotationBytes
                                                : EdfAnnotationBytesFor(1, 0, 0, EdfTimeKeepingBytes(1e9), bdf_);
  if (annotationBytes_ % bps != 0)
    throw RecordingError(path_ + ": the annotation signal's " + std::to_string(annotationBytes_) +
                         " bytes are not whole samples");
  annotationAt_ = recordSamples_ * bps;
  recordBytes_ = annotationAt_ + annotationBytes_;
  if (recordBytes_ > kEdfMaxRecordBytes)
    throw RecordingError(path_ + ": a data record would hold " + std::to_string(recordBytes_) +
                         " bytes, more than the " + std::to_string(kEdfMaxRecordBytes / (1024 * 1024)) +
                         " MiB a record may; write CSV instead");
  if (header.signals.size() > static_cast<size_t>(kEdfMaxSignals))
    throw RecordingError(path_ + ": " + std::to_string(header.signals.size()) + " signals, more than the " +
                         std::to_string(kEdfMaxSignals) + " a file of ours holds; write CSV instead");
  // The checks above throw before the ChunkedFile is constructed; those of EdfHeaderText, on the
  // start and the record duration, come after it.
  file_ = std::make_unique<ChunkedFile>(path, path_, writing);
  writeHeader(header);
}

// Does not go through close(), so a writer dropped early adds no annotations and checks no record
// count.
EdfPlusWriter::~EdfPlusWriter() = default;

void EdfPlusWriter::failWrite(const std::string& what) const {
  throw RecordingError(path_ + ": could not write " + what + " (is the disk full, or a file size limit reached?)");
}

void EdfPlusWriter::writeRecord(const int32_t* digital, double onsetSeconds) {
  // A member, so that its memory is reused from record to record.
  signalStarts_.resize(offsets_.size());
  for (size_t k = 0; k < offsets_.size(); ++k) signalStarts_[k] = digital + offsets_[k];
  writeRecord(signalStarts_.data(), onsetSeconds);
}

void EdfPlusWriter::writeRecord(const int32_t* const* signals, double onsetSeconds) {
  writeRecord(signals, nullptr, false, onsetSeconds);
}

// The other overloads end here. signals[k] is read only where stored or stored[k] is null. Every
// check comes before append(), so a refused record takes no space in the file and isn't counted.
void EdfPlusWriter::writeRecord(const int32_t* const* signals, const unsigned char* const* stored, bool storedAreBdf,
                                double onsetSeconds) {
  if (stored && storedAreBdf && !bdf_)
    throw RecordingError(path_ + ": BDF's 24-bit samples cannot be copied into an EDF+ file's 16 bits");
  if (records_ > 0) {
    const double last = onsetOf(records_ - 1);
    const double expected = last + recordSeconds_;
    // EDF+C records follow on; EDF+D ones may leave gaps, never go back.
    const bool follows = std::fabs(onsetSeconds - expected) <= 1e-6;
    // A discontinuous record may start up to half a record early: after a 1 s record at 10 s, 10.5
    // is taken and 10.4 refused. This keeps onsets ascending, which lastRecordAtOrBefore's search
    // depends on.
    if (!discontinuous_ ? !follows : onsetSeconds < last + recordSeconds_ * 0.5)
      throw RecordingError(path_ + ": data record " + std::to_string(records_ + 1) + " at " +
                           EdfSecondsText(onsetSeconds, true) + " s does not follow the one before (at " +
                           EdfSecondsText(last, true) + " s, " + EdfSecondsText(recordSeconds_, false) + " s long)");
  }
  const std::string keeping = TimeKeepingList(onsetSeconds);
  if (static_cast<int64_t>(keeping.size()) > annotationBytes_)
    throw RecordingError(path_ + ": the onset " + EdfSecondsText(onsetSeconds, true) +
                         " s does not fit the annotation signal");
  unsigned char* record = file_->append(static_cast<size_t>(recordBytes_));
  if (!record) failWrite("the data records");
  const int64_t bps = bdf_ ? 3 : 2;
  for (size_t k = 0; k < offsets_.size(); ++k) {
    // A signal ends where the next one starts, the last one at the end of the data samples.
    const int64_t end = k + 1 < offsets_.size() ? offsets_[k + 1] : recordSamples_;
    unsigned char* at = record + offsets_[k] * bps;
    if (stored && stored[k])
      CopyEdfSamples(stored[k], end - offsets_[k], storedAreBdf, bdf_, at);
    else
      PackEdfSamples(signals[k], end - offsets_[k], bdf_, at);
  }
  // The zeros matter beyond this call: writeAnnotations later overwrites only the length of its
  // lists and leaves the rest of the signal as set here.
  std::memset(record + annotationAt_, 0, static_cast<size_t>(annotationBytes_));
  std::memcpy(record + annotationAt_, keeping.data(), keeping.size());
  // A run of records is kept as its first onset, as long as each onset is
  // that one's plus whole records to the bit: memory stays flat however
  // long the file, and each record's time-keeping list is what was given.
  if (runs_.empty() || onsetOf(records_) != onsetSeconds) runs_.push_back(OnsetRun{records_, onsetSeconds});
  // Counted last, since the run test above asks onsetOf for this very record by its number,
  // records_.
  ++records_;
}

// Needs at least one run and a record from 0 up; the first run starts at record 0, so one before
// `it` exists. With 1 s records and runs at record 0, 0 s and record 3, 10 s, record 4 is at 11 s.
double EdfPlusWriter::onsetOf(int64_t record) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), record,
                             [](int64_t r, const OnsetRun& run) { return r < run.firstRecord; });
  const OnsetRun& run = *(it - 1);
  return run.onset + static_cast<double>(record - run.firstRecord) * recordSeconds_;
}

// Finds the run by its onset, then estimates the record by division. With 1 s records and runs at
// record 0, 0 s and record 3, 10 s, the time 5.5 s lies in the gap: the estimate 5 is limited to
// 2, the first run's last record.
int64_t EdfPlusWriter::lastRecordAtOrBefore(double seconds) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), seconds,
                             [](double t, const OnsetRun& run) { return t < run.onset; });
  if (it == runs_.begin()) return -1;
  const OnsetRun& run = *(it - 1);
  const int64_t end = it == runs_.end() ? records_ : it->firstRecord;
  // std::max first, so that a NaN estimate counts as 0.
  const double steps = std::min(std::max(0.0, std::floor((seconds - run.onset) / recordSeconds_)),
                                static_cast<double>(end - 1 - run.firstRecord));
  int64_t r = run.firstRecord + static_cast<int64_t>(steps);
  // The estimate may be a record off where the division rounds.
  while (r + 1 < end && onsetOf(r + 1) <= seconds) ++r;
  while (r > run.firstRecord && onsetOf(r) > seconds) --r;
  return r;
}

// Only keeps the note; the order of the calls doesn't matter, as writeAnnotations sorts by onset.
// The number of replaced characters is dropped.
void EdfPlusWriter::annotate(double onsetSeconds, double durationSeconds, const std::string& text) {
  int64_t replaced = 0;
  notes_.push_back(Note{onsetSeconds, durationSeconds, CleanEdfAnnotationText(text, &replaced)});
}

// Works in two passes: first each note is assigned a record by the bytes free there, then each
// record with notes is rewritten once. Without notes the time-keeping lists already written are
// enough.
void EdfPlusWriter::writeAnnotations() {
  const int64_t records = records_;
  if (notes_.empty() || records == 0) return;
  std::vector<size_t> order(notes_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorts indexes and leaves notes_ alone. Being stable, it keeps notes of equal onset in the
  // order they were given.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return notes_[a].onset < notes_[b].onset; });
  // Bytes taken in the records that have annotations; the others have all
  // but their time-keeping list free.
  std::unordered_map<int64_t, int64_t> taken;
  // Of 50 bytes with a time-keeping list of 8, 42 are free; after a list of 20, 22.
  auto room = [&](int64_t r) {
    auto it = taken.find(r);
    return annotationBytes_ - EdfTimeKeepingBytes(onsetOf(r)) - (it == taken.end() ? 0 : it->second);
  };
  // Each list goes into the record its onset falls in, or the next one with
  // room; once the records after it are full, into the last one with room.
  std::vector<int64_t> where(notes_.size(), -1);
  // forward only grows and backward only shrinks, so the notes share one pass over the records
  // each way instead of searching afresh.
  int64_t forward = 0, backward = records - 1;
  bool tailFull = false;
  for (size_t i : order) {
    const Note& n = notes_[i];
    const int64_t bytes = EdfTalBytes(n.onset, n.duration, n.text);
    const int64_t at = lastRecordAtOrBefore(n.onset);
    // lastRecordAtOrBefore gives -1 for a note before the first record, which goes to record 0 or
    // later. Starting no earlier than forward keeps the lists in time order.
    int64_t r = std::max<int64_t>({at, forward, 0});
    while (!tailFull && r < records && room(r) < bytes) ++r;
    if (tailFull || r == records) {
      // Stays set for all later notes, which from here on fill the file from its end backwards.
      tailFull = true;
      while (backward >= 0 && room(backward) < bytes) --backward;
      if (backward < 0)
        throw RecordingError(path_ + ": the annotations do not fit the annotation signal planned for them");
      r = backward;
    } else {
      forward = r;
    }
    // Must be booked before the next note is placed, as room() reads it.
    taken[r] += bytes;
    where[i] = r;
  }
  // Starts from the order by onset, so after the stable sort by record the lists within a record
  // still follow their onsets.
  std::vector<size_t> byRecord(order);
  std::stable_sort(byRecord.begin(), byRecord.end(), [&](size_t a, size_t b) { return where[a] < where[b]; });
  // The records have to be in the file before parts of them are overwritten by position.
  if (!file_->flush()) failWrite("the data records");
  for (size_t j = 0; j < byRecord.size();) {
    const int64_t r = where[byRecord[j]];
    // Repeats the time-keeping list, since the write starts at the beginning of the annotation
    // signal. onsetOf returns the exact onset writeRecord was given, so the bytes are the same.
    std::string slot = TimeKeepingList(onsetOf(r));
    for (; j < byRecord.size() && where[byRecord[j]] == r; ++j) {
      const Note& n = notes_[byRecord[j]];
      slot += EdfAnnotationList(n.onset, n.duration, n.text);
    }
    // With a 1024-byte header, 1550-byte records and annotations at 1500, record 2 is written at
    // 1024 + 3100 + 1500 = 5624. room() has kept the slot within annotationBytes_, so it ends
    // before the next record.
    if (!file_->writeAt(slot.data(), slot.size(), headerBytes_ + r * recordBytes_ + annotationAt_))
      failWrite("the annotations of data record " + std::to_string(r + 1));
  }
}

void EdfPlusWriter::close() {
  // A second call does nothing.
  if (!file_) return;
  // The header was written with the planned count and is not rewritten, so any other number of
  // records would contradict it.
  if (records_ != plannedRecords_)
    throw RecordingError(path_ + ": " + std::to_string(records_) + " data records written, " +
                         std::to_string(plannedRecords_) + " planned; the recording changed while it was read");
  writeAnnotations();
  const bool closed = file_->close();
  // Released before a failure is reported, so a further close() doesn't try again.
  file_.reset();
  if (!closed) failWrite("the end of the file");
}

}  // namespace vxhost
