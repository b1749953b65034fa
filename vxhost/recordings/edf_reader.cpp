// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/edf_reader.h"

#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "recordings/batches_ahead.h"
#include "recordings/file_format.h"
#include "recordings/file_recording.h"

namespace vxhost {

namespace {

// Records follow on when their onsets agree to this; the onsets are decimal
// texts, so anything coarser is the writer's choice, not rounding.
constexpr double kRunTolerance = 1e-6;
// No writer needs more for one record's annotations; a larger annotation
// signal is a corrupt header, which must not size an allocation.
constexpr int64_t kMaxAnnotationSignalBytes = 16 << 20;
// Records of at most this many bytes are read whole, many at a time.
constexpr int64_t kSmallRecordBytes = 4096;

// Little-endian 16-bit samples as 32-bit levels, eight at a time: the
// reader of a long job decodes every sample of every signal it computes.
void DecodeEdfLevels(const unsigned char* bytes, int64_t n, int32_t* out) {
  int64_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * j));
    // Each sample beside itself, then shifted down: its sign fills the top.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 4), _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
  }
  for (; j < n; ++j) out[j] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * j] | (bytes[2 * j + 1] << 8)));
}

// readDigital()'s conversion, which is none.
struct AsStored {
  int32_t operator()(size_t, int32_t d) const { return d; }
};

// What ReadInParallel met: the first item whose read threw, and what it
// threw; first == count when every read went through.
struct ParallelReads {
  int64_t first = 0;
  std::exception_ptr error;
};

// Calls read(i, from) for every i < count, on a few threads when there are
// many, each reading `source` through a handle of its own where it can.
// Once an item fails, the items after it need not be read.
constexpr int64_t kItemsPerThread = 512;
constexpr int64_t kMostReadingThreads = 16;
// Fewer records than this are read in one batch.
constexpr int64_t kListBatchAtLeast = 4 * kItemsPerThread * kMostReadingThreads;

template <typename Read>
ParallelReads ReadInParallel(int64_t count, const ByteSource& source, const Read& read) {
  // Each item is a system call of a microsecond or two, which threads share
  // well when each has its own handle: an EDF+D file of 10^5 records opens
  // in half the time on 8 as on 4, and faster again on 16.
  const int64_t cores = std::max<int64_t>(1, static_cast<int64_t>(std::thread::hardware_concurrency()));
  const int64_t threads = std::clamp<int64_t>(count / kItemsPerThread, 1, std::min(kMostReadingThreads, cores));
  std::vector<ParallelReads> met(static_cast<size_t>(threads), ParallelReads{count, nullptr});
  auto part = [&](int64_t t) {
    const int64_t begin = count * t / threads, end = count * (t + 1) / threads;
    std::unique_ptr<ByteSource> own = threads > 1 ? source.forAnotherThread() : nullptr;
    const ByteSource& from = own ? *own : source;
    for (int64_t i = begin; i < end; ++i) {
      try {
        read(i, from);
      } catch (...) {
        met[static_cast<size_t>(t)] = ParallelReads{i, std::current_exception()};
        return;
      }
    }
  };
  std::vector<std::thread> helpers;
  int64_t started = 1;
  try {
    for (; started < threads; ++started) helpers.emplace_back(part, started);
  } catch (const std::system_error&) {
    // No thread to be had: this one reads the parts left.
  }
  part(0);
  for (int64_t t = started; t < threads; ++t) part(t);
  for (std::thread& h : helpers) h.join();
  for (const ParallelReads& m : met)
    if (m.error) return m;  // the parts are in order, so the first that failed holds the earliest item
  return ParallelReads{count, nullptr};
}

