// The EDF-family reader itself: annotation lists parsed within their bytes,
// record times and runs, the sub-second start, digital and physical samples
// of several signals at several rates in one call (small and large records),
// reads from several threads at once, bytes in memory, and the real files
// checked against EDFlib's own reader.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "edf_fixtures.h"
#include "edf_plus_file.h"
#include "edf_read_back.h"
#include "recordings/batches_ahead.h"
#include "recordings/byte_source.h"
#include "recordings/edf_reader.h"
#include "recordings/edf_recording.h"
#include "recordings/file_recording.h"
#include "test_files.h"

namespace vxhost {
namespace {

using edfplusfile::Layout;
using edfplusfile::Signal;

// Builds on the shared fixture with the unit fixed to "V", then sets the digital limits that
// fixture leaves alone. The defaults span a signed 16-bit sample; the 24-bit tests pass their own
// limits.
Signal MakeSignal(const std::string& label, double lo, double hi, int spr, int dmin = -32768, int dmax = 32767) {
  Signal s = rectest::MakeSignal(label, "V", lo, hi, spr);
  s.digitalMin = dmin;
  s.digitalMax = dmax;
  return s;
}

// A value of signal k at its sample i that uses the whole digital range.
double Wave(size_t k, int64_t i) { return std::sin(0.013 * static_cast<double>(i) + k) * 1.05; }

// Fills each signal from Wave. Where `tals` is shorter than `onsets`, the remaining records get a
// list with their onset alone, so an empty `tals` still gives each record a time.
std::string Bytes(const Layout& layout, const std::vector<double>& onsets, const std::vector<std::string>& tals = {}) {
  return rectest::WaveRecords(layout, onsets, Wave, tals);
}

EdfReader ReaderOf(const std::string& bytes, bool bdf = false) {
  return EdfReader(MemorySource("fixture.edf", bytes), bdf);
}

// ---- Annotation lists ------------------------------------------------------

TEST(EdfAnnotationLists, ParseWithinTheirBytes) {
  struct Note {
    // A duration of -1 stands for an annotation that gives none, as in "+3" followed directly by
    // 0x14.
    double onset, duration;
    const char* text;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool hasOnset;
    double onset;
    // The onset text as it stood in the record when it could not be used, or "" when there was
    // nothing to report.
    const char* badOnset;
    // Counts lists dropped after the first one. A bad first list is reported through badOnset
    // instead and leaves this at 0.
    int64_t skipped;
    std::vector<Note> notes;
  };
  using namespace std::string_literals;
  // The literals are split after \x14 and \x15 where the next character is a hex digit, because a
  // hex escape takes in as many digits as follow: "\x14" and "before" joined would read 0x14bef as
  // one character. The s suffix keeps the embedded zeros, which a plain C string would end at. In
  // the last case "+1e300", the duration "-1" and "+abc" make three skipped lists, and "+4" after
  // them is still read.
  const Case cases[] = {
      {"time-keeping list alone", "+0\x14\x14\0"s, true, 0, "", 0, {}},
      {"onset, duration, text",
       "+12.5\x14\x14\0+13.25\x15"
       "2.5\x14Lights off\x14\0\0\0"s,
       true,
       12.5,
       "",
       0,
       {{13.25, 2.5, "Lights off"}}},
      {"several texts of one onset",
       "+1\x14\x14\0+3\x14"
       "A\x14"
       "B\x14\0"s,
       true,
       1,
       "",
       0,
       {{3, -1, "A"}, {3, -1, "B"}}},
      {"negative onsets",
       "-0.5\x14\x14\0-0.25\x14"
       "before\x14\0"s,
       true,
       -0.5,
       "",
       0,
       {{-0.25, -1, "before"}}},
      {"last text without its 0x14", "+0\x14\x14\0+2\x14Text\0"s, true, 0, "", 0, {{2, -1, "Text"}}},
      {"last list cut off by the signal's end", "+0\x14\x14\0+2\x14Tex"s, true, 0, "", 0, {{2, -1, "Tex"}}},
      {"no 0x14 after the time-keeping onset", "+7\0"s, true, 7, "", 0, {}},
      {"time-keeping list without its zero", "+7\x14\x14"s, true, 7, "", 0, {}},
      {"zeros between lists", "+0\x14\x14\0\0\0\0+4\x14Y\x14\0"s, true, 0, "", 0, {{4, -1, "Y"}}},
      {"a text in the time-keeping list", "+3\x14Start\x14\0"s, true, 3, "", 0, {{3, -1, "Start"}}},
      {"trailing point", "+1.\x14\x14\0"s, true, 1, "", 0, {}},
      {"empty signal", std::string(12, '\0'), false, 0, "", 0, {}},
      {"exponent in the record's onset", "+1e300\x14\x14\0"s, false, 0, "+1e300", 0, {}},
      {"record's onset beyond the limit", "+99999999999\x14\x14\0"s, false, 0, "+99999999999", 0, {}},
      {"record's onset without a sign", "5\x14\x14\0"s, false, 0, "5", 0, {}},
      {"record's onset not a number", "+nan\x14\x14\0"s, false, 0, "+nan", 0, {}},
      {"bad lists after the first are skipped",
       "+0\x14\x14\0+1e300\x14X\x14\0+2\x15-1\x14Z\x14\0+abc\x14W\x14\0+4\x14Y\x14\0"s,
       true,
       0,
       "",
       3,
       {{4, -1, "Y"}}},
  };
  for (const Case& c : cases) {
    std::vector<EdfAnnotation> notes;
    // The 7 is an arbitrary record number that must come back in each annotation. The true says
    // this is the record's first annotation signal, so its first list gives the record's time.
    const TalParseResult r = ParseTals(c.bytes.data(), c.bytes.size(), 7, true, &notes);
    EXPECT_EQ(r.hasRecordOnset, c.hasOnset) << c.what;
    // Without a usable onset the value of recordOnset is left unchecked; hasRecordOnset is what a
    // caller must look at first.
    if (c.hasOnset) {
      EXPECT_EQ(r.recordOnset, c.onset) << c.what;
    }
    EXPECT_EQ(r.badOnset, c.badOnset) << c.what;
    EXPECT_EQ(r.skipped, c.skipped) << c.what;
    // A fatal check, since the loop below indexes both lists by the same i.
    ASSERT_EQ(notes.size(), c.notes.size()) << c.what;
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_EQ(notes[i].onsetSeconds, c.notes[i].onset) << c.what;
      EXPECT_EQ(notes[i].durationSeconds, c.notes[i].duration) << c.what;
      EXPECT_EQ(notes[i].text, c.notes[i].text) << c.what;
      EXPECT_EQ(notes[i].record, 7) << c.what;
    }
  }
  // In a record's second annotation signal the first list is an annotation.
  std::vector<EdfAnnotation> notes;
  // The length covers 3 bytes of "+5" with its 0x14 and 7 of "Second" with its own, so the list
  // ends with the signal and has no closing zero.
  const std::string second = std::string(
      "+5\x14"
      "Second\x14",
      10);
  // With false the leading "+5" must not be taken as the record's time, and its text is kept as an
  // annotation.
  const TalParseResult r = ParseTals(second.data(), second.size(), 0, false, &notes);
  EXPECT_FALSE(r.hasRecordOnset);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].text, "Second");
}

