#include "recordings/edf_plus_writer.h"

// EDFlib's header; BioSig's must never be seen here (it defines EDFlib's
// names as macros of its own).
#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

}  // namespace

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
    if (whole < 1 || std::fabs(exact - whole) > 1e-9 * whole) continue;
    anyWhole = true;
    EdfRecordPlan p;
    p.samplesPerRecord = static_cast<int32_t>(whole);
    p.durationTenMicroseconds = d;
    p.records = std::max<int64_t>(1, (samples + p.samplesPerRecord - 1) / p.samplesPerRecord);
    p.annotationSignals = static_cast<int32_t>(std::max<int64_t>(1, (annotations + p.records - 1) / p.records));
    if (p.annotationSignals > kMaxAnnotationSignals) continue;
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
    : path_(shownAs.empty() ? path : shownAs), signals_(signals), plan_(plan) {
  handle_ = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, static_cast<int>(signals.size()));
  if (handle_ < 0) throw RecordingError(path_ + ": EDFlib cannot create the file (error " + std::to_string(handle_) + ")");
  auto check = [&](int result, const char* what) {
    if (result != 0) throw RecordingError(path_ + ": EDFlib refused the " + std::string(what));
  };
  check(edf_set_datarecord_duration(handle_, plan.durationTenMicroseconds), "record duration");
  check(edf_set_number_of_annotation_signals(handle_, plan.annotationSignals), "number of annotation signals");
  for (size_t k = 0; k < signals.size(); ++k) {
    const int s = static_cast<int>(k);
    check(edf_set_samplefrequency(handle_, s, plan.samplesPerRecord), "samples per record");
    check(edf_set_physical_minimum(handle_, s, signals[k].physicalMin), "physical minimum");
    check(edf_set_physical_maximum(handle_, s, signals[k].physicalMax), "physical maximum");
    check(edf_set_digital_minimum(handle_, s, kDigitalMin), "digital minimum");
    check(edf_set_digital_maximum(handle_, s, kDigitalMax), "digital maximum");
    check(edf_set_label(handle_, s, EdfAscii(signals[k].label, 16).c_str()), "signal label");
    check(edf_set_physical_dimension(handle_, s, EdfAscii(signals[k].unit, 8).c_str()), "physical dimension");
  }
  int y = 1985, mo = 1, d = 1, h = 0, mi = 0, se = 0;
  if (!startDateTime.empty())
    std::sscanf(startDateTime.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se);
  check(edf_set_startdatetime(handle_, y, mo, d, h, mi, se), "start date and time");
  check(edf_set_equipment(handle_, "vxhost"), "equipment");
  if (!recordingNote.empty())
    check(edf_set_recording_additional(handle_, EdfAscii(recordingNote, 40).c_str()), "recording note");
  record_.assign(static_cast<size_t>(plan.samplesPerRecord) * signals.size(), 0.0);
  for (const EdfOutputSignal& sig : signals)
    steps_.push_back((sig.physicalMax - sig.physicalMin) / (kDigitalMax - kDigitalMin));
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
      const EdfOutputSignal& s = signals_[k];
      double* dst = &record_[k * spr + filled_];
      const float* src = columns[k] + done;
      for (size_t i = 0; i < take; ++i) {
        const double v = src[i];
        if (std::isnan(v)) {
          dst[i] = s.physicalMin;
          continue;
        }
        // Within half a step of the range is rounding (a float of the
        // range's own limit), not a value beyond it.
        const double step = steps_[k];
        limited_[k] += v < s.physicalMin - step / 2 || v > s.physicalMax + step / 2;
        dst[i] = std::clamp(v, s.physicalMin + step, s.physicalMax);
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
    throw RecordingError(path_ + ": EDFlib could not write a data record (is the disk full?)");
  filled_ = 0;
}

void EdfPlusWriter::annotate(double onsetSeconds, double durationSeconds, const std::string& text) {
  const long long onset = std::llround(onsetSeconds * 10000.0);
  const long long duration = durationSeconds < 0 ? -1 : std::llround(durationSeconds * 10000.0);
  if (edfwrite_annotation_utf8(handle_, onset, duration, text.c_str()) != 0)
    throw RecordingError(path_ + ": EDFlib refused an annotation");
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
      std::fill(record_.begin() + k * spr + filled_, record_.begin() + (k + 1) * spr, signals_[k].physicalMin);
    writeRecord();
  }
  const int result = edfclose_file(handle_);
  handle_ = -1;
  if (result != 0) throw RecordingError(path_ + ": EDFlib could not finish the file (error " + std::to_string(result) + ")");
}

}  // namespace vxhost
