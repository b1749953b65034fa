// EDF+ or BDF+ output of our own, continuous (EDF+C) or discontinuous
// (EDF+D, each record at its own onset), written record by record as
// digital values: whatever a record holds is written bit for bit, so a
// copied signal keeps every sample and a computed one the levels its writer
// chose. The annotations are kept until the file is closed and then written
// into the records' annotation signal, which the caller sizes for all of
// them (EdfAnnotationBytesFor), so that every text comes through whole.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "recordings/chunked_file.h"

namespace vxhost {

struct EdfOutputSignal {
  std::string label;                  // UTF-8; at most 16 characters are kept, in ASCII
  std::string unit;                   // at most 8; µ becomes u, ° becomes deg (degC)
  std::string transducer, prefilter;  // at most 80 each
  // The physical minimum and maximum as their 8-character fields hold
  // them (EdfHeaderNumber::text): a reader computes with exactly these.
  std::string physicalMin = "-1", physicalMax = "1";
  int32_t digitalMin = -32768, digitalMax = 32767;
  int32_t samplesPerRecord = 1;
};

// The patient and recording identification of EDF+: subfields, "" where
// unknown (written as X).
struct EdfIdentification {
  std::string patientCode, patientName, patientAdditional;
  char sex = 0;                                     // 'M', 'F' or 0
  int birthYear = 0, birthMonth = 0, birthDay = 0;  // 0: unknown
  std::string adminCode, technician, equipment, recordingAdditional;
};

struct EdfOutputHeader {
  bool bdf = false;             // BDF+ (24-bit samples) instead of EDF+
  bool discontinuous = false;   // EDF+D / BDF+D: records at onsets of their own
  double recordSeconds = 1;     // what its 8-character field says (EdfRecordSecondsText)
  int64_t records = 0;          // the records the file will hold
  int32_t annotationBytes = 0;  // of each record's annotation signal; 0: EdfAnnotationBytesFor's least
  std::string startDateTime;    // "YYYY-MM-DD hh:mm:ss", "" for EDF's unknown 01.01.85 00.00.00
  EdfIdentification identification;
  std::vector<EdfOutputSignal> signals;  // the data signals; the annotation signal follows them
};

constexpr int kEdfMaxSignals = 640;  // data signals a file of ours holds
// Bytes a record may hold; a larger one is taken for a mistake.
constexpr int64_t kEdfMaxRecordBytes = 8 * 1024 * 1024;

// ---- Annotations as EDF+ writes them (time-stamped annotation lists) -------

// An onset or duration as a TAL writes it: "+12.5", "-0.25", "0.1234567";
// to 100 ns, without trailing zeros.
std::string EdfSecondsText(double seconds, bool sign);
// The most bytes EdfSecondsText writes for a time of at most maxSeconds.
int64_t EdfSecondsTextBytes(double maxSeconds);
// Bytes of a record's time-keeping list and of one annotation's list.
int64_t EdfTimeKeepingBytes(double onsetSeconds);
int64_t EdfTalBytes(double onsetSeconds, double durationSeconds, const std::string& text);
// The annotation signal's bytes per record that hold lists of at most
// `longest` bytes, `total` bytes of them in all, beside each record's
// time-keeping list of at most `timeKeeping` bytes, however the lists fall
// on the records (a multiple of the sample size).
int32_t EdfAnnotationBytesFor(int64_t records, int64_t total, int64_t longest, int64_t timeKeeping, bool bdf);
// A text as a TAL holds it: valid UTF-8 without control characters; what
// is not is replaced by U+FFFD, and *replaced counts the replacements.
std::string CleanEdfAnnotationText(const std::string& text, int64_t* replaced);
// One annotation's list (TAL): onset, the duration where it is not
// negative, the text as it is (cleaned by the caller), the closing zero.
std::string EdfAnnotationList(double onset, double duration, const std::string& text);

// ---- Records and ranges ----------------------------------------------------

struct EdfRecordPlan {
  int32_t samplesPerRecord = 0;
  int32_t durationTenMicroseconds = 0;  // the record's duration in 10 us
  int64_t records = 0;
  double recordSeconds() const { return durationTenMicroseconds * 1e-5; }
};

// A stretch of samples written from values: its length, and the seconds
// from its first sample to the next stretch's (infinity for the last).
struct EdfStretch {
  int64_t samples = 0;
  double secondsToNext = HUGE_VAL;
};

// Chooses a record duration (1 s when the rate allows) that holds a whole
// number of samples and keeps a record under kEdfMaxRecordBytes. In one
// continuous file the stretches follow each other; otherwise (EDF+D) each
// starts a record of its own, and its last record, filled up, must end
// before the next stretch begins. Answers false, with the reason, when no
// duration does.
bool PlanEdfRecords(double sampleRate, size_t signalCount, int bytesPerSample, const std::vector<EdfStretch>& stretches,
                    bool continuous, EdfRecordPlan* plan, std::string* why);

// Values turned into a signal's digital levels: to the nearest, halves away
// from zero, within the levels above the digital minimum, which stays for
// samples without a value (and padding) and means nothing else.
struct EdfDigitalScale {
  double physicalMin = 0;  // the value of the digital minimum, as the header says it
  double step = 1;         // value of one digital step
  int32_t digitalMin = -32768, digitalMax = 32767;
  double low = 0, high = 0;  // the values the levels hold; beyond them, values are limited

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

// The levels of n values, as encode() gives each, for the usual block in
// which no value is NaN or limited: two at a time. Answers false, with only
// some levels written, at the first value that is, for the caller to take
// the block value by value.
bool EncodeUsualValues(const EdfDigitalScale& scale, const double* values, size_t n, int32_t* levels);

// Digital values as a record's little-endian samples: 16 bits in EDF, 24 in
// BDF. Each must lie within its signal's digital range.
void PackEdfSamples(const int32_t* digital, int64_t n, bool bdf, unsigned char* out);
// n samples as an EDF (`fromBdf`: BDF) file holds them, into a record of an
// EDF+ (`bdf`: BDF+) file: the same bytes, or EDF's widened to 24 bits.
void CopyEdfSamples(const unsigned char* from, int64_t n, bool fromBdf, bool bdf, unsigned char* out);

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

// The header of an EDF+ (BDF+) file: `header`'s fields, with its record
// count as given (-1 while a recording is still being written), and one
// annotation signal of `annotationBytes` a record. Throws RecordingError
// naming `file` for a start or a record duration the header cannot hold;
// *recordSeconds is the duration as the header's field says it.
std::string EdfHeaderText(const EdfOutputHeader& header, int64_t annotationBytes, const std::string& file,
                          double* recordSeconds);

// ---- The writer ------------------------------------------------------------

class EdfPlusWriter {
 public:
  // Creates the file and writes its header. Messages name `shownAs`
  // (default: the path). Throws RecordingError for a header EDF cannot
  // hold (a start outside 1985 .. 2084, a record duration or range that no
  // field holds, a record too large), naming the field.
  // With kInTheBackground, a thread of its own writes the records out.
  EdfPlusWriter(const std::string& path, const EdfOutputHeader& header, const std::string& shownAs = {},
                ChunkedFile::Writing writing = ChunkedFile::Writing::kOnThisThread);
  // Closes the file if close() was not reached (the caller discards it).
  ~EdfPlusWriter();
  EdfPlusWriter(const EdfPlusWriter&) = delete;
  EdfPlusWriter& operator=(const EdfPlusWriter&) = delete;

