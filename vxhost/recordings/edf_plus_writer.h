// Continuous EDF+ output written through EDFlib: the signals side by side in
// records of one duration, annotations in EDF+'s annotation signals. EDFlib
// writes one annotation per record and annotation signal and silently drops
// the rest, so the record plan is made for the number of annotations first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxhost {

struct EdfOutputSignal {
  std::string label;           // UTF-8; at most 16 characters are kept, in ASCII
  std::string unit;            // at most 8; a micro sign becomes 'u'
  double physicalMin = 0, physicalMax = 0;  // min < max
};

struct EdfRecordPlan {
  int32_t samplesPerRecord = 0;
  int32_t durationTenMicroseconds = 0;  // EDFlib's unit of record duration
  int32_t annotationSignals = 1;        // 1 .. 64
  int64_t records = 0;
  double recordSeconds() const { return durationTenMicroseconds * 1e-5; }
};

// Chooses a record duration (1 s when the rate allows) that holds a whole
// number of samples, keeps a record under EDFlib's size limit and leaves
// room for every annotation. Answers false, with the reason, when none does.
bool PlanEdfRecords(double sampleRate, size_t signalCount, int64_t samples, int64_t annotations,
                    EdfRecordPlan* plan, std::string* why);

class EdfPlusWriter {
 public:
  // Opens the file and writes nothing yet. startDateTime is
  // "YYYY-MM-DD hh:mm:ss" or "" (then EDF's "unknown" start, 01.01.85
  // 00.00.00). Messages name `shownAs` (default: the path). Throws
  // RecordingError.
  EdfPlusWriter(const std::string& path, const std::vector<EdfOutputSignal>& signals, const EdfRecordPlan& plan,
                const std::string& startDateTime, const std::string& recordingNote, const std::string& shownAs = {});
  // Closes the file if close() was not reached (the caller removes it).
  ~EdfPlusWriter();
  EdfPlusWriter(const EdfPlusWriter&) = delete;
  EdfPlusWriter& operator=(const EdfPlusWriter&) = delete;

  // n samples of every signal, in signal order. The digital minimum marks
  // samples without a value (NaN) and the padding only: values at or below
  // the physical minimum are written one digital step above it, values above
  // the physical maximum as the maximum, as EDF holds nothing else.
  void append(const std::vector<const float*>& columns, size_t n);
  // Values of signal k appended so far that lay beyond its physical range
  // (by more than half a digital step).
  int64_t limitedSamples(size_t k) const { return limited_[k]; }
  // Times in seconds from the file's start; resolution 0.1 ms. A negative
  // duration writes none. The text is UTF-8, at most 40 bytes are kept.
  void annotate(double onsetSeconds, double durationSeconds, const std::string& text);
  // Pads the last record (with each signal's digital minimum) and closes.
  // Throws RecordingError when EDFlib reports a failure.
  void close();

  // Samples of padding close() adds after the last one appended.
  int64_t paddingSamples() const;

 private:
  void writeRecord();

  std::string path_;
  int handle_ = -1;
  std::vector<EdfOutputSignal> signals_;
  EdfRecordPlan plan_;
  std::vector<double> record_;   // one record, signal after signal
  int32_t filled_ = 0;           // samples per signal in record_
  int64_t written_ = 0;          // samples per signal appended so far
  int64_t annotations_ = 0;
  std::vector<double> steps_;    // per signal: the physical value of one digital step
  std::vector<int64_t> limited_; // per signal: values beyond the physical range
};

}  // namespace vxhost