// One signal of 10 samples per record. `reserved` goes into the header field that tells plain EDF,
// continuous EDF+C and discontinuous EDF+D apart, so the same records can be read under different
// rules.
Layout PlusLayout(const char* reserved, int annotationBytes = 60) {
  Layout l;
  l.reserved = reserved;
  l.signals = {MakeSignal("Photometer", -1.1, 1.1, 10)};
  l.annotationBytes = annotationBytes;
  return l;
}

TEST(EdfReaderTimes, SubSecondStartRunsAndEveryAnnotation) {
  // EDF+D: records at +0.25 .. +2.25, then a gap, then +10.25, +11.25.
  const Layout layout = PlusLayout("EDF+D", 80);
  // Records last one second, so the third ends at 3.25 and the fourth, at 10.25, starts a new run.
  // The quarter second is exact in binary, which keeps rounding out of the comparisons.
  const std::vector<double> onsets = {0.25, 1.25, 2.25, 10.25, 11.25};
  std::vector<std::string> tals;
  for (double t : onsets) tals.push_back(edfplusfile::Tals(t, {}));
  // These replace the plain lists of records 1 and 4 and so must repeat the record's own onset as
  // the first argument; without it those records would lose their time.
  tals[1] = edfplusfile::Tals(1.25, {{1.5, "Lights off", 30}, {1.75, "Arousal"}});
  tals[4] = edfplusfile::Tals(11.25, {{11.5, "Lights on"}});
  EdfReader reader = ReaderOf(Bytes(layout, onsets, tals));
  // The start offset is the first record's onset, not 0.
  EXPECT_DOUBLE_EQ(reader.startOffsetSeconds(), 0.25);
  ASSERT_EQ(reader.runs().size(), 2u);
  EXPECT_EQ(reader.runs()[0].firstRecord, 0);
  EXPECT_EQ(reader.runs()[0].records, 3);
  EXPECT_EQ(reader.runs()[1].firstRecord, 3);
  EXPECT_EQ(reader.runs()[1].records, 2);
  EXPECT_DOUBLE_EQ(reader.runs()[1].onsetSeconds, 10.25);
  // Times must hold on both sides of the gap: record 4 is one record into the second run, so 10.25
  // + 1 = 11.25.
  for (int64_t r = 0; r < 5; ++r) EXPECT_DOUBLE_EQ(reader.recordOnset(r), onsets[r]) << r;
  const std::vector<EdfAnnotation>& notes = reader.annotations();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].text, "Lights off");
  EXPECT_DOUBLE_EQ(notes[0].onsetSeconds, 1.5);
  EXPECT_DOUBLE_EQ(notes[0].durationSeconds, 30);
  // Record numbers count from 0 over the whole file, not within a run, as the 4 of "Lights on" in
  // the second run shows.
  EXPECT_EQ(notes[0].record, 1);
  EXPECT_EQ(notes[1].text, "Arousal");
  EXPECT_EQ(notes[1].durationSeconds, -1);
  EXPECT_EQ(notes[2].text, "Lights on");
  EXPECT_EQ(notes[2].record, 4);
  EXPECT_TRUE(reader.notices().empty());

  // The same onsets in EDF+C are one run: the file says it is continuous.
  Layout continuous = layout;
  continuous.reserved = "EDF+C";
  EdfReader c = ReaderOf(Bytes(continuous, onsets, tals));
  ASSERT_EQ(c.runs().size(), 1u);
  EXPECT_EQ(c.runs()[0].records, 5);
  // Counted from the first onset, 0.25 + 4 x 1 s, although the record's own list says 11.25.
  EXPECT_DOUBLE_EQ(c.recordOnset(4), 4.25);
  EXPECT_EQ(c.annotations().size(), 3u);

  // Plain EDF has no lists: one run from 0.
  Layout plain = layout;
  plain.reserved = "";
  EdfReader p = ReaderOf(Bytes(plain, onsets));
  ASSERT_EQ(p.runs().size(), 1u);
  // The 0.25 passed as the first onset has no effect, since the reader takes no record times from
  // a plain EDF file.
  EXPECT_EQ(p.startOffsetSeconds(), 0);
  EXPECT_TRUE(p.annotations().empty());
}

