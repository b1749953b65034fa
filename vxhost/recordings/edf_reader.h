// Our own reader of EDF, EDF+ (continuous and discontinuous), BDF and BDF+
// files. The header is ReadEdfHeader's; on top of it the reader gives the
// records' times, every annotation, and samples of any signals, digital or
// physical.
//
// Everything the file says is checked against the file's size before it is
// used, so a damaged file is refused (or, where the repair is safe, read in
// part with a notice) in time bounded by its size, whatever its header
// claims:
//   - the records read are the complete ones the file holds;
//   - time-stamped annotation lists (TALs) are parsed within their signal's
//     bytes: an unterminated last list, a missing 0x14 separator and zero
//     padding are read as far as they go;
//   - a record whose time-keeping onset is not a time, or lies beyond
//     kMaxRecordingSeconds, is refused with the record named; any other
//     list whose onset or duration is not a time is left out, with a notice;
//   - a record without a time-keeping list follows on from the one before,
//     with a notice.
//
// All times are seconds after the header's start date and time, as the file
// writes them; in EDF+ the first record's onset is the sub-second start.
//
// Thread use: every read is `const`, goes through ByteSource::readAt (pread,
// no file position) into buffers of the call's own, and may run on several
// threads at once; a reading thread may also open a reader of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recordings/byte_source.h"
#include "recordings/edf_header.h"

namespace vxhost {

struct EdfAnnotation {
  double onsetSeconds = 0;      // after the header's start
  double durationSeconds = -1;  // -1 when the list gives none
  std::string text;             // as written: UTF-8 in EDF+, not checked
  int64_t record = 0;           // 0-based data record whose list holds it
};

// Consecutive records that follow each other without a gap; a plain EDF or
// BDF file, and an EDF+C or BDF+C file, is one run.
struct EdfRecordRun {
  int64_t firstRecord = 0;
  int64_t records = 0;
  double onsetSeconds = 0;  // of its first record
};

// `count` samples of one signal from sample `first`, counted from the file's
// first record in that signal's own samples (record r holds samples
// r * samplesPerRecord ...). The range must lie within the records read.
struct EdfSampleRange {
  size_t signal = 0;  // index into header().signals, not an annotation signal
  int64_t first = 0;
  int64_t count = 0;
};

class EdfReader {
 public:
  // Reads and checks the header, then every record's annotation lists (one
  // pass over the annotation signals alone). `bdf`: the file's first bytes
  // say BDF. Throws RecordingError naming source.name().
  EdfReader(std::unique_ptr<ByteSource> source, bool bdf);
  // Opens the file at path; the format comes from its first bytes, and a
  // file that is neither EDF nor BDF is refused.
  static std::unique_ptr<EdfReader> Open(const std::string& path);

  const std::string& name() const { return source_->name(); }
  // The header as ReadEdfHeader gives it; header().records is the number of
  // complete records read.
  const EdfHeader& header() const { return header_; }
  // Notices from the header and from the annotation lists, for the user.
  const std::vector<std::string>& notices() const { return notices_; }

  // The records in order, split where EDF+D or BDF+D says a record does not
  // start where the one before ends (to 1 us; callers may join runs closer
  // than their own resolution). Never empty.
  const std::vector<EdfRecordRun>& runs() const { return runs_; }
  // The onset of record r (0 <= r < header().records).
  double recordOnset(int64_t r) const;
  // The first record's onset: EDF+'s sub-second start, 0 in EDF and BDF.
  double startOffsetSeconds() const { return runs_.front().onsetSeconds; }
  // Every annotation of every list, in file order, without the records'
  // time-keeping entries.
  const std::vector<EdfAnnotation>& annotations() const { return annotations_; }

