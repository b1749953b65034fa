// `vxhost compute` loses nothing: each fixture shows one way a result could
// lose or damage data, read back with EDFlib's strict reader (MNE reads the
// same kinds of files in check_edf_with_mne.py).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "edf_plus_file.h"
#include "edf_read_back.h"
#include "run_vxhost.h"
#include "test_files.h"

namespace {

using rectest::EdfReadBack;
using rectest::ScratchDir;
using rectest::Vxhost;

// Physical values that are exactly the given digital levels when written.
std::vector<double> AtLevels(const edfplusfile::Signal& s, const std::vector<int32_t>& levels) {
  std::vector<double> v;
  // AppendRecord takes physical values, so a test that wants chosen digital levels in the file
  // first maps them through the scaling of the same signal. Passing another signal's scaling would
  // give other levels.
  for (int32_t d : levels) v.push_back(edfplusfile::ToPhysical(s, d));
  return v;
}

// The search resumes one character after the start of a match, so overlapping matches would each
// count. The pattern used below, ",NaN\n", cannot overlap itself, so its count is the number of
// lines that end in NaN.
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A plain EDF file of 5 s records: "Fast" at 100/s, "Slow" at 12.8/s and
// "Inverted" (its physical range upside down) at 100/s, with samples at
// every digital limit.
std::string WriteTwoRates(const ScratchDir& dir, int records) {
  edfplusfile::Layout layout;
  layout.patient = "Free text about the patient";
  layout.recording = "Free text about the recording";
  layout.startDate = "01.05.24";
  layout.startTime = "10.00.00";
  layout.recordDuration = "5";
  // The field after the digital limits is the number of samples per record, not the rate: 500 in a
  // record of 5 s is 100/s, and the 64 of "Slow" is 12.8/s.
  edfplusfile::Signal fast{"Fast", "V", -1, 4, -32768, 32767, 500, "photodiode", "LP:30Hz"};
  edfplusfile::Signal slow{"Slow", "mV", -50, 50, -2048, 2047, 64, "thermistor", ""};
  edfplusfile::Signal inverted{"Inverted", "uV", 8711, -8711, -32768, 32767, 500, "", "HP:0.1Hz"};
  layout.signals = {fast, slow, inverted};
  // The header states the record count up front, so the loop below has to append exactly that many
  // records.
  std::string bytes = edfplusfile::Header(layout, records);
  for (int r = 0; r < records; ++r) {
    std::vector<int32_t> a, b, c;
    for (int i = 0; i < 500; ++i) {
      // Each record opens with both digital limits and the level next to the lower one. The rest
      // climbs in steps of 37 across records and wraps at 65536: in record 0, sample 3 is 111 -
      // 32768 = -32657, and sample 499 of record 3 is 73963 - 65536 - 32768 = -24341.
      a.push_back(i < 3 ? std::vector<int32_t>{-32768, 32767, -32767}[i] : (r * 500 + i) * 37 % 65536 - 32768);
      // Odd samples sit at the upper limit and even ones climb from the lower limit: -32768,
      // 32767, -32766, 32767 and so on. Neighbours are thus almost a full range apart.
      c.push_back(i % 2 ? 32767 : -32768 + i);
    }
    // Adding r shifts the ramp by one level per record, so a record that was repeated or swapped
    // would show. Sample 2 is 122 - 2048 = -1926 in record 0 and -1925 in record 1.
    for (int i = 0; i < 64; ++i) b.push_back(i == 0 ? -2048 : i == 1 ? 2047 : (i * 61 + r) % 4096 - 2048);
    const std::vector<double> pa = AtLevels(fast, a), pb = AtLevels(slow, b), pc = AtLevels(inverted, c);
    // The pointers must stand in the order of layout.signals, and each must point at as many
    // values as its signal has samples per record. The onset grows by 5 s, the record duration.
    edfplusfile::AppendRecord(layout, &bytes, 5.0 * r, {pa.data(), pb.data(), pc.data()});
  }
  rectest::WriteFile(dir / "two-rates.edf", bytes);
  return dir / "two-rates.edf";
}

TEST(ComputeIntegrity, EverySignalIsCarriedOverDigitalValueForDigitalValueAtItsOwnRate) {
  ScratchDir dir;
  const std::string in = WriteTwoRates(dir, 4);
  // Into BDF+ the same digital values, in 24 bits.
  auto wide = Vxhost({"compute", in, "--channel", "1", "--zero", "0", "--hundred", "3", "-o", dir / "out.bdf"}, dir);
  ASSERT_EQ(wide.code, 0) << wide.err;
  {
    EdfReadBack before(in), after(dir / "out.bdf");
    ASSERT_GE(after.handle, 0) << "EDFlib's strict reader refused the BDF+ output";
    EXPECT_EQ(after.hdr.filetype, EDFLIB_FILETYPE_BDFPLUS);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(std::string(before.hdr.signalparam[k].label) + " in BDF+");
      // Comparing digital values rather than physical ones shows a change of a single step, and
      // comparing whole vectors also shows samples missing at the end.
      EXPECT_EQ(before.Digital(k), after.Digital(k));
    }
  }
  auto r = Vxhost({"compute", in, "--channel", "1", "--zero", "0", "--hundred", "3", "-o", dir / "out.edf"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EdfReadBack before(in), after(dir / "out.edf");
  ASSERT_GE(before.handle, 0);
  ASSERT_GE(after.handle, 0) << "EDFlib's strict reader refused the output";
  // Three signals of the recording plus the computed one, which comes last at index 3.
  ASSERT_EQ(after.hdr.edfsignals, 4);
  // EDFlib counts time in units of 100 ns, so EDFLIB_TIME_DIMENSION is one second. The duration
  // has to stay at 5 s: in records of 1 s the slow signal would need 12.8 samples, which is not a
  // whole number.
  EXPECT_EQ(after.hdr.datarecord_duration, 5 * EDFLIB_TIME_DIMENSION);
  EXPECT_EQ(after.hdr.datarecords_in_file, 4);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(before.hdr.signalparam[k].label);
    const edf_param_struct &a = before.hdr.signalparam[k], &b = after.hdr.signalparam[k];
    EXPECT_STREQ(a.label, b.label);
    EXPECT_STREQ(a.physdimension, b.physdimension);
    EXPECT_STREQ(a.transducer, b.transducer);
    EXPECT_STREQ(a.prefilter, b.prefilter);
    // Exact equality is meant, also for "Inverted", whose minimum of 8711 is above its maximum of
    // -8711. Putting the two limits in rising order while keeping the digital values would turn
    // every reading's sign around.
    EXPECT_EQ(a.phys_min, b.phys_min);
    EXPECT_EQ(a.phys_max, b.phys_max);
    EXPECT_EQ(a.dig_min, b.dig_min);
    EXPECT_EQ(a.dig_max, b.dig_max);
    EXPECT_EQ(a.smp_in_datarecord, b.smp_in_datarecord);
    EXPECT_EQ(before.Digital(k), after.Digital(k));
  }
  EXPECT_EQ(after.hdr.signalparam[3].smp_in_datarecord, 500);  // the computed signal, at its source's rate
  // A plain EDF's free text goes into EDF+'s "additional" subfields.
  EXPECT_EQ(std::string(after.hdr.patient_additional).rfind("Free text about the patient", 0), 0u)
      << "'" << after.hdr.patient_additional << "' '" << after.hdr.patient << "' '" << after.hdr.patient_name << "'";
  // With position 0, rfind finds the text only at the very start, which makes this a prefix test:
  // whatever follows the text in the field is not compared.
  EXPECT_EQ(std::string(after.hdr.recording_additional).rfind("Free text about the recording", 0), 0u)
      << after.hdr.recording_additional;
  EXPECT_EQ(r.err.find("left out"), std::string::npos) << "the slower signal is not dropped: " << r.err;
}

TEST(ComputeIntegrity, BdfGivesBdfPlusWithItsTwentyFourBits) {
  ScratchDir dir;
  edfplusfile::Layout layout;
  layout.bdf = true;
  // The range is chosen so that one step is exactly 1/32 uV: 524287.96875 / 16777215 = 0.03125.
  // Each level therefore has an exact physical value in binary, and none is shifted by rounding on
  // the way into the file.
  edfplusfile::Signal s{"Detector", "uV", -262144, 262143.96875, -8388608, 8388607, 256, "", ""};
  layout.signals = {s};
  std::string bytes = edfplusfile::Header(layout, 3);
  for (int r = 0; r < 3; ++r) {
    std::vector<int32_t> levels;
    // After the two limits the levels move by 32771, which is 128 * 256 + 3, so the lowest byte
    // changes from sample to sample and cutting to 16 bits could not go unnoticed. Sample 2 of
    // record 0 is 65542 - 8388608 = -8323066.
    for (int i = 0; i < 256; ++i)
      levels.push_back(i == 0 ? -8388608 : i == 1 ? 8388607 : (r * 256 + i) * 32771 % 16777216 - 8388608);
    const std::vector<double> v = AtLevels(s, levels);
    edfplusfile::AppendRecord(layout, &bytes, r, {v.data()});
  }
  rectest::WriteFile(dir / "in.bdf", bytes);
  auto refused = Vxhost(
      {"compute", dir / "in.bdf", "--channel", "1", "--zero", "-100000", "--hundred", "200000", "-o", dir / "out.edf"},
      dir);
  // This command differs from the accepted one below only in the extension of the output, so the
  // refusal comes from the format and not from the calibration.
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(
      refused.err.find(dir / "out.edf" + ": the recording is BDF, whose 24-bit samples EDF's 16 bits cannot hold; "
                                         "write a .bdf file (BDF+) instead"),
      std::string::npos)
      << refused.err;
  EXPECT_FALSE(rectest::Exists(dir / "out.edf"));

  auto r = Vxhost(
      {"compute", dir / "in.bdf", "--channel", "1", "--zero", "-100000", "--hundred", "200000", "-o", dir / "out.bdf"},
      dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("(BDF+C, 2 signals"), std::string::npos) << r.out;
  EdfReadBack before(dir / "in.bdf"), after(dir / "out.bdf");
  ASSERT_GE(after.handle, 0);
  EXPECT_EQ(after.hdr.filetype, EDFLIB_FILETYPE_BDFPLUS);
  // Signal 0 is the source and signal 1 the computed one, which is expected to span all 24 bits as
  // well.
  EXPECT_EQ(before.Digital(0), after.Digital(0));
  EXPECT_EQ(after.hdr.signalparam[1].dig_min, -8388608);
  EXPECT_EQ(after.hdr.signalparam[1].dig_max, 8388607);
}

// EDF+D with a sub-second start of 0.3945 s, two runs of records, and
// annotations in them, in the gap, long and not UTF-8.
std::string WriteAnnotated(const ScratchDir& dir) {
  edfplusfile::Layout layout;
  layout.reserved = "EDF+D";
  layout.startDate = "24.01.20";
  layout.startTime = "04.05.56";
  // EDF+ separates the subfields by spaces: code, sex, birthdate, name, then additional text. An
  // underscore stands for a space within a subfield, which is why the name is read back as "Haagse
  // Harry".
  layout.patient = "MCH-0234567 F 02-AUG-1951 Haagse_Harry notes";
  layout.recording = "Startdate 24-JAN-2020 EMR-7 Tech Photometer lab_3";
  // This room is shared in each record by the record's own onset and its notes, so it has to hold
  // the note of 60 characters as well.
  layout.annotationBytes = 240;
  edfplusfile::Signal s{"Detector", "mV", -100, 1100, -32768, 32767, 100, "", ""};
  layout.signals = {s};
  std::string bytes = edfplusfile::Header(layout, 15);
  std::vector<double> row(100, 550);
  for (int r = 0; r < 15; ++r) {
    // Records 0 to 9 cover 0.3945 s to 10.3945 s, and record 10 starts at 100.3945 s, which leaves
    // the gap of 90 s.
    const double onset = r < 10 ? 0.3945 + r : 100.3945 + (r - 10);
    std::vector<edfplusfile::Annotation> notes;
    if (r == 2) notes.push_back({2.5, "Stimulus", 1.5});
    if (r == 3) notes.push_back({3.25, std::string(60, 'x')});
    if (r == 4) notes.push_back({4.5, "caf\xE9 au lait"});  // Latin-1, not UTF-8
    if (r == 5) notes.push_back({5.5, "d\xC3\xA9j\xC3\xA0 vu"});
    // The note is stored in record 9, which ends at 10.3945 s, though its onset is 50 s. An
    // annotation's time comes from its own onset and not from the record that holds it.
    if (r == 9) notes.push_back({50, "Lights off"});  // in the gap
    if (r == 11) notes.push_back({101, "Second run"});
    edfplusfile::AppendRecord(layout, &bytes, onset, {row.data()}, notes);
  }
  rectest::WriteFile(dir / "annotated.edf", bytes);
  return dir / "annotated.edf";
}

TEST(ComputeIntegrity, AnnotationsAndTheSubSecondStartCarryOver) {
  ScratchDir dir;
  const std::string in = WriteAnnotated(dir);
  // EDFlib reads continuous files only: the gap of 90 s is filled.
  auto r = Vxhost(
      {"compute", in, "--channel", "1", "--zero", "100", "--hundred", "1000", "--fill-gaps", "-o", dir / "out.edf"},
      dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("6 annotations of the recording carried over whole (1 byte that is not UTF-8 text, in 1 "
                       "annotation, replaced by U+FFFD)"),
            std::string::npos)
      << r.out;
  EdfReadBack edf(dir / "out.edf");
  ASSERT_GE(edf.handle, 0);
  // 0.3945 s in units of 100 ns.
  EXPECT_EQ(edf.hdr.starttime_subsecond, 3945000);
  EXPECT_EQ(edf.hdr.starttime_second, 56);
  EXPECT_STREQ(edf.hdr.patientcode, "MCH-0234567");
  EXPECT_STREQ(edf.hdr.patient_name, "Haagse Harry");
  EXPECT_EQ(std::string(edf.hdr.patient_additional).rfind("notes", 0), 0u);
  EXPECT_STREQ(edf.hdr.admincode, "EMR-7");
  EXPECT_EQ(std::string(edf.hdr.recording_additional).rfind("lab_3", 0), 0u) << edf.hdr.recording_additional;
  struct Want {
    const char* text;
    long long onset, duration;  // 100 ns after the first sample
  };
  constexpr long long kNone = -EDFLIB_TIME_DIMENSION;  // EDFlib's duration of an annotation without one
  // The fixture's onsets count from the header's start time, these from the first sample, so
  // 0.3945 s is taken off: "Stimulus" at 2.5 s becomes 2.1055 s, or 21055000. The gap starts after
  // ten records of 1 s, at 100000000, and lasts 90 s.
  const Want wants[] = {
      {"Stimulus", 21055000, 15000000},
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 28555000, kNone},  // whole
      {"caf\xEF\xBF\xBD au lait", 41055000, kNone},
      {"d\xC3\xA9j\xC3\xA0 vu", 51055000, kNone},
      {"Lights off", 496055000, kNone},  // in the gap, where it was
      {"Second run", 1006055000, kNone},
      {"BAD_gap", 100000000, 900000000},
  };
  std::vector<edf_annotation_struct> notes = edf.Annotations();
  for (const Want& w : wants) {
    bool found = false;
    // Notes are matched by text, so their order does not matter and further annotations in the
    // output are let through. If a text occurs twice, both copies have to match.
    for (const edf_annotation_struct& a : notes)
      if (a.annotation == std::string(w.text)) {
        found = true;
        EXPECT_EQ(a.onset, w.onset) << w.text;
        EXPECT_EQ(a.duration_l, w.duration) << w.text;
      }
    EXPECT_TRUE(found) << w.text;
  }
  // The CSV result's times carry the sub-second start too.
  ASSERT_EQ(
      Vxhost({"compute", in, "--channel", "1", "--zero", "100", "--hundred", "1000", "-o", dir / "out.csv"}, dir).code,
      0);
  // This run has no --fill-gaps, so the gap stays one: the second field, the block number, goes
  // from 1 to 2 where the second run starts at 100.3945 s.
  const std::string csv = rectest::ReadFile(dir / "out.csv");
  EXPECT_NE(csv.find("\n0.394500,1,"), std::string::npos);
  EXPECT_NE(csv.find("\n100.394500,2,"), std::string::npos);
  EXPECT_NE(csv.find("# start: 2020-01-24 04:05:56\n"), std::string::npos);
}