TEST(EdfReaderTimes, RecordsWithoutTimeFollowOnWithOneNotice) {
  const Layout layout = PlusLayout("EDF+D");
  // Records 1 and 2 get empty lists, so their times can come only from the record before: 0, then
  // 1, then 2. Record 3 states 20 and starts the second run.
  std::vector<std::string> tals = {edfplusfile::Tals(0, {}), std::string(), std::string(), edfplusfile::Tals(20, {})};
  EdfReader reader = ReaderOf(Bytes(layout, {0, 1, 2, 20}, tals));
  ASSERT_EQ(reader.runs().size(), 2u);
  EXPECT_EQ(reader.runs()[0].records, 3);
  EXPECT_DOUBLE_EQ(reader.recordOnset(2), 2);
  ASSERT_EQ(reader.notices().size(), 1u);
  // The message counts records from 1, so "record 2" is index 1 here. Both records are covered by
  // one notice with a count, not by one notice each.
  EXPECT_NE(reader.notices()[0].find("2 data records have no time-keeping annotation (the first is record 2)"),
            std::string::npos)
      << reader.notices()[0];
}

// Bytes whose reads fail from an offset on, as a file cut short after it
// was opened does.
class ShrunkSource final : public ByteSource {
 public:
  // `readable` must not exceed the length of `bytes`, because readAt checks its range against
  // `readable` alone.
  ShrunkSource(std::string bytes, int64_t readable) : bytes_(std::move(bytes)), readable_(readable) {}
  // Still reports the full length, so the reader plans its records from the size at opening and
  // meets the failure only when it reads.
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  void readAt(int64_t at, void* out, size_t n) const override {
    // A read that crosses the limit fails as a whole and leaves `out` untouched; one that ends
    // exactly at the limit succeeds.
    if (at + static_cast<int64_t>(n) > readable_)
      throw RecordingError("shrunk.edf: cut short at " + std::to_string(at));
    std::memcpy(out, bytes_.data() + at, n);
  }
  const std::string& name() const override { return name_; }

