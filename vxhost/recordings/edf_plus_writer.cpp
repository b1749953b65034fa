#include "recordings/edf_plus_writer.h"

// EDFlib's header; BioSig's must never be seen here (it defines EDFlib's
// names as macros of its own).
#include <edflib.h>

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>
#include <cmath>
#include <cstdio>

#include "recordings/edf_header_number.h"
#include "recordings/file_recording.h"
#include "recordings/library_stream.h"
#include "recordings/output_file.h"

namespace vxhost {

std::string EdfAscii(const std::string& text, size_t width) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < width; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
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
      out += '_';
      // One '_' for a whole UTF-8 sequence.
      if (c >= 0xC0)
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  if (out.size() > width) out.resize(width);
  return out;
}

namespace {

constexpr size_t kNumberField = 8;
// A header range that widens the signal's own by no more than this keeps
// the signal's unit.
constexpr double kKeepUnitWidening = 1e-4;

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

bool FitEdfHeaderRange(const std::string& label, const std::string& givenUnit, double lo, double hi,
                       EdfHeaderRange* range, std::string* why) {
  std::string unit = EdfAscii(givenUnit, kNumberField);
  while (!unit.empty() && unit.back() == ' ') unit.pop_back();
  unit.erase(0, unit.find_first_not_of(' ') == std::string::npos ? unit.size() : unit.find_first_not_of(' '));
  const std::string name = "signal '" + label + "'";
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
    EdfHeaderNumber min, max;
    if (!EdfHeaderNumberOutward(a, false, &min) || !EdfHeaderNumberOutward(b, true, &max)) continue;
    r.minText = min.text;
    r.min = min.value;
    r.maxText = max.text;
    r.max = max.value;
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

bool ChooseEdfDigitalScale(double low, double high, int32_t digitalMin, int32_t digitalMax, EdfDigitalScale* scale,
                           EdfHeaderNumber* min, EdfHeaderNumber* max) {
  if (!(high > low)) {
    const double pad = std::max(1.0, std::fabs(low)) * 1e-3;
    low -= pad;
    high += pad;
  }
  const double levels = static_cast<double>(digitalMax) - digitalMin;
  double step = (high - low) / (levels - 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!EdfHeaderNumberOutward(low - step, false, min) || !EdfHeaderNumberOutward(high, true, max)) return false;
    const double real = (max->value - min->value) / levels;
    // `low` must round to the first level above the minimum or higher.
    if ((low - min->value) / real >= 0.5 + 1e-9) {
      scale->physicalMin = min->value;
      scale->step = real;
      scale->digitalMin = digitalMin;
      scale->digitalMax = digitalMax;
      scale->low = min->value + real;
      scale->high = max->value;
      return true;
    }
    step *= 2;
  }
  return false;
}

int32_t EdfAnnotationSignalsFor(int64_t annotations, int64_t records) {
  if (records < 1) records = 1;
  const int64_t n = std::max<int64_t>(1, (annotations + records - 1) / records);
  return n > kEdfMaxAnnotationSignals ? 0 : static_cast<int32_t>(n);
}

bool PlanEdfRecords(double sampleRate, size_t signalCount, int bytesPerSample, int64_t samples,
                    int64_t fixedAnnotations, int64_t annotationsPerRecord, EdfRecordPlan* plan, std::string* why) {
  // Record durations in EDFlib's 10 us, most wanted first.
  static const int32_t kDurations[] = {100000, 50000, 25000, 20000, 10000, 200000, 400000, 500000,
                                       1000000, 2000000, 3000000, 6000000, 5000, 4000, 2500, 2000,
                                       1000, 500, 400, 200, 100};
  bool anyWhole = false, anyRoom = false;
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
    p.annotationSignals = EdfAnnotationSignalsFor(fixedAnnotations + annotationsPerRecord * p.records, p.records);
    if (p.annotationSignals == 0) continue;
    anyRoom = true;
    if (int64_t{p.samplesPerRecord} * bytesPerSample * static_cast<int64_t>(signalCount) +
            p.annotationSignals * kEdfAnnotationSignalBytes > kEdfMaxRecordBytes)
      continue;
    *plan = p;
    return true;
  }
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", sampleRate);
  if (!anyWhole)
    *why = std::string("no EDF record duration from 1 ms to 60 s holds a whole number of samples at ") + rate + "/s";
  else if (!anyRoom)
    *why = "the annotations do not fit the " + std::to_string(kEdfMaxAnnotationSignals) +
           " annotation signals EDF+ allows in a file of this length";
  else
    *why = "a record of " + std::to_string(signalCount) + " signals at " + rate + "/s is larger than the " +
           std::to_string(kEdfMaxRecordBytes / (1024 * 1024)) + " MiB EDFlib writes";
  return false;
}

