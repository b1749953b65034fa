// EDF+ (or BDF+) written record by record as a recording goes on, so that
// the file survives the writer being killed at any moment: the header says
// "-1" records (as EDF allows while recording) until finish() writes the
// count, and each record, its time-keeping annotation included, goes to the
// kernel in one write. A reader that finds a torn last record drops it
// (`vxhost recover` does so for strict readers).
//
// Every record carries its own onset, so discontinuous files (EDF+D) come
// out as naturally as continuous ones. Annotations are kept whole (their
// full text, in UTF-8) and go into the records' annotation signal in the
// order they were made, each record taking as many as its bytes hold.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "recordings/edf_plus_writer.h"

namespace vxhost {

struct EdfStreamLayout {
  // The data signals, the record duration, the start and identification;
  // annotationSignals is not read (there is one, of annotationBytes).
  EdfOutputHeader header;
  bool discontinuous = false;     // EDF+D: records need not follow each other
  int32_t annotationBytes = 512;  // per record; even in EDF, a multiple of 3 in BDF (rounded up)
};

class EdfStreamWriter {
 public:
  // Creates the file (replacing one only with `replace`) and writes its
  // header with the record count -1. Messages name `shownAs` (default: the
  // path). Throws RecordingError naming the field or the file.
  EdfStreamWriter(const std::string& path, const EdfStreamLayout& layout, bool replace,
                  const std::string& shownAs = {});
  // Without finish() the file stays as a recording that was not closed:
  // whole records, the count -1.
  ~EdfStreamWriter();
  EdfStreamWriter(const EdfStreamWriter&) = delete;
  EdfStreamWriter& operator=(const EdfStreamWriter&) = delete;

  // Digital values in one record and where each signal's start among them.
  int64_t recordValues() const { return recordValues_; }
  int64_t signalOffset(size_t signal) const { return offsets_.at(signal); }
  int64_t headerBytes() const { return headerBytes_; }
  int64_t recordBytes() const { return recordBytes_; }

  // Queues an annotation (seconds after the start date and time, the
  // duration < 0 for none); the next records take it in order.
  void annotate(double onsetSeconds, double durationSeconds, const std::string& text);
  size_t pendingAnnotations() const { return pending_.size(); }
  int64_t annotationsWritten() const { return annotationsWritten_; }

  // One record: recordValues() digital values, signal after signal, each
  // within its signal's range; onset in seconds after the start date and
  // time. On a failed write (a full disk) the file is cut back to the
  // records before, and RecordingError says so.
  void writeRecord(double onsetSeconds, const int32_t* digital);
  int64_t recordsWritten() const { return records_; }

  // Writes what annotations are left into the last record's room, the
  // record count into the header, and closes the file. Throws
  // RecordingError when that fails.
  void finish();

 private:
  std::string headerText(const EdfStreamLayout& layout) const;
  void packAnnotations(double onsetSeconds, char* bytes, size_t* used);
  void addPending(char* bytes, size_t* used, size_t empty);
  void giveBack();
  // `appends`: a new record, cut back off the file when it fails.
  void writeAll(const char* bytes, size_t n, int64_t at, const std::string& what, bool appends);

  std::string shownAs_;
  int fd_ = -1;
  bool bdf_ = false;
  int64_t headerBytes_ = 0, recordBytes_ = 0, recordValues_ = 0, annotationBytes_ = 0;
  std::vector<int64_t> offsets_;
  std::vector<char> record_;
  std::deque<std::string> pending_;  // each a whole TAL
  int64_t records_ = 0, annotationsWritten_ = 0;
  std::vector<std::string> taken_;       // by the record being written
  std::vector<char> last_;               // the annotation bytes of the last record written
  size_t lastUsed_ = 0, lastEmpty_ = 0;  // of them: in use, and by its time-keeping list alone
};

}  // namespace vxhost