 private:
  std::string bytes_;
  int64_t readable_;
  std::string name_ = "shrunk.edf";
};

TEST(EdfReaderTimes, ManyLargeRecordsReadOnSeveralThreadsComeInOrder) {
  // Records too large to read whole, and enough of them for the times to
  // be read on several threads: each record's list is read on its own.
  constexpr int kRecords = 3000;
  Layout layout;
  layout.reserved = "EDF+D";
  layout.signals = {MakeSignal("Photometer", -1.1, 1.1, 2100)};
  layout.annotationBytes = 60;
  std::vector<double> onsets;
  // Two gaps of 50 s: record 999 is at 999 and record 1000 at 1050, record 2499 at 2549 and record
  // 2500 at 2600. That makes three runs, starting at records 0, 1000 and 2500.
  for (int r = 0; r < kRecords; ++r) onsets.push_back(r + (r >= 1000 ? 50 : 0) + (r >= 2500 ? 50 : 0));
  std::vector<std::string> tals;
  for (double t : onsets) tals.push_back(edfplusfile::Tals(t, {}));
  // One annotation near the start and one near the end, so that parts joined in the wrong order
  // would show as swapped texts.
  tals[10] = edfplusfile::Tals(10, {{10.5, "first"}});
  tals[2900] = edfplusfile::Tals(onsets[2900], {{onsets[2900], "last"}});
  const std::string bytes = Bytes(layout, onsets, tals);
  // The header has 256 bytes for the file and 256 for each of two signals, the photometer and the
  // annotations. A record has 2100 samples of 2 bytes and 60 annotation bytes, 4260 in all.
  const int64_t headerBytes = 256 * 3, recordBytes = 2 * 2100 + 60;

  // From memory, and from a file, where each thread reads through a handle
  // of its own.
  rectest::ScratchDir dir;
  rectest::WriteFile(dir / "many.edf", bytes);
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "from a file" : "from memory");
    const std::unique_ptr<EdfReader> owned = fromFile
                                                 ? EdfReader::Open(dir / "many.edf")
                                                 : std::make_unique<EdfReader>(MemorySource("many.edf", bytes), false);
    const EdfReader& reader = *owned;
    ASSERT_EQ(reader.runs().size(), 3u);
    EXPECT_EQ(reader.runs()[1].firstRecord, 1000);
    EXPECT_EQ(reader.runs()[2].firstRecord, 2500);
    // Checks the first and last record, both sides of each gap, and one record in the middle of a
    // run.
    for (int r : {0, 999, 1000, 1777, 2499, 2500, 2999}) EXPECT_DOUBLE_EQ(reader.recordOnset(r), onsets[r]) << r;
    ASSERT_EQ(reader.annotations().size(), 2u);
    EXPECT_EQ(reader.annotations()[0].text, "first");
    EXPECT_EQ(reader.annotations()[1].text, "last");
  }

  // Whichever fault comes first in the file is the one named, as when the
  // records are read one after another.
  std::string badLate = bytes, badEarly = bytes;
  // Byte 4200 of a record is the first one after its 2 x 2100 sample bytes, where the time-keeping
  // list has its sign. An 'x' there makes the onset unreadable and leaves the samples as they
  // were.
  auto spoil = [&](std::string* b, int r) { (*b)[headerBytes + r * recordBytes + 4200] = 'x'; };
  spoil(&badLate, 2800);
  spoil(&badEarly, 1700);
  spoil(&badEarly, 2800);
  struct Case {
    const char* what;
    const std::string* bytes;
    int64_t readable;
    const char* message;
  };
  // Records 0 to 1999 can be read and record 2000 is the first that fails. The bad onset at 2800
  // lies behind that point and the one at 1700 before it; the message counts from 1 and calls the
  // latter 1701.
  const int64_t cutAt2000 = headerBytes + 2000 * recordBytes;
  for (const Case& c : std::vector<Case>{
           {"a bad onset after a failed read", &badLate, cutAt2000, "shrunk.edf: cut short at"},
           {"a bad onset before a failed read", &badEarly, cutAt2000, "data record 1701 of 3000"},
           {"two bad onsets", &badEarly, static_cast<int64_t>(bytes.size()), "data record 1701 of 3000"},
       }) {
    SCOPED_TRACE(c.what);
    try {
      // The times are read during construction, so the error must come from this line; reaching
      // the next one is the failure.
      EdfReader shrunk(std::make_unique<ShrunkSource>(*c.bytes, c.readable), false);
      ADD_FAILURE() << "opened";
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(EdfReaderTimes, BatchesAreReadOneAheadAndTakenInOrder) {
  struct Buffer {
    // Each read stamps its batch and thread here, so that take can tell whether it was handed the
    // right buffer and who filled it.
    int64_t first = -1;
    std::thread::id reader;
  };
  struct Case {
    const char* what;
    int64_t failingRead, failingTake;  // the batch's first item; -1 for none
    std::vector<int64_t> taken;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {"every batch", -1, -1, {0, 3, 6, 9}, nullptr},
           {"a take that fails stops the rest", -1, 3, {0}, "take 3"},
           {"a read that fails is met after the batch before", 6, -1, {0, 3}, "read 6"},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<int64_t> taken, read;
    // Guards `read`, which is appended to from whichever thread does the reading.
    std::mutex readMutex;
    bool aheadOnAnotherThread = true;
    auto readBatch = [&](int64_t first, int64_t count, Buffer& b) {
      {
        std::lock_guard<std::mutex> lock(readMutex);
        // Noted before the possible throw, so a failed read also counts towards how far ahead the
        // reading went.
        read.push_back(first);
      }
      if (first == c.failingRead) throw std::runtime_error("read " + std::to_string(first));
      // Ten items in batches of 3 begin at 0, 3, 6 and 9, and the last batch holds just 10 - 9 = 1
      // item.
      EXPECT_EQ(count, std::min<int64_t>(3, 10 - first));
      b.first = first;
      b.reader = std::this_thread::get_id();
    };
    auto take = [&](int64_t first, int64_t count, const Buffer& b) {
      EXPECT_EQ(b.first, first) << "the buffer of another batch";
      EXPECT_EQ(count, std::min<int64_t>(3, 10 - first));
      // The first batch is exempt, as nothing can be taken while it is read. Later ones must have
      // been filled by a thread other than the one taking them.
      if (first > 0 && b.reader == std::this_thread::get_id()) aheadOnAnotherThread = false;
      // Thrown before the batch is recorded, so a failed take does not appear in `taken`.
      if (first == c.failingTake) throw std::runtime_error("take " + std::to_string(first));
      taken.push_back(first);
    };
    try {
      ReadBatchesAhead<Buffer>(10, 3, readBatch, take);
      EXPECT_EQ(c.error, nullptr) << "no error";
    } catch (const std::runtime_error& e) {
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_TRUE(aheadOnAnotherThread);
    // Never more than one batch beyond the last one taken.
    ASSERT_FALSE(read.empty());
    // The 6 is two batches of 3: the one being taken, which is missing from `taken` if it failed,
    // and the one read ahead. When take 3 fails, `taken` ends at 0 and reading may have reached
    // batch 6 but not 9.
    EXPECT_LE(read.back(), (taken.empty() ? 0 : taken.back()) + 6);
  }
}

// ---- Samples ---------------------------------------------------------------

TEST(EdfReaderSamples, SeveralSignalsAtTheirOwnRatesInOneCall) {
  for (bool bdf : {false, true}) {
    Layout layout;
    layout.bdf = bdf;
    layout.reserved = bdf ? "BDF+C" : "EDF+C";
    // The full two's complement range: -32768 to 32767 in 16 bits, -8388608 to 8388607 in 24.
    const int top = bdf ? 8388607 : 32767, bottom = -top - 1;
    // An inverted physical range keeps the sign of its values.
    layout.signals = {MakeSignal("Fast", -1.1, 1.1, 50, bottom, top), MakeSignal("Slow", 1.1, -1.1, 5, bottom, top),
                      MakeSignal("Offset", -1.1, 1.1, 50, -100, 900)};
    const std::string bytes = Bytes(layout, {0, 1, 2, 3});
    EdfReader reader = ReaderOf(bytes, bdf);
    // The three data signals and the annotation signal, which the header lists as well.
    ASSERT_EQ(reader.header().signals.size(), 4u);
    // Ranges that start and end inside records, and one empty.
    const std::vector<EdfSampleRange> ranges = {{0, 37, 120}, {1, 3, 14}, {2, 0, 200}, {0, 10, 0}};
    std::vector<std::vector<int32_t>> digital(ranges.size());
    std::vector<std::vector<float>> physical(ranges.size());
    std::vector<int32_t*> dOut;
    std::vector<float*> pOut;
    for (size_t i = 0; i < ranges.size(); ++i) {
      // One element more than requested holds a marker that shows a write past the end. The inner
      // vectors must not be resized after this, because dOut and pOut keep pointers into them.
      digital[i].assign(static_cast<size_t>(ranges[i].count) + 1, 12345);
      physical[i].assign(static_cast<size_t>(ranges[i].count) + 1, 12345.f);
      dOut.push_back(digital[i].data());
      pOut.push_back(physical[i].data());
    }
    reader.readDigital(ranges, dOut.data());
    reader.readPhysical(ranges, pOut.data());
    for (size_t i = 0; i < ranges.size(); ++i) {
      const Signal& s = layout.signals[ranges[i].signal];
      for (int64_t j = 0; j < ranges[i].count; ++j) {
        const int32_t want = edfplusfile::ToDigital(s, Wave(ranges[i].signal, ranges[i].first + j));
        ASSERT_EQ(digital[i][j], want) << bdf << " range " << i << " sample " << j;
        // Compared exactly, so the reader's scaling must round to the same float as the fixture's
        // value narrowed once at the end.
        ASSERT_EQ(physical[i][j], static_cast<float>(edfplusfile::ToPhysical(s, want)))
            << bdf << " range " << i << " sample " << j;
      }
      EXPECT_EQ(digital[i].back(), 12345) << "wrote past range " << i;
      EXPECT_EQ(physical[i].back(), 12345.f) << "wrote past range " << i;
    }
    // The digital limits themselves, where sign extension goes wrong.
    std::string extremes = bytes;
    // The first record follows the header directly and begins with signal 0, so its first two
    // samples can be overwritten in place.
    const size_t record = reader.header().headerBytes;
    const int bps = bdf ? 3 : 2;
    for (int b = 0; b < bps; ++b) {
      // Samples are stored low byte first: in 16 bits the lower limit becomes 00 80 and the upper
      // FF 7F.
      extremes[record + b] = static_cast<char>((bottom >> (8 * b)) & 0xFF);
      extremes[record + bps + b] = static_cast<char>((top >> (8 * b)) & 0xFF);
    }
    // Alone, and among others that the samples are decoded with eight at a time.
    EdfReader e = ReaderOf(extremes, bdf);
    for (int64_t count : {2, 16}) {
      std::vector<int32_t> levels(static_cast<size_t>(count));
      int32_t* out = levels.data();
      e.readDigital({{0, 0, count}}, &out);
      EXPECT_EQ(levels[0], bottom) << count;
      EXPECT_EQ(levels[1], top) << count;
    }
  }
}

TEST(EdfReaderSamples, RecordsLargerThanAReadAreReadInPieces) {
  Layout layout;
  // At 2 bytes a sample, one signal's share of a record is 2000 bytes more than kChunkBytes, so
  // even a single signal cannot be fetched in one piece.
  const int spr = static_cast<int>(EdfReader::kChunkBytes / 2 + 1000);
  layout.signals = {MakeSignal("A", -1.1, 1.1, spr), MakeSignal("B", -1.1, 1.1, spr)};
  EdfReader reader = ReaderOf(Bytes(layout, {0, 1}));
  // Across the record boundary, and longer than one piece.
  const int64_t first = spr - 5, count = spr;
  std::vector<int32_t> a(static_cast<size_t>(count)), b(static_cast<size_t>(count));
  int32_t* out[] = {a.data(), b.data()};
  reader.readDigital({{0, first, count}, {1, first, count}}, out);
  // Checks every 997th sample to keep the test quick. The last sample may fall between steps and
  // is checked on its own below.
  for (int64_t j = 0; j < count; j += 997)
    for (size_t k = 0; k < 2; ++k)
      ASSERT_EQ((k ? b : a)[j], edfplusfile::ToDigital(layout.signals[k], Wave(k, first + j))) << k << " " << j;
  EXPECT_EQ(b[count - 1], edfplusfile::ToDigital(layout.signals[1], Wave(1, first + count - 1)));
}

TEST(EdfReaderSamples, RangesOutsideTheFileAreRefused) {
  Layout layout = PlusLayout("EDF+C");
  EdfReader reader = ReaderOf(Bytes(layout, {0, 1}));
  int32_t sink[64];
  int32_t* out = sink;
  // Two records of 10 give 20 samples: the first range would end at 21, the second starts before
  // 0, the third names the annotation signal and the fourth a signal that does not exist.
  const EdfSampleRange bad[] = {{0, 15, 6}, {0, -1, 2}, {1, 0, 2}, {5, 0, 1}};
  for (const EdfSampleRange& r : bad) EXPECT_THROW(reader.readDigital({r}, &out), RecordingError) << r.signal;
  // 14 + 6 = 20 ends exactly at the last sample and must be accepted.
  reader.readDigital({{0, 14, 6}}, &out);
}

TEST(EdfReaderSamples, ThreadsShareOneReader) {
  rectest::ScratchDir dir;
  Layout layout;
  layout.signals = {MakeSignal("A", -1.1, 1.1, 1000), MakeSignal("B", -1.1, 1.1, 1000)};
  // Gives 64 records, 64000 samples per signal. The equal onsets do not matter to the samples,
  // which WaveRecords computes from the record's index.
  std::vector<double> onsets(64, 0);
  rectest::WriteFile(dir / "shared.edf", Bytes(layout, onsets));
  const std::unique_ptr<EdfReader> owned = EdfReader::Open(dir / "shared.edf");
  const EdfReader& reader = *owned;
  std::atomic<int> wrong{0};
  auto work = [&](int id) {
    std::vector<int32_t> v(700);
    int32_t* out = v.data();
    for (int round = 0; round < 200; ++round) {
      const size_t k = static_cast<size_t>((round + id) % 2);
      // The remainder is at most 63299, so a range ends by sample 63999. The factors scatter the
      // threads over the file, and many ranges cross from one record of 1000 into the next.
      const int64_t first = (round * 7919 + id * 104729) % (64000 - 700);
      reader.readDigital({{k, first, 700}}, &out);
      for (int j = 0; j < 700; j += 50)
        if (v[j] != edfplusfile::ToDigital(layout.signals[k], Wave(k, first + j))) ++wrong;
    }
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < 4; ++id) threads.emplace_back(work, id);
  // Joined before `wrong` is read and before the reader and layout that the threads refer to go
  // out of scope.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST(FileSource, AnotherThreadsHandleReadsTheFileThatWasOpened) {
  rectest::ScratchDir dir;
  // Both texts are 26 bytes long, so the sizes agree and only the content tells which file was
  // read.
  rectest::WriteFile(dir / "opened.edf", "the bytes that were opened");
  const std::unique_ptr<ByteSource> source = OpenFileSource(dir / "opened.edf");
  // The path names another file by the time a thread asks for a handle.
  rectest::WriteFile(dir / "other.edf", "bytes of some other file!!");
  // The rename replaces the directory entry, while the handle already open still refers to the
  // first file.
  ASSERT_EQ(std::rename((dir / "other.edf").c_str(), (dir / "opened.edf").c_str()), 0);
  const std::unique_ptr<ByteSource> own = source->forAnotherThread();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->name(), source->name());
  EXPECT_EQ(own->size(), source->size());
  // Zeroed and one byte longer than the read, so the five bytes form a terminated string.
  char got[6] = {};
  // Offset 4 holds "bytes" in the opened file but "s of " in the one that took its name.
  own->readAt(4, got, 5);
  EXPECT_STREQ(got, "bytes");
  // The read would end at 30, past the 26 bytes of the file.
  EXPECT_THROW(own->readAt(20, got, 10), RecordingError);
  // A source in memory has no separate handle to give and says so with null.
  EXPECT_EQ(MemorySource("m", "abc")->forAnotherThread(), nullptr);
}

// ---- Bytes in memory, for fuzzing --------------------------------------------

TEST(EdfRecordingFromBytes, GivesWhatTheFileGivesAndRefusesWhatIsNotEdf) {
  rectest::ScratchDir dir;
  Layout layout = PlusLayout("EDF+D");
  // The jump from 1 to 5 gives two runs, which the recording presents as two blocks.
  const std::string bytes = Bytes(layout, {0, 1, 5});
  rectest::WriteFile(dir / "run.edf", bytes);
  auto fromFile = OpenRecording(dir / "run.edf");
  auto fromBytes = OpenEdfRecording(MemorySource("run (in memory)", bytes), {});
  EXPECT_EQ(fromBytes->formatName(), "EDF+D");
  EXPECT_EQ(fromBytes->path(), "run (in memory)");
  ASSERT_EQ(fromBytes->blocks().size(), fromFile->blocks().size());
  ASSERT_EQ(fromBytes->blocks().size(), 2u);
  // The first block is two records of 10 samples, hence 20 values.
  std::vector<float> a(20), b(20);
  fromFile->readBlock(0, 0, a.data());
  fromBytes->readBlock(0, 0, b.data());
  EXPECT_EQ(a, b);
  ASSERT_NE(fromBytes->edfReader(), nullptr);
  EXPECT_EQ(fromBytes->edfReader()->runs().size(), 2u);

  // An empty source, the start of another format, and 300 bytes of text, which exceed the 256-byte
  // fixed header and so cannot be refused for length alone.
  for (const std::string& junk : {std::string(), std::string("GDF 2.51 and more"), std::string(300, 'x')}) {
    try {
      OpenEdfRecording(MemorySource("junk", junk), {});
      ADD_FAILURE() << "opened " << junk.size() << " bytes of junk";
    } catch (const RecordingError& e) {
      // rfind at position 0 tests for a prefix: the message must begin with the name the source
      // was given.
      EXPECT_EQ(std::string(e.what()).rfind("junk: ", 0), 0u) << e.what();
    }
  }
}

// ---- Real files, against EDFlib's reader ---------------------------------------

TEST(EdfReaderSharedData, SubsecondFileAgreesWithEdflib) {
  SKIP_WITHOUT_SHARED_DATA("test_subsecond.edf");
  const std::string path = rectest::SharedData("test_subsecond.edf");
  const std::unique_ptr<EdfReader> reader = EdfReader::Open(path);
  rectest::EdfReadBack edflib(path);
  ASSERT_GE(edflib.handle, 0);
  EXPECT_DOUBLE_EQ(reader->startOffsetSeconds(), 0.3945312);
  // EDFlib keeps this time in units of 100 ns, so 0.3945312 s is 3945312 there. Rounding removes
  // the error of the floating-point product.
  EXPECT_EQ(std::llround(reader->startOffsetSeconds() * 1e7), edflib.hdr.starttime_subsecond);
  const std::vector<EdfAnnotation>& ours = reader->annotations();
  const std::vector<edf_annotation_struct> theirs = edflib.Annotations();
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_EQ(ours.size(), 4u);
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].text, theirs[i].annotation) << i;
    // EDFlib counts onsets from the sub-second start.
    EXPECT_EQ(std::llround((ours[i].onsetSeconds - reader->startOffsetSeconds()) * 1e7), theirs[i].onset) << i;
    // An annotation without a duration is -1 here and -10000000 in EDFlib, that is -1 s in its
    // units.
    EXPECT_EQ(ours[i].durationSeconds < 0 ? -10000000 : std::llround(ours[i].durationSeconds * 1e7),
              theirs[i].duration_l)
        << i;
  }
  const std::vector<int> digital = edflib.Digital(0);
  const int64_t n = static_cast<int64_t>(digital.size());
  // Ensures that the range read below is exactly the whole signal before the two sample lists are
  // compared index by index.
  ASSERT_EQ(n, reader->header().records * reader->header().signals[0].samplesPerRecord);
  std::vector<int32_t> v(static_cast<size_t>(n));
  int32_t* out = v.data();
  reader->readDigital({{0, 0, n}}, &out);
  for (int64_t i = 0; i < n; ++i) ASSERT_EQ(v[i], digital[i]) << i;
}

TEST(EdfReaderSharedData, MergedFileHasTwoRunsOfRecordsWithoutAnnotations) {
  SKIP_WITHOUT_SHARED_DATA("test_merged.edf");
  const std::unique_ptr<EdfReader> reader = EdfReader::Open(rectest::SharedData("test_merged.edf"));
  ASSERT_EQ(reader->runs().size(), 2u);
  EXPECT_EQ(reader->runs()[1].firstRecord, 6);
  // 43200 s is 12 hours after the header's start time, a whole number that a double holds exactly.
  EXPECT_EQ(reader->runs()[1].onsetSeconds, 43200);
  EXPECT_TRUE(reader->annotations().empty());
  EXPECT_TRUE(reader->notices().empty());
}

}  // namespace
}  // namespace vxhost
