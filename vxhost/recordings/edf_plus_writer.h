// Continuous EDF+ or BDF+ output written through EDFlib, record by record,
// as digital values: whatever a record holds is written bit for bit, so a
// copied signal keeps every sample and a computed one the levels its writer
// chose. Annotations go into EDF+'s annotation signals; EDFlib holds one per
// record and annotation signal and silently drops the rest, so the caller
// sizes the annotation signals from a count known before the first write.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recordings/library_stream.h"

namespace vxhost {

struct EdfOutputSignal {
  std::string label;           // UTF-8; at most 16 characters are kept, in ASCII
  std::string unit;            // at most 8; µ becomes u, ° becomes deg (degC)
  std::string transducer, prefilter;  // at most 80 each
  double physicalMin = 0, physicalMax = 0;  // as EDFlib should write them (see EdfHeaderNumber)
  int32_t digitalMin = -32768, digitalMax = 32767;
  int32_t samplesPerRecord = 1;
};

// The patient and recording identification of EDF+: subfields, "" where
// unknown (EDFlib writes X).
struct EdfIdentification {
  std::string patientCode, patientName, patientAdditional;
  char sex = 0;                            // 'M', 'F' or 0
  int birthYear = 0, birthMonth = 0, birthDay = 0;  // 0: unknown
  std::string adminCode, technician, equipment, recordingAdditional;
};

struct EdfOutputHeader {
  bool bdf = false;                        // BDF+ (24-bit samples) instead of EDF+
  int32_t recordDurationTenMicroseconds = 100000;  // EDFlib's unit
  int32_t annotationSignals = 1;           // 1 .. 64
  std::string startDateTime;               // "YYYY-MM-DD hh:mm:ss", "" for EDF's unknown 01.01.85 00.00.00
  int32_t subsecondHundredNanoseconds = 0; // 0 .. 9999999
  EdfIdentification identification;
  std::vector<EdfOutputSignal> signals;
};

struct EdfRecordPlan {
  int32_t samplesPerRecord = 0;
  int32_t durationTenMicroseconds = 0;  // EDFlib's unit of record duration
  int32_t annotationSignals = 1;        // 1 .. 64
  int64_t records = 0;
  double recordSeconds() const { return durationTenMicroseconds * 1e-5; }
};

constexpr int kEdfMaxAnnotationSignals = 64;
constexpr int kEdfMaxSignals = 640;      // EDFlib's limit of data signals
// Bytes a record may hold; EDFlib refuses larger ones.
constexpr int64_t kEdfMaxRecordBytes = 8 * 1024 * 1024;
// Bytes EDFlib gives one annotation signal in each record.
constexpr int64_t kEdfAnnotationSignalBytes = 120;
// EDFlib keeps this many bytes of an annotation's text.
constexpr size_t kEdfAnnotationTextBytes = 40;

// Chooses a record duration (1 s when the rate allows) that holds a whole
// number of samples, keeps a record under EDFlib's size limit and leaves
// room for `fixedAnnotations` plus `annotationsPerRecord` in every record.
// Answers false, with the reason, when none does.
bool PlanEdfRecords(double sampleRate, size_t signalCount, int bytesPerSample, int64_t samples,
                    int64_t fixedAnnotations, int64_t annotationsPerRecord, EdfRecordPlan* plan, std::string* why);

// The annotation signals that hold `annotations` in `records` records, or 0
// when more than 64 would be needed.
int32_t EdfAnnotationSignalsFor(int64_t annotations, int64_t records);

// Values turned into a signal's digital levels: to the nearest, halves away
// from zero, within the levels above the digital minimum, which stays for
// samples without a value (and padding) and means nothing else.
struct EdfDigitalScale {
  double physicalMin = 0;   // the value of the digital minimum, as the header says it
  double step = 1;          // value of one digital step
  int32_t digitalMin = -32768, digitalMax = 32767;
  double low = 0, high = 0; // the values the levels hold; beyond them, values are limited

