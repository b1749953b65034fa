// Outputs may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/edf_plus_writer.h"

// EDFlib's header; BioSig's must never be seen here (it defines EDFlib's
// names as macros of its own).
#include <edflib.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "recordings/edf_header.h"
#include "recordings/file_recording.h"

namespace vxhost {

namespace {

constexpr int kDigitalMin = -32768, kDigitalMax = 32767;
constexpr int kMaxAnnotationSignals = 64;
// EDFlib refuses larger records; keep well inside.
constexpr int64_t kMaxRecordBytes = 8 * 1024 * 1024;
// Bytes EDFlib gives one annotation signal in each record.
constexpr int64_t kAnnotationSignalBytes = 120;

// EDF header fields are printable ASCII. The micro sign, common in units,
// becomes 'u' (as in "uV"); anything else outside ASCII becomes '_'.
std::string EdfAscii(const std::string& text, size_t width) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < width; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 && next == 0xB5) || (c == 0xCE && next == 0xBC)) {
      out += 'u';
      ++i;
    } else if (c == 0xB5) {
      out += 'u';
    } else {
      out += '_';
      // One '_' for a whole UTF-8 sequence.
      if (c >= 0xC0)
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

constexpr size_t kNumberField = 8;
// A header range that widens the signal's own by no more than this keeps
// the signal's unit.
constexpr double kKeepUnitWidening = 1e-4;

double Parse(const std::string& text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// n / 10^d as the shortest decimal text: 12300, 2 -> "123"; -5, 3 -> "-0.005".
std::string DecimalText(long long n, int d) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (d > 0 && digits.size() < static_cast<size_t>(d) + 1) digits.insert(0, d + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - d), fraction = digits.substr(digits.size() - d);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text = whole + (fraction.empty() ? "" : "." + fraction);
  return n < 0 && text != "0" ? "-" + text : text;
}

// The number nearest v on its outward side (above it when `up`) whose text
// fits a header field, with as many decimals as fit; false when none does.
bool OutwardText(double v, bool up, std::string* text, double* value) {
  for (int d = 7; d >= 0; --d) {
    const double scaled = v * std::pow(10.0, d);
    if (!(std::fabs(scaled) < 1e15)) continue;
    long long n = std::llround(scaled);
    // v * 10^d is rounded; the text's own value decides the side.
    for (int nudge = 0; nudge < 3; ++nudge) {
      const std::string t = DecimalText(n, d);
      const double r = Parse(t);
      if (up ? r < v : r > v) {
        n += up ? 1 : -1;
        continue;
      }
      if (t.size() > kNumberField) break;
      *text = t;
      *value = r;
      return true;
    }
  }
  return false;
}

struct Prefix {
  char symbol;   // '\0' for none
  int exponent;
};
constexpr Prefix kPrefixes[] = {{'p', -12}, {'n', -9}, {'u', -6}, {'m', -3}, {'\0', 0}, {'k', 3}, {'M', 6}, {'G', 9}};

// SI units a prefix can go before, as EDF writes them.
bool IsSiBase(const std::string& u) {
  static const char* const kBases[] = {"V", "A", "W", "Hz", "Pa", "g", "m", "s", "K", "N", "J", "C", "S", "F",
                                       "H", "T", "Wb", "Ohm", "ohm", "mol", "cd", "lx", "lm", "Bq", "Gy", "Sv",
                                       "L", "l"};
  for (const char* b : kBases)
    if (u == b) return true;
  return false;
}

// Splits "mV" into the exponent -3 and "V"; false for a unit that is no
// (prefixed) SI unit, which keeps its own.
bool SplitSiUnit(const std::string& unit, int* exponent, std::string* base) {
  if (IsSiBase(unit)) {
    *exponent = 0;
    *base = unit;
    return true;
  }
  if (unit.size() < 2) return false;
  for (const Prefix& p : kPrefixes)
    if (p.symbol != '\0' && unit[0] == p.symbol && IsSiBase(unit.substr(1))) {
      *exponent = p.exponent;
      *base = unit.substr(1);
      return true;
    }
  if (unit[0] == 'c' && IsSiBase(unit.substr(1))) {  // cm, cl
    *exponent = -2;
    *base = unit.substr(1);
    return true;
  }
  return false;
}

std::string Short(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

}  // namespace

double EdfHeaderRange::step() const { return (max - min) / (double(kDigitalMax) - kDigitalMin); }

bool FitEdfHeaderRange(const EdfOutputSignal& signal, EdfHeaderRange* range, std::string* why) {
  std::string unit = EdfAscii(signal.unit, kNumberField);
  while (!unit.empty() && unit.back() == ' ') unit.pop_back();
  unit.erase(0, unit.find_first_not_of(' ') == std::string::npos ? unit.size() : unit.find_first_not_of(' '));
  const double lo = signal.physicalMin, hi = signal.physicalMax;
  const std::string name = "signal '" + signal.label + "'";
  if (!(std::isfinite(lo) && std::isfinite(hi) && lo < hi)) {
    *why = name + ": its range " + Short(lo) + " .. " + Short(hi) + " is not a finite range for EDF's header";
    return false;
  }
  std::vector<std::pair<std::string, double>> units = {{unit, 1.0}};  // unit, scale
  int exponent;
  std::string base;
  if (SplitSiUnit(unit, &exponent, &base))
    for (const Prefix& p : kPrefixes) {
      const std::string u = (p.symbol ? std::string(1, p.symbol) : std::string()) + base;
      if (u != unit && u.size() <= kNumberField) units.push_back({u, std::pow(10.0, exponent - p.exponent)});
    }
  // Ranked: widened by at most kKeepUnitWidening (the signal's own unit
  // first, then values from 1 to 1000, then shorter texts), else the least
  // widened.
  bool found = false;
  double bestWidening = 0;
  EdfHeaderRange best;
  auto rank = [](const EdfHeaderRange& r, double widening) {
    const bool good = widening <= kKeepUnitWidening;
    const double magnitude = std::max(std::fabs(r.min), std::fabs(r.max));
    const bool engineering = magnitude >= 1 && magnitude < 1000;
    return std::make_tuple(good ? 0 : 1, good ? 0.0 : widening, engineering ? 0 : 1,
                           r.minText.size() + r.maxText.size());
  };
  for (const auto& [u, scale] : units) {
    EdfHeaderRange r;
    r.unit = u;
    r.scale = scale;
    const double a = lo * scale, b = hi * scale;
    if (!OutwardText(a, false, &r.minText, &r.min) || !OutwardText(b, true, &r.maxText, &r.max)) continue;
    const double widening = (r.max - r.min) / (b - a) - 1;
    if (!found || rank(r, widening) < rank(best, bestWidening)) {
      best = r;
      bestWidening = widening;
      found = true;
    }
    if (u == unit && widening <= kKeepUnitWidening) break;
  }
  const std::string asGiven = Short(lo) + " .. " + Short(hi) + (unit.empty() ? "" : " " + unit);
  if (!found) {
    *why = name + ": its range " + asGiven + " has no form in EDF's 8-character header fields" +
           (units.size() > 1 ? ", in any SI prefix of " + unit : "");
    return false;
  }
  if (bestWidening > 1) {
    *why = name + ": its range " + asGiven + " does not fit EDF's 8-character header fields without losing more " +
           "than one bit of its 16 (the closest is " + best.minText + " .. " + best.maxText +
           (best.unit.empty() ? "" : " " + best.unit) + ")";
    return false;
  }
  *range = best;
  return true;
}

bool PlanEdfRecords(double sampleRate, size_t signalCount, int64_t samples, int64_t annotations,
                    EdfRecordPlan* plan, std::string* why) {
  // Record durations in EDFlib's 10 us, most wanted first.
  static const int32_t kDurations[] = {100000, 50000, 25000, 20000, 10000, 200000, 400000, 500000,
                                       1000000, 2000000, 3000000, 6000000, 5000, 4000, 2500, 2000,
                                       1000, 500, 400, 200, 100};
  bool anyWhole = false;
  for (int32_t d : kDurations) {
    const double exact = sampleRate * d * 1e-5;
    const double whole = std::round(exact);
    // EDFlib counts samples per record in an int.
    if (whole < 1 || whole > INT32_MAX || std::fabs(exact - whole) > 1e-9 * whole) continue;
    anyWhole = true;
    EdfRecordPlan p;
    p.samplesPerRecord = static_cast<int32_t>(whole);
    p.durationTenMicroseconds = d;
    p.records = std::max<int64_t>(1, (samples + p.samplesPerRecord - 1) / p.samplesPerRecord);
    const int64_t annotationSignals = std::max<int64_t>(1, (annotations + p.records - 1) / p.records);
    if (annotationSignals > kMaxAnnotationSignals) continue;
    p.annotationSignals = static_cast<int32_t>(annotationSignals);
    if (int64_t{p.samplesPerRecord} * 2 * static_cast<int64_t>(signalCount) +
            p.annotationSignals * kAnnotationSignalBytes > kMaxRecordBytes)
      continue;
    *plan = p;
    return true;
  }
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", sampleRate);
  *why = anyWhole ? "the " + std::to_string(annotations) + " annotations do not fit an EDF+ file of this length"
                  : std::string("no EDF record duration from 1 ms to 60 s holds a whole number of samples at ") +
                        rate + "/s";
  return false;
}

EdfPlusWriter::EdfPlusWriter(const std::string& path, const std::vector<EdfOutputSignal>& signals,
                             const EdfRecordPlan& plan, const std::string& startDateTime,
                             const std::string& recordingNote, const std::string& shownAs)
    : path_(path), name_(shownAs.empty() ? path : shownAs), signals_(signals), plan_(plan) {
  for (const EdfOutputSignal& sig : signals) {
    EdfHeaderRange r;
    std::string why;
    if (!FitEdfHeaderRange(sig, &r, &why)) throw RecordingError(name_ + ": cannot be written as EDF+: " + why);
    ranges_.push_back(r);
  }
  handle_ = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, static_cast<int>(signals.size()));
  if (handle_ < 0) throw RecordingError(name_ + ": EDFlib cannot create the file (error " + std::to_string(handle_) + ")");
  auto check = [&](int result, const char* what) {
    if (result != 0) throw RecordingError(name_ + ": EDFlib refused the " + std::string(what));
  };
  check(edf_set_datarecord_duration(handle_, plan.durationTenMicroseconds), "record duration");
  check(edf_set_number_of_annotation_signals(handle_, plan.annotationSignals), "number of annotation signals");
  for (size_t k = 0; k < signals.size(); ++k) {
    const int s = static_cast<int>(k);
    check(edf_set_samplefrequency(handle_, s, plan.samplesPerRecord), "samples per record");
    check(edf_set_physical_minimum(handle_, s, ranges_[k].min), "physical minimum");
    check(edf_set_physical_maximum(handle_, s, ranges_[k].max), "physical maximum");
    check(edf_set_digital_minimum(handle_, s, kDigitalMin), "digital minimum");
    check(edf_set_digital_maximum(handle_, s, kDigitalMax), "digital maximum");
    check(edf_set_label(handle_, s, EdfAscii(signals[k].label, 16).c_str()), "signal label");
    check(edf_set_physical_dimension(handle_, s, ranges_[k].unit.c_str()), "physical dimension");
  }
  int y = 1985, mo = 1, d = 1, h = 0, mi = 0, se = 0;
  if (!startDateTime.empty())
    std::sscanf(startDateTime.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se);
  if (edf_set_startdatetime(handle_, y, mo, d, h, mi, se) != 0)
    throw RecordingError(name_ + ": EDF+ cannot hold the recording's start " + startDateTime +
                         " (EDFlib writes the years 1985 to 2084); write CSV instead");
  check(edf_set_equipment(handle_, "vxhost"), "equipment");
  if (!recordingNote.empty())
    check(edf_set_recording_additional(handle_, EdfAscii(recordingNote, 40).c_str()), "recording note");
  record_.assign(static_cast<size_t>(plan.samplesPerRecord) * signals.size(), 0.0);
  limited_.assign(signals.size(), 0);
}