  // Digital values of one record, signal after signal, and the offset of
  // each signal among them.
  int64_t samplesPerRecord() const { return recordSamples_; }
  int64_t signalOffset(size_t signal) const { return offsets_[signal]; }
  // One record at `onsetSeconds` after the header's start date and time
  // (the first one's is the sub-second start): samplesPerRecord() digital
  // values, each within its signal's digital range. In EDF+C every record
  // must follow on from the one before. Throws RecordingError naming the
  // output when the write fails (a full disk, a file size limit).
  void writeRecord(const int32_t* digital, double onsetSeconds);
  // The same, from each signal's own samples: signals[k] points at signal
  // k's samples of the record.
  void writeRecord(const int32_t* const* signals, double onsetSeconds);
  // The same, where stored[k] is not null from signal k's samples as an
  // EDF file (a BDF file, with `storedAreBdf`) holds them: copied as they
  // are, or widened to a BDF+ file's 24 bits. BDF's samples go to BDF+ only.
  void writeRecord(const int32_t* const* signals, const unsigned char* const* stored, bool storedAreBdf,
                   double onsetSeconds);
  int64_t recordsWritten() const { return records_; }
  // An annotation at `onsetSeconds` after the header's start; a negative
  // duration writes none. The text is UTF-8 (CleanEdfAnnotationText).
  void annotate(double onsetSeconds, double durationSeconds, const std::string& text);
  int64_t annotations() const { return static_cast<int64_t>(notes_.size()); }
  // Writes the annotations into the records, and closes. Throws
  // RecordingError when they do not fit the annotation signal, when fewer
  // records came than the header says, or when a write fails.
  void close();

 private:
  struct Note {
    double onset, duration;
    std::string text;
  };
  void writeHeader(const EdfOutputHeader& header);
  void writeAnnotations();
  [[noreturn]] void failWrite(const std::string& what) const;

  std::string path_;
  std::unique_ptr<ChunkedFile> file_;  // until close()
  bool bdf_ = false;
  bool discontinuous_ = false;
  double recordSeconds_ = 1;
  int64_t plannedRecords_ = 0;
  int64_t headerBytes_ = 0;
  int64_t recordBytes_ = 0;
  int64_t annotationAt_ = 0;  // the annotation signal's offset within a record, in bytes
  int64_t annotationBytes_ = 0;
  int64_t recordSamples_ = 0;
  std::vector<int64_t> offsets_;
  std::vector<const int32_t*> signalStarts_;  // writeRecord's, of one record
  // Records that follow each other: the first one's number and onset.
  struct OnsetRun {
    int64_t firstRecord;
    double onset;
  };
  // The onset of a record written, and the last record written whose onset
  // is at or before `seconds` (-1 for none).
  double onsetOf(int64_t record) const;
  int64_t lastRecordAtOrBefore(double seconds) const;
  std::vector<OnsetRun> runs_;
  int64_t records_ = 0;  // written
  std::vector<Note> notes_;
};

}  // namespace vxhost
