// EDF, EDF+ and BDF files we write byte by byte, read back through the
// reader: layout, values, block groups after gaps, long stretches split into
// blocks, signals at another rate, and faulty headers refused with the field
// named before BioSig sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "edf_fixtures.h"
#include "edf_plus_file.h"
#include "recordings/biosig_recording.h"
#include "recordings/edf_reader.h"
#include "recordings/file_recording.h"
#include "test_files.h"

namespace vxhost {
namespace {

using edfplusfile::Layout;
using edfplusfile::Signal;

using rectest::MakeSignal;

// A deterministic value of signal k at sample i of the whole recording.
double Wave(size_t k, int64_t i) { return std::sin(0.01 * i + k) * (k + 1); }

// Writes records with onsets; every data signal carries Wave(k, sample).
std::string WriteEdf(const rectest::ScratchDir& dir, const std::string& name, const Layout& layout,
                     const std::vector<double>& onsets) {
  // WaveRecords calls Wave with a sample number that runs on through the file's records, so the
  // data does not depend on the onsets: a gap in time skips no values.
  const std::string path = dir / name;
  rectest::WriteFile(path, rectest::WaveRecords(layout, onsets, Wave));
  return path;
}

// The value the file holds once quantized.
double Stored(const Signal& s, double physical) {
  // Wave(0, i) swings down to -1 while the photometer's range starts at -0.1, and 16 bits round
  // every value. Passing the expected value through the same conversion lets the tests compare to
  // 1e-6 without allowing for either effect.
  return edfplusfile::ToPhysical(s, edfplusfile::ToDigital(s, physical));
}

// Records last 1 s, so the first two signals run at 100/s and Temperature at 10/s. Tests rely on
// this order: Temperature must stay last, because some drop it with pop_back() and one chooses it
// by its index 2.
Layout PhotometerLayout() {
  Layout l;
  // This field decides how the file is read: EDF+D allows gaps between records, EDF+C does not,
  // and an empty field makes it plain EDF. Tests overwrite it to get the other two.
  l.reserved = "EDF+D";
  l.startDate = "01.05.24";
  l.startTime = "10.00.00";
  l.recording = "Startdate 01-MAY-2024 X X X";
  l.signals = {MakeSignal("Photometer", "V", -0.1, 5.0, 100), MakeSignal("Lamp", "", -10, 10, 100),
               MakeSignal("Temperature", "degC", 0, 50, 10)};
  return l;
}

// Onsets 0, 1, 2 follow on at 1 s each, then come jumps to 30 and to 100.5, so six records must
// give three groups. The test also checks the header's fields and that the slower signal is
// dropped with a notice.
TEST(EdfReader, DiscontinuousFileComesInAsOneGroupPerStretch) {
  rectest::ScratchDir dir;
  const Layout layout = PhotometerLayout();
  const std::string path = WriteEdf(dir, "run.edf", layout, {0, 1, 2, 30, 31, 100.5});
  auto rec = OpenRecording(path);
  EXPECT_EQ(rec->formatName(), "EDF+D");
  EXPECT_EQ(rec->startDateTime(), "2024-05-01 10:00:00");
  // A recording holds signals of one rate, here the 100/s pair. fileSignalCount still counts
  // Temperature, but not the annotation signal that EDF+ adds.
  ASSERT_EQ(rec->signals().size(), 2u);
  EXPECT_EQ(rec->fileSignalCount(), 3u);
  EXPECT_EQ(rec->signals()[0].title, "Photometer");
  EXPECT_EQ(rec->signals()[0].unit, "V");
  EXPECT_EQ(rec->signals()[1].unit, "");
  EXPECT_DOUBLE_EQ(rec->signals()[0].sampleRate, 100);
  EXPECT_DOUBLE_EQ(rec->signals()[1].physicalMin, -10);
  ASSERT_EQ(rec->notices().size(), 1u);
  EXPECT_NE(rec->notices()[0].find("signal 3 ('Temperature', 10/s) is left out"), std::string::npos)
      << rec->notices()[0];

  struct Expected {
    int32_t group;
    double start;
    int32_t length;
  };
  // Groups count from 1 and start at the onset of their first record. Lengths are records times
  // 100 samples: three records give 300, two give 200, one gives 100.
  const Expected want[] = {{1, 0, 300}, {2, 30, 200}, {3, 100.5, 100}};
  ASSERT_EQ(rec->blocks().size(), 3u);
  for (size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(rec->blocks()[b].group, want[b].group) << b;
    EXPECT_NEAR(rec->blocks()[b].startSeconds, want[b].start, 1e-9) << b;
    EXPECT_EQ(rec->blocks()[b].length, want[b].length) << b;
    // The ranges are the header's physical limits, not the extremes of the data: Wave(1, i) never
    // passes 2, yet the upper range of Lamp is 10.
    EXPECT_DOUBLE_EQ(rec->blocks()[b].rangeLow[0], -0.1);
    EXPECT_DOUBLE_EQ(rec->blocks()[b].rangeHigh[1], 10);
  }
  // Block 2 holds records 4 and 5: samples 300 .. 499 of the file.
  std::vector<float> v(200);
  // The block starts at 30 s, but its first sample is number 300 of the file, since Wave counts
  // stored samples and not elapsed time.
  for (size_t k = 0; k < 2; ++k) {
    rec->readBlock(1, k, v.data());
    for (int i = 0; i < 200; i += 37)
      EXPECT_NEAR(v[i], Stored(layout.signals[k], Wave(k, 300 + i)), 1e-6) << k << " " << i;
  }
}

// 70 records of 1000 samples without a gap make 70000 samples, more than the 32767 one block
// holds. They must split into three blocks that all keep group 1, because a new group would stand
// for a gap.
TEST(EdfReader, StretchLongerThanABlockSplitsIntoBlocksOfOneGroup) {
  rectest::ScratchDir dir;
  Layout layout;
  layout.reserved = "EDF+C";
  layout.signals = {MakeSignal("Photometer", "V", -2, 2, 1000)};
  std::vector<double> onsets;
  for (int r = 0; r < 70; ++r) onsets.push_back(r);
  auto rec = OpenRecording(WriteEdf(dir, "long.edf", layout, onsets));
  ASSERT_EQ(rec->blocks().size(), 3u);
  // The last block takes the remainder: 70000 - 65534 = 4466 samples.
  const int32_t lengths[] = {32767, 32767, 70000 - 2 * 32767};
  for (size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(rec->blocks()[b].group, 1);
    EXPECT_EQ(rec->blocks()[b].length, lengths[b]);
    // At 1000 samples/s a full block lasts 32.767 s, so the blocks start at 0, 32.767 and 65.534
    // s.
    EXPECT_NEAR(rec->blocks()[b].startSeconds, b * 32.767, 1e-9);
  }
  // Samples run on across the block boundaries, which fall inside records.
  // Blocks 2 and 3 start far from the first record: this BioSig's sread
  // copied from the wrong place (or past its buffer) for any start but 0.
  std::vector<float> v(32767);
  // One buffer of the largest block size serves all three; the last block fills only its first
  // 4466 places, and the checks stay inside that length.
  for (size_t b = 0; b < 3; ++b) {
    rec->readBlock(b, 0, v.data());
    // The first two samples and the last one show a shift at either edge. Block index 1 begins at
    // sample 32767, which is sample 767 of record index 32, so a read that starts at a whole
    // record would fail here.
    for (int64_t i : {int64_t{0}, int64_t{1}, int64_t{lengths[b] - 1}})
      EXPECT_NEAR(v[i], Stored(layout.signals[0], Wave(0, b * 32767 + i)), 1e-6) << b << " " << i;
  }
}

// Choosing Temperature turns the selection round: its 10/s becomes the rate of the recording, and
// the two signals at 100/s are left out.
TEST(EdfReader, ChoosingASlowerSignalKeepsThoseAtItsRate) {
  rectest::ScratchDir dir;
  Layout layout = PhotometerLayout();
  // Plain EDF has no time-keeping annotations, so the three records count as continuous and come
  // in as one block.
  layout.reserved = "";
  const std::string path = WriteEdf(dir, "plain.edf", layout, {0, 1, 2});
  OpenOptions options;
  // chosenSignal counts from 0 in the order of the file, while fileSignalNumber and the messages
  // count from 1. Index 2 is therefore signal 3.
  options.chosenSignal = 2;
  auto rec = OpenRecording(path, options);
  EXPECT_EQ(rec->formatName(), "EDF");
  ASSERT_EQ(rec->signals().size(), 1u);
  EXPECT_EQ(rec->signals()[0].title, "Temperature");
  EXPECT_EQ(rec->fileSignalNumber(0), 3u);
  EXPECT_EQ(rec->notices().size(), 2u);
  ASSERT_EQ(rec->blocks().size(), 1u);
  // Three records of 10 samples each.
  ASSERT_EQ(rec->blocks()[0].length, 30);
  std::vector<float> v(30);
  rec->readBlock(0, 0, v.data());
  // Temperature is signal 0 of the opened recording but was written as signal 2 of the file, so
  // the expected values use index 2 for both the layout and Wave.
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(v[i], Stored(layout.signals[2], Wave(2, i)), 1e-6) << i;

  // Index 3 is the first one past the end, and the message calls it signal 4.
  options.chosenSignal = 3;
  try {
    OpenRecording(path, options);
    ADD_FAILURE() << "signal 4 of 3 was opened";
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("has no signal 4; its signals are 1 to 3"), std::string::npos) << e.what();
  }
}

TEST(EdfReader, BdfKeepsItsTwentyFourBitResolution) {
  rectest::ScratchDir dir;
  Layout layout;
  // The bdf flag selects 24-bit samples. The digital limits below must be widened with it, or the
  // signal would keep using only the 16-bit range.
  layout.bdf = true;
  Signal s = MakeSignal("Photometer", "V", -1, 1, 256);
  s.digitalMin = -8388608;
  s.digitalMax = 8388607;
  layout.signals = {s};
  auto rec = OpenRecording(WriteEdf(dir, "fine.bdf", layout, {0, 1}));
  EXPECT_EQ(rec->formatName(), "BDF");
  std::vector<float> v(512);
  rec->readBlock(0, 0, v.data());
  // The comparison is with Wave itself and not with Stored, since the rounding error is what is
  // being measured. One 24-bit step over -1 to 1 is 2 / 16777215, about 1.2e-7, which leaves room
  // under 1e-6 for the rounding to float as well.
  double worst = 0;
  for (int i = 0; i < 512; ++i) worst = std::max(worst, std::fabs(v[i] - Wave(0, i)));
  // A 16-bit file would be off by up to 1.5e-5 here.
  EXPECT_LT(worst, 1e-6);
}

// Faulty headers: each stops with the file and the field named, before
// BioSig opens the file.
TEST(EdfReader, FaultyHeadersAreRefusedWithTheFieldNamed) {
  rectest::ScratchDir dir;
  Layout good = PhotometerLayout();
  // Without Temperature, two data signals and the annotation signal remain, so the header is 256 *
  // (1 + 3) = 1024 bytes. The offsets and messages in the table depend on that size.
  good.signals.pop_back();
  const std::string valid = rectest::ReadFile(WriteEdf(dir, "good.edf", good, {0, 1}));
  const size_t ns = 3;  // two data signals and the annotation signal
  // The bytes come in by value, so each fault starts from an unchanged valid file. Replacing a
  // field by one of equal width keeps all later offsets in place.
  auto set = [](std::string bytes, size_t at, const std::string& text, size_t width) {
    return bytes.replace(at, width, edfplusfile::Field(text, width));
  };
  struct Fault {
    const char* what;
    std::string bytes;
    const char* says;
  };
  // Signal headers are stored field by field, each field for all signals in turn. Physical minimum
  // starts at 256 + ns * 104, as label, transducer and unit take 16 + 80 + 8 bytes per signal;
  // adding 8 moves on to signal 2. The values 'infinity' and '0x10' are ones that strtod accepts,
  // so a reader that relies on it alone would let them through, and '-1O' ends in a letter.
  const Fault faults[] = {
      {"fixed header cut short", valid.substr(0, 200), "header is truncated: the file has 200 bytes"},
      {"signal headers cut short", valid.substr(0, 700), "3 signals need 1024 header bytes, the file has 700"},
      {"header size disagrees", set(valid, 184, "768", 8), "says 768, but 3 signals need 1024"},
      {"signal count not a number", set(valid, 252, "x3", 4), "'number of signals' is 'x3', not a whole number"},
      {"no signals", set(valid, 252, "0", 4), "'number of signals' is 0"},
      {"record count zero", set(valid, 236, "0", 8), "'number of data records' is 0"},
      {"record duration not a number", set(valid, 244, "one", 8), "'duration of a data record' is 'one', not a number"},
      {"record duration zero", set(valid, 244, "0", 8), "'duration of a data record' is 0"},
      {"record duration in hexadecimal", set(valid, 244, "0x10", 8),
       "'duration of a data record' is '0x10', not a number in decimal digits"},
      {"physical maximum as a word", set(valid, 256 + ns * 112 + 8, "infinity", 8),
       "signal 2 ('Lamp'): 'physical maximum' is 'infinity', not a number"},
      {"physical minimum not a number", set(valid, 256 + ns * 104 + 8, "-1O", 8),
       "signal 2 ('Lamp'): 'physical minimum' is '-1O', not a number"},
      {"equal physical limits", set(valid, 256 + ns * 112, "-0.1", 8),
       "signal 1 ('Photometer'): 'physical minimum' and 'physical maximum' are both -0.1"},
      {"digital range inverted", set(valid, 256 + ns * 120, "40000", 8),
       "signal 1 ('Photometer'): 'digital minimum' 40000 is not below 'digital maximum' 32767"},
      {"digital range beyond 16 bits", set(set(valid, 256 + ns * 128 + 8, "70000", 8), 256 + ns * 120 + 8, "0", 8),
       "does not fit EDF's 16-bit samples"},
      {"no samples per record", set(valid, 256 + ns * 216, "0", 8),
       "signal 1 ('Photometer'): 'number of samples in each data record' is 0"},
      {"no complete record", valid.substr(0, 1024 + 100), "ends before its first data record"},
  };
  for (const Fault& f : faults) {
    const std::string path = dir / "faulty.edf";
    rectest::WriteFile(path, f.bytes);
    // The count is taken anew for each fault; if it is unchanged after the refusal, BioSig was not
    // asked to open the file.
    const int before = BiosigOpenCount();
    try {
      OpenRecording(path);
      ADD_FAILURE() << f.what << ": opened";
    } catch (const RecordingError& e) {
      const std::string m = e.what();
      // rfind with position 0 can match only at the start, so this requires the message to begin
      // with the path.
      EXPECT_EQ(m.rfind(path + ": ", 0), 0u) << f.what << ": " << m;
      EXPECT_NE(m.find(f.says), std::string::npos) << f.what << ": " << m;
    }
    EXPECT_EQ(BiosigOpenCount(), before) << f.what;
  }
}

TEST(EdfReader, RepairableFaultsOpenWithANotice) {
  rectest::ScratchDir dir;
  Layout layout = PhotometerLayout();
  layout.signals.pop_back();
  layout.reserved = "EDF+C";
  const std::string bytes = rectest::ReadFile(WriteEdf(dir, "good.edf", layout, {0, 1, 2, 3}));
  // Two signals of 100 two-byte samples and 60 bytes of annotations make 460 bytes. Cutting off
  // half of that, 230 bytes, leaves three whole records and so 300 samples.
  const size_t record = 2 * 100 * 2 + 60;
  struct Repair {
    const char* what;
    std::string bytes;
    int32_t samples;
    const char* notice;
    const char* start;
  };
  std::string unknownCount = bytes;
  // EDF uses -1 for a record count that is not known, so the reader has to work the count out from
  // the file's size.
  unknownCount.replace(236, 8, edfplusfile::Field("-1", 8));
  std::string badDate = bytes;
  // Date and time are neighbouring fields of 8 bytes each, replaced here in one go by 31.02.24 and
  // 25.61.00. The samples are still readable, so only the start time is given up and stays empty.
  badDate.replace(168, 16, "31.02.2425.61.00");
  const Repair repairs[] = {
      {"cut inside the last record", bytes.substr(0, bytes.size() - record / 2), 300,
       "4 data records, of which only 3 are complete", "2024-05-01 10:00:00"},
      {"record count -1", unknownCount, 400, "reading the 4 complete records", "2024-05-01 10:00:00"},
      {"impossible start date", badDate, 400, "start date '31.02.24' and time '25.61.00' are not a valid date", ""},
  };
  for (const Repair& r : repairs) {
    const std::string path = dir / "repaired.edf";
    rectest::WriteFile(path, r.bytes);
    auto rec = OpenRecording(path);
    ASSERT_EQ(rec->blocks().size(), 1u) << r.what;
    EXPECT_EQ(rec->blocks()[0].length, r.samples) << r.what;
    ASSERT_EQ(rec->notices().size(), 1u) << r.what;
    EXPECT_NE(rec->notices()[0].find(r.notice), std::string::npos) << r.what << ": " << rec->notices()[0];
    EXPECT_EQ(rec->startDateTime(), r.start) << r.what;
    std::vector<float> v(static_cast<size_t>(r.samples));
    rec->readBlock(0, 0, v.data());
    // The last sample shows that the data is right up to the end that the block reports.
    EXPECT_NEAR(v[r.samples - 1], Stored(layout.signals[0], Wave(0, r.samples - 1)), 1e-6) << r.what;
  }
}

// Files on which BioSig faulted, hung or over-read: each is now read as far
// as it is sound, or refused with the record named, at once.
TEST(EdfReader, FilesThatBrokeBiosigAreReadOrRefusedCleanly) {
  rectest::ScratchDir dir;
  Layout layout;
  layout.reserved = "EDF+C";
  layout.signals = {MakeSignal("Photometer", "V", -2, 2, 100)};
  const std::vector<double> onsets = {0, 1, 2, 3};
  // Writes the same samples each time but takes the annotation bytes of each record from the
  // caller, so a case can spoil one record's list and leave the rest alone.
  auto withTals = [&](const Layout& l, const std::vector<std::string>& tals) {
    return rectest::WaveRecords(l, onsets, Wave, tals);
  };
  std::vector<std::string> plainTals;
  for (double t : onsets) plainTals.push_back(edfplusfile::Tals(t, {}));
  const std::string good = withTals(layout, plainTals);

  std::string hugeCount = good;
  hugeCount.replace(236, 8, edfplusfile::Field("99999999", 8));
  Layout plain = layout;
  plain.reserved = "";
  std::string hugePlain = withTals(plain, plainTals);
  hugePlain.replace(236, 8, edfplusfile::Field("99999999", 8));
  // The last list fills the signal to its last byte: no 0x14, no zero.
  std::vector<std::string> unterminated = plainTals;
  // The text after +3.5 is padded until the list fills all 60 bytes of the annotation signal,
  // which leaves no room for the closing 0x14 and zero. A reader has to stop at the end of the
  // signal by itself.
  unterminated[3] = edfplusfile::Tals(3, {}) + "+3.5\x14";
  const std::string cutText(60 - unterminated[3].size(), 'x');
  unterminated[3] += cutText;
  std::vector<std::string> onsetTooLarge = plainTals;
  // Index 2 is the record that the messages call 3 of 4. Both onsets are finite as doubles but lie
  // far outside the accepted 1000000000 s either way.
  onsetTooLarge[2] = "+1e300\x14\x14";
  std::vector<std::string> onsetOverflows = plainTals;
  onsetOverflows[2] = "+99999999999999999999\x14\x14";

  struct Case {
    const char* what;
    std::string bytes;
    int32_t samples;   // 0: refused
    const char* says;  // in the notice or the refusal
    size_t annotations;
  };
  const Case cases[] = {
      {"EDF+ record count 99999999", hugeCount, 400, "99999999 data records, of which only 4 are complete", 0},
      {"EDF record count 99999999", hugePlain, 400, "99999999 data records, of which only 4 are complete", 0},
      {"last annotation list unterminated", withTals(layout, unterminated), 400, "", 1},
      {"records cut short", good.substr(0, good.size() - 30), 300, "of which only 3 are complete", 0},
      {"record onset +1e300", withTals(layout, onsetTooLarge), 0,
       "data record 3 of 4: the onset '+1e300' of its time-keeping annotation is not a time", 0},
      {"record onset beyond a double's seconds", withTals(layout, onsetOverflows), 0,
       "data record 3 of 4: the onset '+99999999999999999999'", 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "broken.edf";
    rectest::WriteFile(path, c.bytes);
    // A refused case goes through the message checks only and then skips the reading below.
    if (c.samples == 0) {
      try {
        OpenRecording(path);
        ADD_FAILURE() << c.what << ": opened";
      } catch (const RecordingError& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind(path + ": " + c.says, 0), 0u) << c.what << ": " << m;
        EXPECT_NE(m.find("is not a time from -1000000000 to +1000000000 s"), std::string::npos) << m;
      }
      continue;
    }
    auto rec = OpenRecording(path);
    ASSERT_EQ(rec->blocks().size(), 1u) << c.what;
    EXPECT_EQ(rec->blocks()[0].length, c.samples) << c.what;
    std::string notices;
    for (const std::string& n : rec->notices()) notices += n + "\n";
    // An empty 'says' is found in any string, so the unterminated list passes here whatever the
    // notices are; its annotation is checked further down.
    EXPECT_NE(notices.find(c.says), std::string::npos) << c.what << ": " << notices;
    std::vector<float> v(static_cast<size_t>(c.samples));
    rec->readBlock(0, 0, v.data());
    EXPECT_NEAR(v[c.samples - 1], Stored(layout.signals[0], Wave(0, c.samples - 1)), 1e-6) << c.what;
    ASSERT_NE(rec->edfReader(), nullptr);
    const auto& notes = rec->edfReader()->annotations();
    // The time-keeping entry that each record carries is not counted as an annotation, which is
    // why the expected number is 0 for most cases.
    ASSERT_EQ(notes.size(), c.annotations) << c.what;
    if (c.annotations) {
      EXPECT_EQ(notes[0].text, cutText) << c.what;
      EXPECT_EQ(notes[0].onsetSeconds, 3.5);
    }
  }
}

// 300 different texts are more than a table of 256 entries can hold, so the annotations must not
// be limited by one.
TEST(EdfReader, MoreThan256DistinctAnnotationTextsAllComeIn) {
  rectest::ScratchDir dir;
  Layout layout;
  layout.reserved = "EDF+C";
  layout.signals = {MakeSignal("Photometer", "V", -2, 2, 10)};
  std::string bytes = edfplusfile::Header(layout, 300);
  std::vector<double> row(10, 0.5);
  // Each record gets one event, half a second after its own start, with a text that occurs nowhere
  // else.
  for (int r = 0; r < 300; ++r)
    edfplusfile::AppendRecord(layout, &bytes, r, {row.data()}, {{r + 0.5, "Event " + std::to_string(r)}});
  rectest::WriteFile(dir / "many.edf", bytes);
  auto rec = OpenRecording(dir / "many.edf");
  const auto& notes = rec->edfReader()->annotations();
  ASSERT_EQ(notes.size(), 300u);
  // Steps of 37 end at 259 and 296, so events past the 256th are among those compared. The onsets
  // can be compared exactly, since r + 0.5 has no rounding in a double.
  for (int r = 0; r < 300; r += 37) {
    EXPECT_EQ(notes[r].text, "Event " + std::to_string(r));
    EXPECT_EQ(notes[r].onsetSeconds, r + 0.5);
  }
}

}  // namespace
}  // namespace vxhost