constexpr char kTalEnd = '\0';
constexpr char kTextEnd = '\x14';
constexpr char kDurationMark = '\x15';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [+-]digits[.digits] (onsets) or digits[.digits] (durations), within
// kMaxRecordingSeconds. EDF+ writes no exponents, so "+1e300" is no time.
bool ParseSeconds(const char* text, size_t n, bool signRequired, double* seconds) {
  size_t i = 0;
  bool negative = false;
  if (signRequired) {
    if (n == 0 || (text[0] != '+' && text[0] != '-')) return false;
    negative = text[0] == '-';
    i = 1;
  }
  const size_t digitsAt = i;
  while (i < n && IsDigit(text[i])) ++i;
  if (i == digitsAt) return false;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i;
  }
  if (i != n) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(text + digitsAt, text + n, v, std::chars_format::fixed);
  if (ec != std::errc() || end != text + n || !(v <= kMaxRecordingSeconds)) return false;
  *seconds = negative ? -v : v;
  return true;
}

std::string Printable(const char* text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && i < 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (n > 40) out += "...";
  return out;
}

std::string Seconds(double s) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.0f", s);
  return buf;
}

}  // namespace

TalParseResult ParseTals(const char* bytes, size_t size, int64_t record, bool firstSignal,
                         std::vector<EdfAnnotation>* annotations) {
  TalParseResult result;
  size_t p = 0;
  bool first = true;
  while (p < size) {
    // Lists end in a zero byte; the signal's unused rest is zeros too.
    if (bytes[p] == kTalEnd) {
      ++p;
      continue;
    }
    const bool keeping = first && firstSignal;
    first = false;
    const size_t onsetAt = p;
    while (p < size && bytes[p] != kTextEnd && bytes[p] != kDurationMark && bytes[p] != kTalEnd) ++p;
    double onset = 0, duration = -1;
    bool valid = ParseSeconds(bytes + onsetAt, p - onsetAt, true, &onset);
    if (valid && p < size && bytes[p] == kDurationMark) {
      const size_t durationAt = ++p;
      while (p < size && bytes[p] != kTextEnd && bytes[p] != kTalEnd) ++p;
      valid = ParseSeconds(bytes + durationAt, p - durationAt, false, &duration);
    }
    if (!valid) {
      if (keeping)
        result.badOnset = Printable(bytes + onsetAt, p - onsetAt);
      else
        ++result.skipped;
      while (p < size && bytes[p] != kTalEnd) ++p;
      continue;
    }
    if (keeping) {
      result.hasRecordOnset = true;
      result.recordOnset = onset;
    }
    if (p < size && bytes[p] == kTextEnd) ++p;
    // Texts, each ended by 0x14; the list ends at a zero byte. A last text
    // without its 0x14, or cut off by the end of the signal, counts as far
    // as it goes.
    while (p < size && bytes[p] != kTalEnd) {
      const size_t textAt = p;
      while (p < size && bytes[p] != kTextEnd && bytes[p] != kTalEnd) ++p;
      if (p > textAt) {
        EdfAnnotation a;
        a.onsetSeconds = onset;
        a.durationSeconds = duration;
        a.text.assign(bytes + textAt, p - textAt);
        a.record = record;
        annotations->push_back(std::move(a));
      }
      if (p < size && bytes[p] == kTextEnd) ++p;
    }
  }
  return result;
}

EdfReader::EdfReader(std::unique_ptr<ByteSource> source, bool bdf) : source_(std::move(source)) {
  header_ = ReadEdfHeader(*source_, bdf);
  notices_ = header_.notices;
  const int64_t bps = bdf ? 3 : 2;
  int64_t at = 0;
  for (const EdfSignalHeader& s : header_.signals) {
    signalOffset_.push_back(at);
    at += s.samplesPerRecord * bps;
    // physicalMin at digitalMin, physicalMax at digitalMax, whichever sign
    // the range has.
    gain_.push_back(s.annotations ? 0
                                  : (s.physicalMax - s.physicalMin) / static_cast<double>(s.digitalMax - s.digitalMin));
  }
  readAnnotations();
}