  // The level of v (the digital minimum for NaN); *beyond is -1 or +1 when
  // v lies below low or above high by more than half a step and is limited
  // to it, else 0.
  int32_t encode(double v, int* beyond) const;
};

// In the header: it is the inner loop of every signal written from values.
inline int32_t EdfDigitalScale::encode(double v, int* beyond) const {
  *beyond = 0;
  if (std::isnan(v)) return digitalMin;
  const double exact = (v - physicalMin) / step + digitalMin;
  // Levels lie within 2^24 of 0; beyond 2^30 a value is limited anyway.
  // Within, the nearest level, halves away from zero, by integer
  // truncation: std::round is a library call on i386, and this is the
  // writer's inner loop.
  double level;
  if (exact > -1073741824.0 && exact < 1073741824.0) {
    const int32_t whole = static_cast<int32_t>(exact);
    const double rest = exact - whole;  // exact
    level = static_cast<double>(whole + (rest >= 0.5) - (rest <= -0.5));
  } else {
    level = exact > 0 ? HUGE_VAL : -HUGE_VAL;
  }
  if (level <= digitalMin) {
    *beyond = v < low - step / 2 ? -1 : 0;
    return digitalMin + 1;
  }
  if (level > digitalMax) {
    *beyond = v > high + step / 2 ? 1 : 0;
    return digitalMax;
  }
  return static_cast<int32_t>(level);
}

struct EdfHeaderNumber;

// The scale for values in [low, high] with the header numbers that say it:
// the physical minimum (at the digital minimum) a step or so below low,
// the physical maximum at or above high, both as 8-character fields hold
// them. False when no 8-character field holds them.
bool ChooseEdfDigitalScale(double low, double high, int32_t digitalMin, int32_t digitalMax, EdfDigitalScale* scale,
                           EdfHeaderNumber* min, EdfHeaderNumber* max);

// How a signal written from its values stands in EDF's header, whose
// physical minimum and maximum are 8-character fields: in its own unit, or
// in the same SI unit with another prefix where its own would lose
// resolution (1.23e-5 V as 12.3 uV, 123456789 V as 123456.8 kV).
struct EdfHeaderRange {
  std::string unit;              // ASCII, at most 8: the signal's, or the same with another SI prefix
  double scale = 1;              // header units per unit of the values (1e6 for V written as uV)
  std::string minText, maxText;  // the range rounded outward to 8-character fields
  double min = 0, max = 0;       // what they read as
};

// Chooses the header unit of a signal with values in [low, high]: its own
// where the 8-character fields hold the range to within 0.01 %; otherwise
// the SI prefix (p, n, u, m, none, k, M, G) that widens it least, where the
// unit is a prefixed SI unit (V, mV, uV, A, Pa, ...). Answers false, with
// the reason naming the signal, when no choice holds the range within twice
// its span (one bit of 16).
bool FitEdfHeaderRange(const std::string& label, const std::string& unit, double low, double high,
                       EdfHeaderRange* range, std::string* why);

// A header field's text as EDF allows it: printable ASCII, µ as u, ° as deg,
// anything else '_'; at most `width` bytes.
std::string EdfAscii(const std::string& utf8, size_t width);

class EdfPlusWriter {
 public:
  // Opens the file and sets its header; nothing is written before the first
  // record. Messages name `shownAs` (default: the path). Throws
  // RecordingError when EDFlib refuses a field, naming it.
  EdfPlusWriter(const std::string& path, const EdfOutputHeader& header, const std::string& shownAs = {});
  // Closes the file if close() was not reached (the caller discards it).
  ~EdfPlusWriter();
  EdfPlusWriter(const EdfPlusWriter&) = delete;
  EdfPlusWriter& operator=(const EdfPlusWriter&) = delete;

  // Bytes of one record's samples and the offset of each signal in a
  // record's digital values (signal after signal).
  int64_t samplesPerRecord() const { return recordSamples_; }
  int64_t signalOffset(size_t signal) const { return offsets_[signal]; }
  // One record: samplesPerRecord() digital values, signal after signal, each
  // within its signal's digital range. Throws RecordingError naming the
  // output when the write fails (a full disk, a file size limit).
  void writeRecord(const int32_t* digital);
  int64_t recordsWritten() const { return records_; }
  // Times in seconds from the first sample; resolution 0.1 ms. A negative
  // duration writes none. The text is UTF-8, at most 40 bytes of it kept.
  void annotate(double onsetSeconds, double durationSeconds, const std::string& text);
  int64_t annotations() const { return annotations_; }
  // Writes the annotations and closes. Throws RecordingError on a failure.
  void close();

 private:
  std::string path_;
  int handle_ = -1;
  bool bdf_ = false;
  int64_t recordSamples_ = 0;
  std::vector<int64_t> offsets_;
  std::vector<int16_t> shorts_;       // a record for EDFlib, EDF
  std::vector<unsigned char> bytes_;  // a record for EDFlib, BDF
  std::unique_ptr<LibraryStream> stream_;  // EDFlib's, until the file is closed
  int64_t records_ = 0;
  int64_t annotations_ = 0;
};

}  // namespace vxhost