TEST(ComputeIntegrity, ADarkRecordingGetsOneNoValueSpanPerRecordAtMost) {
  ScratchDir dir;
  edfplusfile::Layout layout;
  edfplusfile::Signal s{"Detector", "V", -1, 1, -32768, 32767, 1000, "", ""};
  layout.signals = {s};
  std::string bytes = edfplusfile::Header(layout, 60);
  // A fixed seed gives the same noise on every run. The generator relies on the wraparound of
  // unsigned 32-bit arithmetic, so the type must stay unsigned.
  uint32_t noise = 99;
  std::vector<double> row(1000);
  for (int r = 0; r < 60; ++r) {
    for (double& v : row) {
      noise = noise * 1664525u + 1013904223u;
      // The top 24 bits give a fraction from 0 up to but not including 1, so v lies between -0.01
      // V and 0.01 V. With --hundred at 0.5 V that is -2 %T to 2 %T, and about half the samples
      // have no absorbance.
      v = ((noise >> 8) / 16777216.0 - 0.5) * 0.02;  // around 0 V, which is 0 %T
    }
    edfplusfile::AppendRecord(layout, &bytes, r, {row.data()});
  }
  rectest::WriteFile(dir / "dark.edf", bytes);
  auto r = Vxhost(
      {"compute", dir / "dark.edf", "--channel", "1", "--zero", "0", "--hundred", "0.5", "-o", dir / "out.edf"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EdfReadBack edf(dir / "out.edf");
  ASSERT_GE(edf.handle, 0);
  const std::vector<int> digital = edf.Digital(1);
  std::vector<edf_annotation_struct> notes = edf.Annotations();
  std::vector<std::pair<long long, long long>> bad;
  for (const auto& a : notes)
    if (std::string(a.annotation) == "BAD_no_value") bad.emplace_back(a.onset, a.onset + a.duration_l);
  EXPECT_GE(bad.size(), 1u);
  // One span per record is the limit. Noise crosses zero every few samples, so a span for each run
  // of samples without a value would give thousands of annotations.
  EXPECT_LE(bad.size(), 60u);
  int64_t without = 0;
  for (size_t i = 0; i < digital.size(); ++i) {
    // In the computed signal the lowest digital level is taken as the mark of a sample without a
    // value.
    if (digital[i] != -32768) continue;
    ++without;
    // At 1000 samples/s each sample is 10000 units of 100 ns: sample 1500 is at 15000000, or 1.5
    // s.
    const long long t = static_cast<long long>(i) * EDFLIB_TIME_DIMENSION / 1000;
    bool inside = false;
    // Spans are half open, so a sample at the very end of one is not covered by it. Only one
    // direction is checked: a span that joins several runs may also cover samples that do have a
    // value.
    for (const auto& b : bad) inside |= t >= b.first && t < b.second;
    ASSERT_TRUE(inside) << i;
  }
  EXPECT_GT(without, 20000);  // about half
}

// The reading for 0 %T equal to a digital level: that level has exactly
// 0 %T, so no value in absorbance, whatever rounding the way from the
// digital value to the reading brings; the next level up has one.
TEST(ComputeIntegrity, AZeroReadingAtADigitalLevelHasNoValueThere) {
  ScratchDir dir;
  for (bool bdf : {false, true}) {
    SCOPED_TRACE(bdf ? "BDF" : "EDF");
    edfplusfile::Layout layout;
    // The BDF pass keeps the 16-bit digital limits of the signal below, so both passes test the
    // same levels and differ only in how the samples are stored.
    layout.bdf = bdf;
    // 0.1 mV per step, a grid on which most levels come out a hair off.
    edfplusfile::Signal s{"Detector", "mV", -3276.8, 3276.7, -32768, 32767, 200, "", ""};
    layout.signals = {s};
    std::string bytes = edfplusfile::Header(layout, 1);
    std::vector<int32_t> levels;
    // The levels are -32231, -31534, 565 and -31991, which read -3223.1, -3153.4, 56.5 and -3199.1
    // mV.
    const std::vector<int32_t> zeros = {-32768 + 500 + 37, -32768 + 1234, -32768 + 33333, -32768 + 777};
    // Four levels with 25 samples at the level and 25 one step above fill the record's 200
    // samples. Block 2k thus holds level k and block 2k + 1 the step above it, which the counting
    // below relies on.
    for (int32_t z : zeros) {
      for (int i = 0; i < 25; ++i) levels.push_back(z);
      for (int i = 0; i < 25; ++i) levels.push_back(z + 1);
    }
    const std::vector<double> v = AtLevels(s, levels);
    edfplusfile::AppendRecord(layout, &bytes, 0, {v.data()});
    const std::string in = dir / (bdf ? "levels.bdf" : "levels.edf");
    rectest::WriteFile(in, bytes);
    for (size_t k = 0; k < zeros.size(); ++k) {
      char zero[16], hundred[16];
      // One decimal is enough to name a level, as a step is 0.1 mV: level 565 gives "56.5" and a
      // reading for 100 %T of "1056.5". The step above zero is then 0.01 %T, an absorbance of 4,
      // which is large but finite.
      std::snprintf(zero, sizeof zero, "%.1f", edfplusfile::ToPhysical(s, zeros[k]));
      std::snprintf(hundred, sizeof hundred, "%.1f", edfplusfile::ToPhysical(s, zeros[k]) + 1000);
      // Every pass writes the same out.csv, so from the second one on the file is already there
      // and --overwrite is needed.
      auto r = Vxhost(
          {"compute", in, "--channel", "1", "--zero", zero, "--hundred", hundred, "--overwrite", "-o", dir / "out.csv"},
          dir);
      ASSERT_EQ(r.code, 0) << r.err;
      std::istringstream rows(rectest::ReadFile(dir / "out.csv"));
      std::string line;
      int index = 0, atZeroWithValue = 0, aboveWithout = 0;
      while (std::getline(rows, line)) {
        // Comment lines and the column line, which starts with "time", must not advance the index,
        // or every sample would be counted in the wrong block.
        if (line.empty() || line[0] == '#' || line[0] == 't') continue;
        const bool none = line.size() >= 3 && line.compare(line.size() - 3, 3, "NaN") == 0;
        const int block = index / 25;
        if (block == static_cast<int>(2 * k)) atZeroWithValue += !none;
        if (block == static_cast<int>(2 * k + 1)) aboveWithout += none;
        ++index;
      }
      EXPECT_EQ(atZeroWithValue, 0) << "--zero " << zero;
      EXPECT_EQ(aboveWithout, 0) << "--zero " << zero;
    }
  }
}

TEST(ComputeIntegrity, AZeroReadingOfTheRealFileAtALevelHasNoValue) {
  SKIP_WITHOUT_SHARED_DATA("test_uneven_samp.edf");
  ScratchDir dir;
  auto r = Vxhost({"compute", rectest::SharedData("test_uneven_samp.edf"), "--channel", "2", "--zero", "0", "--hundred",
                   "100", "-o", dir / "out.csv"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CountOf(rectest::ReadFile(dir / "out.csv"), ",NaN\n"), 704);
}

TEST(ComputeIntegrity, ACsvSampleEqualToTheZeroReadingHasNoValue) {
  ScratchDir dir;
  // Samples 1 and 3 equal the zero reading and make up the two NaN expected. The second is only
  // 0.0001 V above it, a transmission of 0.0001 / 5 = 0.00002, and still has an absorbance of
  // about 4.7.
  rectest::WriteFile(dir / "in.csv", "channels,Detector\nunits,V\nrate,10\nlow,-10\nhigh,10\n0.3\n0.3001\n0.3\n5.3\n");
  auto r = Vxhost(
      {"compute", dir / "in.csv", "--channel", "1", "--zero", "0.3", "--hundred", "5.3", "-o", dir / "out.csv"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string csv = rectest::ReadFile(dir / "out.csv");
  EXPECT_EQ(CountOf(csv, ",NaN\n"), 2) << csv;
}

TEST(ComputeIntegrity, ValuesBeyondWhatTheDecimalsAllowAreLimitedCountedAndMarked) {
  ScratchDir dir;
  const std::string example = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";
  auto r = Vxhost({"compute", example, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--decimals", "5",
                   "--fill-gaps", "-o", dir / "out.edf"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("limited so that one digital step is at most half a unit of the last of 5 decimals"),
            std::string::npos)
      << r.out;
  const size_t at = r.out.find(" values of Photometer A beyond ");
  ASSERT_NE(at, std::string::npos) << r.out;
  // The count stands between the last "; " before the matched text and that text. Adding 2 skips
  // the separator, and atoll stops at the first character that is not a digit.
  const long long limited = std::atoll(r.out.c_str() + r.out.rfind("; ", at) + 2);
  EdfReadBack edf(dir / "out.edf");
  ASSERT_GE(edf.handle, 0);
  // There are 65535 steps between -32768 and 32767. A step of at most 0.000005 limits the whole
  // physical range to about 0.3277, so higher absorbances cannot be held.
  const double step = (edf.hdr.signalparam[1].phys_max - edf.hdr.signalparam[1].phys_min) / 65535;
  EXPECT_LE(step, 0.5e-5);
  const std::vector<int> digital = edf.Digital(1);
  long long atTop = 0;
  for (int d : digital) atTop += d == 32767;
  EXPECT_GT(limited, 100);
  // At least and not equal, because a value may also fall on the top level without having been
  // limited.
  EXPECT_GE(atTop, limited);
  int marks = 0;
  for (const auto& a : edf.Annotations()) marks += std::string(a.annotation) == "BAD_above_range";
  EXPECT_GT(marks, 0);
}

TEST(ComputeIntegrity, RecordingsEdfPlusCannotHoldAreRefusedBeforeComputing) {
  ScratchDir dir;
  // 640 data signals and the computed one: more than a result holds.
  edfplusfile::Layout many;
  for (int k = 0; k < 640; ++k) many.signals.push_back({"S" + std::to_string(k), "V", -1, 1, -32768, 32767, 1, "", ""});
  std::string bytes = edfplusfile::Header(many, 1);
  std::vector<std::vector<double>> rows(640, std::vector<double>(1, 0.5));
  std::vector<const double*> pointers;
  // The pointers refer to the storage of rows, which must not be changed or resized before
  // AppendRecord has read them.
  for (const auto& row : rows) pointers.push_back(row.data());
  edfplusfile::AppendRecord(many, &bytes, 0, pointers);
  rectest::WriteFile(dir / "many.edf", bytes);
  // Records of 4.5 million samples: larger than a record may be.
  edfplusfile::Layout large;
  // At two bytes a sample this record has 9000000 bytes, and the computed signal at the same rate
  // doubles that to 18000000. The expected message is matched only up to "18000", which leaves the
  // last digits open.
  large.signals = {{"S", "V", -1, 1, -32768, 32767, 4500000, "", ""}};
  bytes = edfplusfile::Header(large, 1);
  const std::vector<double> values(4500000, 0.5);
  edfplusfile::AppendRecord(large, &bytes, 0, {values.data()});
  rectest::WriteFile(dir / "large.edf", bytes);
  struct Case {
    const char* file;
    std::string says;
  };
  const Case cases[] = {
      {"many.edf", "the recording has 640 signals; with the computed ones they are more than the 640 a result holds"},
      {"large.edf", "a data record would hold 18000"},
  };
  for (const Case& c : cases) {
    auto r = Vxhost({"compute", dir / c.file, "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "out.edf"},
                    dir);
    EXPECT_EQ(r.code, 1) << c.file;
    // The slash binds tighter than the plus: the path is joined with "out.edf: " first, and the
    // expected text is appended to that.
    EXPECT_NE(r.err.find(dir / "out.edf: " + c.says), std::string::npos) << r.err;
    EXPECT_FALSE(rectest::Exists(dir / "out.edf"));
    // A refusal leaves neither an output file nor anything on standard output; the reason goes to
    // standard error alone.
    EXPECT_EQ(r.out, "");
  }
  // Records of two minutes, which EDFlib does not write, are the
  // recording's own and come through.
  edfplusfile::Layout slow;
  slow.recordDuration = "120";
  slow.signals = {{"S", "V", -1, 1, -32768, 32767, 2, "", ""}};
  bytes = edfplusfile::Header(slow, 1);
  const double two[] = {0.5, 0.6};
  edfplusfile::AppendRecord(slow, &bytes, 0, {two});
  rectest::WriteFile(dir / "slow.edf", bytes);
  auto r = Vxhost(
      {"compute", dir / "slow.edf", "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "out.edf"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("records of 120 s"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// The rows of a CSV result: the lines after the column line.
std::vector<std::string> ResultRows(const std::string& path) {
  std::istringstream in(rectest::ReadFile(path));
  std::vector<std::string> rows;
  std::string line;
  bool started = false;
  while (std::getline(in, line)) {
    // The row is stored before the flag is updated, so the column line itself is left out and the
    // first row is the line after it.
    if (started) rows.push_back(line);
    started |= line.rfind("time (s),", 0) == 0;
  }
  return rows;
}

TEST(ComputeIntegrity, ACsvResultReadsBackAsARecording) {
  ScratchDir dir;
  const std::string example = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";
  const std::vector<std::string> calibration = {"--channel", "1", "--zero", "0.05", "--hundred", "4.8"};
  // Source and result may each be CSV or EDF, told by the path. The calibration stays the same in
  // each call, so the results can be compared with each other.
  auto compute = [&](const std::string& in, const std::string& out, const char* channel = "1") {
    std::vector<std::string> args = {"compute", in,          "--channel", channel, "--zero",
                                     "0.05",    "--hundred", "4.8",       "-o",    out};
    return Vxhost(args, dir);
  };
  ASSERT_EQ(compute(example, dir / "once.csv").code, 0);
  auto info = Vxhost({"info", dir / "once.csv"}, dir);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("CSV (a vxhost result), started 2024-05-01 10:00:00"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("2 of 2 signals at 100/s; 5 blocks in 5 groups"), std::string::npos) << info.out;
  auto again = compute(dir / "once.csv", dir / "twice.csv");
  ASSERT_EQ(again.code, 0) << again.err;
  // The same times and blocks; values from the source as printed, to 7 digits.
  const std::vector<std::string> once = ResultRows(dir / "once.csv"), twice = ResultRows(dir / "twice.csv");
  ASSERT_EQ(once.size(), 5000u);
  ASSERT_EQ(twice.size(), once.size());
  for (size_t i = 0; i < once.size(); ++i) {
    // The computed value is the last field. All that stands before it, the time, the block and the
    // source value, has to be the same text in both files.
    const size_t a = once[i].rfind(','), b = twice[i].rfind(',');
    ASSERT_EQ(once[i].substr(0, a), twice[i].substr(0, b)) << i;
    const std::string x = once[i].substr(a + 1), y = twice[i].substr(b + 1);
    if (x == "NaN" || y == "NaN") {
      // Near 0 %T the rounding of the printed source value can move a sample across the zero
      // reading, so one run may give NaN where the other gives a number. That is accepted only if
      // the number is beyond 4 in size, where the transmission is tiny.
      EXPECT_TRUE(x == y || std::fabs(std::atof((x == "NaN" ? y : x).c_str())) > 4) << i << ": " << x << " " << y;
    } else {
      EXPECT_NEAR(std::atof(x.c_str()), std::atof(y.c_str()), 0.0011) << i;
    }
  }
  // The computed column, with its NaN, is a signal too; and goes into EDF+.
  auto computed = compute(dir / "once.csv", dir / "of-computed.csv", "2");
  // Channel 2 of once.csv is the computed column of the first run, so this run has to read NaN as
  // input.
  EXPECT_EQ(computed.code, 0) << computed.err;
  EXPECT_EQ(compute(dir / "once.csv", dir / "again.edf").code, 0);
  // NaN anywhere else is no number.
  std::string broken = rectest::ReadFile(dir / "once.csv");
  const size_t row = broken.find("\n0.010000,1,");
  ASSERT_NE(row, std::string::npos);
  broken.replace(row + 12, broken.find(',', row + 12) - (row + 12), "NaN");
  rectest::WriteFile(dir / "broken.csv", broken);
  auto refused = compute(dir / "broken.csv", dir / "none.csv");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find(dir / "broken.csv:10: field 3 ('Photometer'): 'NaN' is not a number"), std::string::npos)
      << refused.err;
}

}  // namespace