std::unique_ptr<EdfReader> EdfReader::Open(const std::string& path) {
  const RecordingFormat format = IdentifyRecording(path);
  if (!IsEdfOrBdf(format))
    throw RecordingError(path +
                         ": not an EDF or BDF file: its first bytes are neither '0' and seven spaces "
                         "nor 0xFF and 'BIOSEMI'");
  return std::make_unique<EdfReader>(OpenFileSource(path), IsBdf(format));
}

// What the pass over the annotation lists counts and carries.
struct EdfReader::ListPass {
  std::vector<size_t> lists;  // the annotation signals, the time-keeping one first
  int64_t missing = 0, firstMissing = -1, skipped = 0, firstSkipped = -1;
  double previous = 0;  // the onset of the record before
};

void EdfReader::takeList(ListPass& pass, int64_t r, size_t list, const char* bytes, size_t size) {
  const EdfHeader& h = header_;
  const bool firstList = list == pass.lists.front();
  TalParseResult t = ParseTals(bytes, size, r, firstList, &annotations_);
  if (t.skipped > 0 && pass.firstSkipped < 0) pass.firstSkipped = r;
  pass.skipped += t.skipped;
  if (!firstList) return;
  if (!t.badOnset.empty())
    throw RecordingError(name() + ": data record " + std::to_string(r + 1) + " of " + std::to_string(h.records) +
                         ": the onset '" + t.badOnset + "' of its time-keeping annotation is not a time from -" +
                         Seconds(kMaxRecordingSeconds) + " to +" + Seconds(kMaxRecordingSeconds) + " s");
  double onset;
  if (t.hasRecordOnset) {
    onset = t.recordOnset;
  } else {
    if (pass.firstMissing < 0) pass.firstMissing = r;
    ++pass.missing;
    onset = r == 0 ? 0 : pass.previous + h.recordSeconds;
  }
  pass.previous = onset;
  if (r == 0) {
    runs_.push_back(EdfRecordRun{0, 1, onset});
    return;
  }
  EdfRecordRun& run = runs_.back();
  const double expected = run.onsetSeconds + static_cast<double>(r - run.firstRecord) * h.recordSeconds;
  if (!h.discontinuous || std::fabs(onset - expected) <= kRunTolerance)
    ++run.records;
  else
    runs_.push_back(EdfRecordRun{r, 1, onset});
}

void EdfReader::readListsWhole(ListPass& pass) {
  // Many records at once.
  const EdfHeader& h = header_;
  const int64_t bps = h.bdf ? 3 : 2;
  const int64_t perChunk = std::max<int64_t>(1, kChunkBytes / h.bytesPerRecord);
  std::vector<char> buffer(static_cast<size_t>(std::min(perChunk, h.records) * h.bytesPerRecord));
  for (int64_t r0 = 0; r0 < h.records; r0 += perChunk) {
    const int64_t n = std::min(perChunk, h.records - r0);
    source_->readAt(h.headerBytes + r0 * h.bytesPerRecord, buffer.data(), static_cast<size_t>(n * h.bytesPerRecord));
    for (int64_t i = 0; i < n; ++i)
      for (size_t k : pass.lists)
        takeList(pass, r0 + i, k, buffer.data() + i * h.bytesPerRecord + signalOffset_[k],
                 static_cast<size_t>(h.signals[k].samplesPerRecord * bps));
  }
}