  // Reads every range in one pass over the records they touch; out[i]
  // receives ranges[i].count values. Digital values as stored; physical
  // ones scaled by the signal's physical and digital limits (an inverted
  // physical range keeps its sign). Throws RecordingError on a range outside
  // the file or a read that fails.
  void readDigital(const std::vector<EdfSampleRange>& ranges, int32_t* const* out) const;
  void readPhysical(const std::vector<EdfSampleRange>& ranges, float* const* out) const;
  // Records [first, first + count) as the file holds them, header().
  // bytesPerRecord each, into `out`. Throws RecordingError as readDigital.
  void readRecords(int64_t first, int64_t count, unsigned char* out) const;
  // readDigital() of ranges that lie in records [first, first + count),
  // from those records' bytes as readRecords() gave them.
  void digitalFromRecords(const unsigned char* records, int64_t first, int64_t count,
                          const std::vector<EdfSampleRange>& ranges, int32_t* const* out) const;
  // Where a signal's samples start in a record, in bytes.
  int64_t signalByteOffset(size_t signal) const { return signalOffset_[signal]; }
  // The physical value readPhysical() gives for a digital value of a signal.
  float physicalValue(size_t signal, int32_t digital) const {
    const EdfSignalHeader& s = header_.signals[signal];
    return PhysicalOf(digital, s.physicalMin, static_cast<double>(s.digitalMin), gain_[signal]);
  }
  // physicalValue() of n digital values of a signal.
  void physicalValues(size_t signal, const int32_t* digital, size_t n, float* out) const;
  // Physical units per digital step (negative for an inverted range).
  double gain(size_t signal) const { return gain_[signal]; }

  // Bytes read at once when records are small; larger records are read
  // signal by signal in pieces of this size.
  static constexpr int64_t kChunkBytes = 1 << 20;

 private:
  static float PhysicalOf(int32_t digital, double physicalMin, double digitalMin, double gain) {
    return static_cast<float>(physicalMin + (static_cast<double>(digital) - digitalMin) * gain);
  }
  template <typename Out, typename Convert>
  void read(const std::vector<EdfSampleRange>& ranges, Out* const* out, Convert convert) const;
  // Checks the ranges and finds the records they touch, [*first, *end), and
  // how many of each record's bytes they want.
  void rangesRecords(const std::vector<EdfSampleRange>& ranges, int64_t* first, int64_t* end, int64_t* wanted) const;
  // Decodes what of each range lies in records [c0, c1), held in `bytes`.
  template <typename Out, typename Convert>
  void decodeRecords(const std::vector<EdfSampleRange>& ranges, Out* const* out, Convert convert,
                     const unsigned char* bytes, int64_t c0, int64_t c1) const;
  void readAnnotations();
  // The pass over every record's annotation lists, signal by signal.
  struct ListPass;
  void takeList(ListPass& pass, int64_t record, size_t signal, const char* bytes, size_t size);
  void readListsWhole(ListPass& pass);
  void readListsApart(ListPass& pass);

  std::unique_ptr<ByteSource> source_;
  EdfHeader header_;
  std::vector<int64_t> signalOffset_;  // byte offset of each signal within a record
  std::vector<double> gain_;           // physical units per digital step, per signal
  std::vector<std::string> notices_;
  std::vector<EdfRecordRun> runs_;
  std::vector<EdfAnnotation> annotations_;
};

// One annotation signal's bytes of one record, parsed within `size` bytes:
// appends the annotations of its lists (with `record`). In the record's first
// annotation signal (`firstSignal`) the first list is the time-keeping one:
// its onset is the record's onset (badOnset holds its text when it is not a
// time), and its texts, normally none, are annotations too. Lists whose
// onset or duration is not a time are skipped and counted.
struct TalParseResult {
  bool hasRecordOnset = false;
  double recordOnset = 0;
  std::string badOnset;
  int64_t skipped = 0;
};
TalParseResult ParseTals(const char* bytes, size_t size, int64_t record, bool firstSignal,
                         std::vector<EdfAnnotation>* annotations);

}  // namespace vxhost