EdfPlusWriter::~EdfPlusWriter() {
  if (handle_ >= 0) edfclose_file(handle_);
}

void EdfPlusWriter::append(const std::vector<const float*>& columns, size_t n) {
  const size_t spr = static_cast<size_t>(plan_.samplesPerRecord);
  size_t done = 0;
  while (done < n) {
    const size_t take = std::min(n - done, spr - static_cast<size_t>(filled_));
    for (size_t k = 0; k < signals_.size(); ++k) {
      const EdfHeaderRange& r = ranges_[k];
      const double step = r.step();
      double* dst = &record_[k * spr + filled_];
      const float* src = columns[k] + done;
      for (size_t i = 0; i < take; ++i) {
        const double v = src[i] * r.scale;
        if (std::isnan(v)) {
          dst[i] = r.min;
          continue;
        }
        // Within half a step of the range is rounding (a float of the
        // range's own limit), not a value beyond it.
        limited_[k] += v < r.min - step / 2 || v > r.max + step / 2;
        dst[i] = std::clamp(v, r.min + step, r.max);
      }
    }
    filled_ += static_cast<int32_t>(take);
    done += take;
    if (filled_ == plan_.samplesPerRecord) writeRecord();
  }
  written_ += static_cast<int64_t>(n);
}

void EdfPlusWriter::writeRecord() {
  if (edf_blockwrite_physical_samples(handle_, record_.data()) != 0)
    throw RecordingError(name_ + ": EDFlib could not write all of the file (is the disk full?)");
  filled_ = 0;
  ++records_;
}