void EdfReader::readListsApart(ListPass& pass) {
  // One read per record and annotation signal: on a long file of small
  // records that is 10^5 system calls and more, which a few threads share.
  // The lists are parsed in order all the same, as the records' times
  // must be, and a read that fails stops the parse where it would have.
  const EdfHeader& h = header_;
  const int64_t bps = h.bdf ? 3 : 2;
  const std::vector<size_t>& lists = pass.lists;
  std::vector<size_t> at;  // each list's place in a record's share of the buffer
  size_t perRecord = 0;
  for (size_t k : lists) {
    at.push_back(perRecord);
    perRecord += static_cast<size_t>(h.signals[k].samplesPerRecord * bps);
  }
  // A quarter of the records at a time, or all of them when they are few
  // enough for the threads to share at once: the parse of one batch, which
  // takes about as long as its reads, goes on while the next is read.
  const int64_t batch = std::min(std::max((h.records + 3) / 4, std::min(h.records, kListBatchAtLeast)),
                                 std::max<int64_t>(1, 4 * kChunkBytes / static_cast<int64_t>(perRecord)));
  struct Batch {
    std::vector<char> bytes;
    ParallelReads met;
  };
  auto read = [&](int64_t r0, int64_t n, Batch& b) {
    b.bytes.resize(static_cast<size_t>(n) * perRecord);
    b.met = ReadInParallel(n, *source_, [&](int64_t i, const ByteSource& from) {
      for (size_t j = 0; j < lists.size(); ++j)
        from.readAt(h.headerBytes + (r0 + i) * h.bytesPerRecord + signalOffset_[lists[j]],
                    b.bytes.data() + static_cast<size_t>(i) * perRecord + at[j],
                    static_cast<size_t>(h.signals[lists[j]].samplesPerRecord * bps));
    });
  };
  auto parse = [&](int64_t r0, int64_t n, const Batch& b) {
    for (int64_t i = 0; i < n; ++i) {
      if (i == b.met.first) std::rethrow_exception(b.met.error);
      for (size_t j = 0; j < lists.size(); ++j)
        takeList(pass, r0 + i, lists[j], b.bytes.data() + static_cast<size_t>(i) * perRecord + at[j],
                 static_cast<size_t>(h.signals[lists[j]].samplesPerRecord * bps));
    }
  };
  ReadBatchesAhead<Batch>(h.records, batch, read, parse);
}

void EdfReader::readAnnotations() {
  const EdfHeader& h = header_;
  ListPass pass;
  for (size_t k = 0; k < h.signals.size(); ++k)
    if (h.signals[k].annotations) pass.lists.push_back(k);
  const int64_t bps = h.bdf ? 3 : 2;
  if (pass.lists.empty()) {
    runs_.push_back(EdfRecordRun{0, h.records, 0});
    if (h.discontinuous)
      notices_.push_back("the file says " + std::string(h.bdf ? "BDF+D" : "EDF+D") +
                         " but has no annotation signal to give its records' times; they are read as one stretch");
    return;
  }
  int64_t listBytes = 0;
  for (size_t k : pass.lists) {
    const int64_t bytes = h.signals[k].samplesPerRecord * bps;
    if (bytes > kMaxAnnotationSignalBytes)
      throw RecordingError(name() + ": signal " + std::to_string(k + 1) + " ('" + h.signals[k].label + "') holds " +
                           std::to_string(bytes) + " bytes of annotations in each record; more than " +
                           std::to_string(kMaxAnnotationSignalBytes) + " is taken for a corrupt header");
    listBytes += bytes;
  }
  // Small records, or records that are mostly annotations, are read whole,
  // many at once; otherwise each annotation signal is read on its own.
  const bool whole =
      h.bytesPerRecord <= kSmallRecordBytes || (h.bytesPerRecord <= kChunkBytes && listBytes * 8 >= h.bytesPerRecord);
  if (whole)
    readListsWhole(pass);
  else
    readListsApart(pass);
  if (pass.missing > 0)
    notices_.push_back(std::to_string(pass.missing) + (pass.missing == 1 ? " data record has" : " data records have") +
                       " no time-keeping annotation (the first is record " + std::to_string(pass.firstMissing + 1) +
                       "); each is taken to follow on from the record before");
  if (pass.skipped > 0)
    notices_.push_back(std::to_string(pass.skipped) +
                       (pass.skipped == 1 ? " annotation list is" : " annotation lists are") +
                       " left out: the onset or duration is not a time (the first is in data record " +
                       std::to_string(pass.firstSkipped + 1) + ")");
}