EdfPlusWriter::EdfPlusWriter(const std::string& path, const EdfOutputHeader& header, const std::string& shownAs)
    : path_(shownAs.empty() ? path : shownAs), bdf_(header.bdf) {
  const size_t n = header.signals.size();
  handle_ = edfopen_file_writeonly(path.c_str(), header.bdf ? EDFLIB_FILETYPE_BDFPLUS : EDFLIB_FILETYPE_EDFPLUS,
                                   static_cast<int>(n));
  if (handle_ < 0)
    throw RecordingError(path_ + ": EDFlib cannot create the file (error " + std::to_string(handle_) + ")");
  // EDFlib opens its file with O_TRUNC.
  ForgetTruncation(path);
  auto check = [&](int result, const std::string& what) {
    if (result != 0) throw RecordingError(path_ + ": EDFlib refused the " + what);
  };
  check(edf_set_datarecord_duration(handle_, header.recordDurationTenMicroseconds), "record duration");
  check(edf_set_number_of_annotation_signals(handle_, header.annotationSignals), "number of annotation signals");
  for (size_t k = 0; k < n; ++k) {
    const EdfOutputSignal& sig = header.signals[k];
    const int s = static_cast<int>(k);
    const std::string which = " of signal " + std::to_string(k + 1) + " (" + sig.label + ")";
    check(edf_set_samplefrequency(handle_, s, sig.samplesPerRecord), "samples per record" + which);
    check(edf_set_physical_minimum(handle_, s, sig.physicalMin), "physical minimum" + which);
    check(edf_set_physical_maximum(handle_, s, sig.physicalMax), "physical maximum" + which);
    check(edf_set_digital_minimum(handle_, s, sig.digitalMin), "digital minimum" + which);
    check(edf_set_digital_maximum(handle_, s, sig.digitalMax), "digital maximum" + which);
    check(edf_set_label(handle_, s, EdfAscii(sig.label, 16).c_str()), "label" + which);
    check(edf_set_physical_dimension(handle_, s, EdfAscii(sig.unit, 8).c_str()), "physical dimension" + which);
    if (!sig.transducer.empty()) check(edf_set_transducer(handle_, s, EdfAscii(sig.transducer, 80).c_str()), "transducer" + which);
    if (!sig.prefilter.empty()) check(edf_set_prefilter(handle_, s, EdfAscii(sig.prefilter, 80).c_str()), "prefilter" + which);
    offsets_.push_back(recordSamples_);
    recordSamples_ += sig.samplesPerRecord;
  }
  int y = 1985, mo = 1, d = 1, h = 0, mi = 0, se = 0;
  if (!header.startDateTime.empty())
    std::sscanf(header.startDateTime.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se);
  if (edf_set_startdatetime(handle_, y, mo, d, h, mi, se) != 0)
    throw RecordingError(path_ + ": EDF+ cannot hold the recording's start " + header.startDateTime +
                         " (EDFlib writes the years 1985 to 2084); write CSV instead");
  if (header.subsecondHundredNanoseconds > 0)
    check(edf_set_subsecond_starttime(handle_, header.subsecondHundredNanoseconds), "sub-second start");
  const EdfIdentification& id = header.identification;
  auto text = [&](int (*set)(int, const char*), const std::string& value, const char* what) {
    if (!value.empty()) check(set(handle_, EdfAscii(value, 80).c_str()), what);
  };
  text(edf_set_patientcode, id.patientCode, "patient code");
  text(edf_set_patientname, id.patientName, "patient name");
  text(edf_set_patient_additional, id.patientAdditional, "patient's additional field");
  if (id.sex == 'M' || id.sex == 'F') check(edf_set_gender(handle_, id.sex == 'M' ? 1 : 0), "patient's sex");
  if (id.birthYear > 0) check(edf_set_birthdate(handle_, id.birthYear, id.birthMonth, id.birthDay), "birth date");
  text(edf_set_admincode, id.adminCode, "admin code");
  text(edf_set_technician, id.technician, "technician");
  text(edf_set_equipment, id.equipment, "equipment");
  text(edf_set_recording_additional, id.recordingAdditional, "recording's additional field");
  if (bdf_)
    bytes_.resize(static_cast<size_t>(recordSamples_) * 3);
  else
    shorts_.resize(static_cast<size_t>(recordSamples_));
  // Records go to the file 64 KiB or a record at a time, not in three
  // system calls each (LibraryStream). Set last, once nothing can throw, as
  // the stream must not outlive its buffer.
  const int64_t recordBytes = recordSamples_ * (bdf_ ? 3 : 2) + header.annotationSignals * kEdfAnnotationSignalBytes;
  stream_ = std::make_unique<LibraryStream>(path, std::max<size_t>(64 * 1024, static_cast<size_t>(recordBytes) + 4096));
}

EdfPlusWriter::~EdfPlusWriter() {
  if (stream_) stream_->release();
  if (handle_ >= 0) edfclose_file(handle_);
}

void EdfPlusWriter::writeRecord(const int32_t* digital) {
  int result;
  if (bdf_) {
    unsigned char* out = bytes_.data();
    for (int64_t i = 0; i < recordSamples_; ++i) {
      const uint32_t v = static_cast<uint32_t>(digital[i]);
      out[0] = static_cast<unsigned char>(v);
      out[1] = static_cast<unsigned char>(v >> 8);
      out[2] = static_cast<unsigned char>(v >> 16);
      out += 3;
    }
    result = edf_blockwrite_digital_3byte_samples(handle_, bytes_.data());
  } else {
    for (int64_t i = 0; i < recordSamples_; ++i) shorts_[static_cast<size_t>(i)] = static_cast<int16_t>(digital[i]);
    result = edf_blockwrite_digital_short_samples(handle_, shorts_.data());
  }
  if (result != 0)
    throw RecordingError(path_ + ": could not write data record " + std::to_string(records_ + 1) +
                         " (is the disk full, or a file size limit reached?)");
  ++records_;
}

void EdfPlusWriter::annotate(double onsetSeconds, double durationSeconds, const std::string& text) {
  const long long onset = std::llround(onsetSeconds * 10000.0);
  const long long duration = durationSeconds < 0 ? -1 : std::llround(durationSeconds * 10000.0);
  if (edfwrite_annotation_utf8(handle_, onset, duration, text.c_str()) != 0)
    throw RecordingError(path_ + ": EDFlib refused an annotation");
  ++annotations_;
}

void EdfPlusWriter::close() {
  if (stream_) stream_->release();
  const int result = edfclose_file(handle_);
  handle_ = -1;
  if (result != 0)
    throw RecordingError(path_ + ": could not finish the file (EDFlib error " + std::to_string(result) +
                         "; is the disk full, or a file size limit reached?)");
}

}  // namespace vxhost