void EdfPlusWriter::annotate(double onsetSeconds, double durationSeconds, const std::string& text) {
  const long long onset = std::llround(onsetSeconds * 10000.0);
  const long long duration = durationSeconds < 0 ? -1 : std::llround(durationSeconds * 10000.0);
  if (edfwrite_annotation_utf8(handle_, onset, duration, text.c_str()) != 0)
    throw RecordingError(name_ + ": EDFlib refused an annotation");
  ++annotations_;
}

int64_t EdfPlusWriter::paddingSamples() const {
  const int64_t spr = plan_.samplesPerRecord;
  return (spr - written_ % spr) % spr;
}

void EdfPlusWriter::close() {
  if (filled_ > 0) {
    const size_t spr = static_cast<size_t>(plan_.samplesPerRecord);
    for (size_t k = 0; k < signals_.size(); ++k)
      std::fill(record_.begin() + k * spr + filled_, record_.begin() + (k + 1) * spr, ranges_[k].min);
    writeRecord();
  }
  const int result = edfclose_file(handle_);
  handle_ = -1;
  if (result != 0) throw RecordingError(name_ + ": EDFlib could not finish the file (error " + std::to_string(result) + ")");
  writeRangeFields();
}

void EdfPlusWriter::writeRangeFields() const {
  FILE* f = std::fopen(path_.c_str(), "r+b");
  if (!f) throw RecordingError(name_ + ": cannot open the finished file to write its header: " + std::strerror(errno));
  struct Closer {
    FILE* f;
    ~Closer() {
      if (f) std::fclose(f);
    }
  } closer{f};
  char count[5] = {};
  if (std::fseek(f, 252, SEEK_SET) != 0 || std::fread(count, 1, 4, f) != 4)
    throw RecordingError(name_ + ": cannot read back the header EDFlib wrote");
  // Data signals first, then EDFlib's annotation signals.
  const long ns = std::atol(count);
  for (size_t k = 0; k < ranges_.size(); ++k) {
    for (const auto& [at, text] : {std::make_pair(104L, &ranges_[k].minText), std::make_pair(112L, &ranges_[k].maxText)}) {
      std::string field = *text;
      field.resize(kNumberField, ' ');
      if (std::fseek(f, 256 + ns * at + static_cast<long>(k * kNumberField), SEEK_SET) != 0 ||
          std::fwrite(field.data(), 1, field.size(), f) != field.size())
        throw RecordingError(name_ + ": cannot write the header's range fields (is the disk full?)");
    }
  }
  if (std::fclose(f) != 0) {
    closer.f = nullptr;
    throw RecordingError(name_ + ": cannot write the header's range fields (is the disk full?)");
  }
  closer.f = nullptr;
  EdfHeader back;
  try {
    back = ReadEdfHeader(path_, false);
  } catch (const RecordingError& e) {
    std::string why = e.what();
    if (why.rfind(path_ + ": ", 0) == 0) why.erase(0, path_.size() + 2);
    throw RecordingError(name_ + ": the header written does not read back: " + why);
  }
  // EDFlib's writes are buffered, and it answers success for a file a full
  // disk or a size limit has cut short.
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0 || back.records != records_ ||
      static_cast<int64_t>(st.st_size) != back.headerBytes + records_ * back.bytesPerRecord)
    throw RecordingError(name_ + ": EDFlib could not write all of the file (is the disk full?)");
  for (size_t k = 0; k < ranges_.size(); ++k)
    if (k >= back.signals.size() || back.signals[k].physicalMin != ranges_[k].min ||
        back.signals[k].physicalMax != ranges_[k].max || back.signals[k].unit != ranges_[k].unit)
      throw RecordingError(name_ + ": the header of signal " + std::to_string(k + 1) +
                           " does not read back as written");
}

}  // namespace vxhost