double EdfReader::recordOnset(int64_t r) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), r,
                             [](int64_t rec, const EdfRecordRun& run) { return rec < run.firstRecord; });
  const EdfRecordRun& run = *(it == runs_.begin() ? it : it - 1);
  return run.onsetSeconds + static_cast<double>(r - run.firstRecord) * header_.recordSeconds;
}

namespace {
// n samples of signal k from their bytes, converted, into dst.
template <typename Out, typename Convert>
void DecodeSamples(bool bdf, Convert convert, size_t k, const unsigned char* bytes, int64_t n, Out* dst) {
  if (bdf) {
    for (int64_t j = 0; j < n; ++j, bytes += 3) {
      const int32_t u = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
      dst[j] = convert(k, (u ^ 0x800000) - 0x800000);
    }
  } else if constexpr (std::is_same_v<Convert, AsStored>) {
    DecodeEdfLevels(bytes, n, dst);
  } else {
    for (int64_t j = 0; j < n; ++j, bytes += 2)
      dst[j] = convert(k, static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8))));
  }
}
}  // namespace

void EdfReader::rangesRecords(const std::vector<EdfSampleRange>& ranges, int64_t* first, int64_t* end,
                              int64_t* wanted) const {
  const EdfHeader& h = header_;
  const int64_t bps = h.bdf ? 3 : 2;
  *first = h.records, *end = 0, *wanted = 0;
  for (const EdfSampleRange& q : ranges) {
    if (q.signal >= h.signals.size() || h.signals[q.signal].annotations)
      throw RecordingError(name() + ": there is no data signal " + std::to_string(q.signal + 1) + " to read");
    const int64_t spr = h.signals[q.signal].samplesPerRecord;
    if (q.first < 0 || q.count < 0 || q.first > h.records * spr - q.count)
      throw RecordingError(name() + ": samples " + std::to_string(q.first + 1) + " to " +
                           std::to_string(q.first + q.count) + " of signal " + std::to_string(q.signal + 1) +
                           " are not in the file's " + std::to_string(h.records) + " records");
    if (q.count == 0) continue;
    *first = std::min(*first, q.first / spr);
    *end = std::max(*end, (q.first + q.count - 1) / spr + 1);
    *wanted += std::min(q.count, spr) * bps;
  }
}

template <typename Out, typename Convert>
void EdfReader::decodeRecords(const std::vector<EdfSampleRange>& ranges, Out* const* out, Convert convert,
                              const unsigned char* bytes, int64_t c0, int64_t c1) const {
  const EdfHeader& h = header_;
  const int64_t bps = h.bdf ? 3 : 2;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const EdfSampleRange& q = ranges[i];
    const int64_t spr = h.signals[q.signal].samplesPerRecord;
    const int64_t s0 = std::max(q.first, c0 * spr), s1 = std::min(q.first + q.count, c1 * spr);
    for (int64_t s = s0; s < s1;) {
      const int64_t r = s / spr, within = s - r * spr;
      const int64_t n = std::min(s1 - s, spr - within);
      DecodeSamples(h.bdf, convert, q.signal,
                    bytes + (r - c0) * h.bytesPerRecord + signalOffset_[q.signal] + within * bps, n,
                    out[i] + (s - q.first));
      s += n;
    }
  }
}

