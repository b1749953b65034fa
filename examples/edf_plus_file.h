// A small writer of EDF, EDF+ (continuous or discontinuous) and BDF files,
// byte by byte, for the tools that make recordings: the example generator,
// the benchmark and the tests' fixtures. EDFlib writes continuous EDF+
// only, and the example must be EDF+D.
//
// Header fields are kept as text so that a fixture can write a faulty one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace edfplusfile {

struct Signal {
  std::string label;
  std::string unit;
  double physicalMin = -1, physicalMax = 1;
  int32_t digitalMin = -32768, digitalMax = 32767;
  int32_t samplesPerRecord = 1;
  std::string transducer, prefilter;
};

struct Layout {
  bool bdf = false;
  std::string reserved;  // "EDF+C", "EDF+D" (or "BDF+..."), "" for plain EDF/BDF
  std::string patient = "X X X X";
  std::string recording = "Startdate X X X X";
  std::string startDate = "01.01.85";  // dd.mm.yy
  std::string startTime = "00.00.00";  // hh.mm.ss
  std::string recordDuration = "1";
  std::string recordCount;       // "" writes the number of records given to Header()
  std::vector<Signal> signals;   // data signals; EDF+ adds its annotation signal last
  int32_t annotationBytes = 60;  // per record, EDF+/BDF+ only

  bool plus() const { return reserved.size() >= 4 && reserved[3] == '+'; }
  int32_t bytesPerSample() const { return bdf ? 3 : 2; }
};

inline std::string Field(const std::string& text, size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  return f;
}

inline std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Onsets need more digits than a header field holds.
inline std::string OnsetText(double seconds) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", seconds);
  return buf;
}

inline std::string Header(const Layout& layout, int64_t records) {
  std::vector<Signal> all = layout.signals;
  if (layout.plus()) {
    Signal a;
    a.label = layout.bdf ? "BDF Annotations" : "EDF Annotations";
    a.physicalMin = -1;
    a.physicalMax = 1;
    a.digitalMin = layout.bdf ? -8388608 : -32768;
    a.digitalMax = layout.bdf ? 8388607 : 32767;
    a.samplesPerRecord = (layout.annotationBytes + layout.bytesPerSample() - 1) / layout.bytesPerSample();
    all.push_back(a);
  }
  const size_t ns = all.size();
  std::string h;
  h += layout.bdf ? std::string("\xFF") + "BIOSEMI" : std::string("0       ");
  h += Field(layout.patient, 80);
  h += Field(layout.recording, 80);
  h += Field(layout.startDate, 8);
  h += Field(layout.startTime, 8);
  h += Field(std::to_string(256 * (ns + 1)), 8);
  h += Field(layout.bdf && layout.reserved.empty() ? "24BIT" : layout.reserved, 44);
  h += Field(layout.recordCount.empty() ? std::to_string(records) : layout.recordCount, 8);
  h += Field(layout.recordDuration, 8);
  h += Field(std::to_string(ns), 4);
  for (const Signal& s : all) h += Field(s.label, 16);
  for (const Signal& s : all) h += Field(s.transducer, 80);
  for (const Signal& s : all) h += Field(s.unit, 8);
  for (const Signal& s : all) h += Field(Number(s.physicalMin), 8);
  for (const Signal& s : all) h += Field(Number(s.physicalMax), 8);
  for (const Signal& s : all) h += Field(std::to_string(s.digitalMin), 8);
  for (const Signal& s : all) h += Field(std::to_string(s.digitalMax), 8);
  for (const Signal& s : all) h += Field(s.prefilter, 80);
  for (const Signal& s : all) h += Field(std::to_string(s.samplesPerRecord), 8);
  for (size_t k = 0; k < ns; ++k) h += Field("", 32);
  return h;
}

inline int32_t ToDigital(const Signal& s, double physical) {
  double d = s.digitalMin +
             (physical - s.physicalMin) * (double(s.digitalMax) - s.digitalMin) / (s.physicalMax - s.physicalMin);
  d = std::round(d);
  return static_cast<int32_t>(std::clamp(d, double(s.digitalMin), double(s.digitalMax)));
}

inline double ToPhysical(const Signal& s, int32_t digital) {
  return s.physicalMin +
         (digital - double(s.digitalMin)) * (s.physicalMax - s.physicalMin) / (double(s.digitalMax) - s.digitalMin);
}

// An annotation in a record's time-stamped annotation list.
struct Annotation {
  double onset;
  std::string text;
  double duration = -1;  // none when negative
};

// The bytes of a record's annotation lists: its onset, then each annotation.
inline std::string Tals(double onset, const std::vector<Annotation>& annotations) {
  std::string tal = (onset < 0 ? "" : "+") + OnsetText(onset) + "\x14\x14";
  tal.push_back('\0');
  for (const Annotation& a : annotations) {
    tal += (a.onset < 0 ? "" : "+") + OnsetText(a.onset);
    if (a.duration >= 0) tal += "\x15" + OnsetText(a.duration);
    tal += "\x14" + a.text + "\x14";
    tal.push_back('\0');
  }
  return tal;
}

// Appends one data record: physical[k] holds samplesPerRecord values of data
// signal k. In EDF+/BDF+ the annotation signal gets `tals` (which a fixture
// may write malformed on purpose), padded with zeros.
inline void AppendRecordWithTals(const Layout& layout, std::string* out, const std::vector<const double*>& physical,
                                 std::string tals) {
  if (physical.size() != layout.signals.size()) throw std::invalid_argument("one sample row per signal");
  const int32_t bps = layout.bytesPerSample();
  for (size_t k = 0; k < layout.signals.size(); ++k) {
    const Signal& s = layout.signals[k];
    for (int32_t i = 0; i < s.samplesPerRecord; ++i) {
      int32_t d = ToDigital(s, physical[k][i]);
      for (int32_t b = 0; b < bps; ++b) out->push_back(static_cast<char>((d >> (8 * b)) & 0xFF));
    }
  }
  if (!layout.plus()) return;
  const size_t bytes = static_cast<size_t>((layout.annotationBytes + bps - 1) / bps * bps);
  if (tals.size() > bytes) throw std::length_error("annotations do not fit the record");
  tals.resize(bytes, '\0');
  *out += tals;
}

// The same with the record's onset and its annotations.
inline void AppendRecord(const Layout& layout, std::string* out, double onset,
                         const std::vector<const double*>& physical, const std::vector<Annotation>& annotations = {}) {
  AppendRecordWithTals(layout, out, physical, Tals(onset, annotations));
}

}  // namespace edfplusfile