template <typename Out, typename Convert>
void EdfReader::read(const std::vector<EdfSampleRange>& ranges, Out* const* out, Convert convert) const {
  const EdfHeader& h = header_;
  const int64_t bps = h.bdf ? 3 : 2;
  int64_t rBegin = 0, rEnd = 0, wantedBytes = 0;
  rangesRecords(ranges, &rBegin, &rEnd, &wantedBytes);
  if (rBegin >= rEnd) return;
  const bool whole =
      h.bytesPerRecord <= kChunkBytes && (h.bytesPerRecord <= kSmallRecordBytes || wantedBytes * 4 >= h.bytesPerRecord);
  if (whole) {
    const int64_t perChunk = std::max<int64_t>(1, kChunkBytes / h.bytesPerRecord);
    // Not cleared: every byte is read before it is decoded, block after block.
    const std::unique_ptr<unsigned char[]> buffer(
        new unsigned char[static_cast<size_t>(std::min(perChunk, rEnd - rBegin) * h.bytesPerRecord)]);
    for (int64_t c0 = rBegin; c0 < rEnd; c0 += perChunk) {
      const int64_t c1 = std::min(rEnd, c0 + perChunk);
      readRecords(c0, c1 - c0, buffer.get());
      decodeRecords(ranges, out, convert, buffer.get(), c0, c1);
    }
    return;
  }
  // Large records, or a few signals of many: each range's bytes in each
  // record, in pieces of at most kChunkBytes.
  const int64_t piece = std::max<int64_t>(1, kChunkBytes / bps);
  std::vector<unsigned char> buffer;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const EdfSampleRange& q = ranges[i];
    const int64_t spr = h.signals[q.signal].samplesPerRecord;
    for (int64_t s = q.first; s < q.first + q.count;) {
      const int64_t r = s / spr, within = s - r * spr;
      const int64_t n = std::min({q.first + q.count - s, spr - within, piece});
      buffer.resize(static_cast<size_t>(n * bps));
      source_->readAt(h.headerBytes + r * h.bytesPerRecord + signalOffset_[q.signal] + within * bps, buffer.data(),
                      buffer.size());
      DecodeSamples(h.bdf, convert, q.signal, buffer.data(), n, out[i] + (s - q.first));
      s += n;
    }
  }
}

void EdfReader::readRecords(int64_t first, int64_t count, unsigned char* out) const {
  const EdfHeader& h = header_;
  if (first < 0 || count < 0 || first > h.records - count)
    throw RecordingError(name() + ": records " + std::to_string(first + 1) + " to " + std::to_string(first + count) +
                         " are not among the file's " + std::to_string(h.records));
  if (count > 0)
    source_->readAt(h.headerBytes + first * h.bytesPerRecord, out, static_cast<size_t>(count * h.bytesPerRecord));
}

void EdfReader::digitalFromRecords(const unsigned char* records, int64_t first, int64_t count,
                                   const std::vector<EdfSampleRange>& ranges, int32_t* const* out) const {
  int64_t rBegin = 0, rEnd = 0, wanted = 0;
  rangesRecords(ranges, &rBegin, &rEnd, &wanted);
  if (rBegin >= rEnd) return;
  if (rBegin < first || rEnd > first + count)
    throw RecordingError(name() + ": samples of records " + std::to_string(rBegin + 1) + " to " + std::to_string(rEnd) +
                         " asked of records " + std::to_string(first + 1) + " to " + std::to_string(first + count));
  decodeRecords(ranges, out, AsStored(), records, first, first + count);
}

void EdfReader::readDigital(const std::vector<EdfSampleRange>& ranges, int32_t* const* out) const {
  read(ranges, out, AsStored());
}

void EdfReader::physicalValues(size_t signal, const int32_t* digital, size_t n, float* out) const {
  const EdfSignalHeader& s = header_.signals[signal];
  const double physicalMin = s.physicalMin, digitalMin = static_cast<double>(s.digitalMin), gain = gain_[signal];
  for (size_t i = 0; i < n; ++i) out[i] = PhysicalOf(digital[i], physicalMin, digitalMin, gain);
}

void EdfReader::readPhysical(const std::vector<EdfSampleRange>& ranges, float* const* out) const {
  read(ranges, out, [this](size_t k, int32_t d) { return physicalValue(k, d); });
}

}  // namespace vxhost
