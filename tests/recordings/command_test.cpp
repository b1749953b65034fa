// `vxhost compute` and `vxhost info` run as a person runs them, on the
// example recording the build makes and on fixtures: the results against
// the absorbance formula, the EDF+ output through EDFlib's strict reader,
// block groups and padding, setup files, bad input, the progress line.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "edf_plus_file.h"
#include "edf_read_back.h"
#include "photometer_fixture.h"
#include "run_vxhost.h"
#include "test_files.h"

namespace {

using rectest::EdfReadBack;
using rectest::ScratchDir;
using rectest::Vxhost;

// Both copies come from the build's example folder. The tests rely on their matching row for row:
// 5 blocks of 1000 samples, 100/s, starting 30 s apart.
const std::string kExampleEdf = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";
const std::string kExampleCsv = std::string(VX_EXAMPLE_DIR) + "/photometer.csv";
// The example's reference readings (examples/README.md).
constexpr double kDark = 0.05, kBlank = 4.8;
// The annotations vxhost adds before any of the recording's: the
// calibration in three (EDFlib keeps 40 bytes of each).
constexpr size_t kCalibrationNotes = 3;

// One data row of the printed step table. Only one of block and group gets a number, depending on
// what the run summarizes by; the other keeps its 0. A mean of NAN stands for the printed "no
// value".
struct SummaryRow {
  int block = 0, group = 0;  // from the step's label, "block 3" or "group 2"
  double start = 0;
  long long samples = 0, withoutValue = 0;
  double mean = NAN;
  std::string label;
};

// The rows of the summary's step table, a column of its own each: start,
// end, samples, mean, sd, min, max, no value, mean %T, sd %T, A(mean %T),
// step. A number without a value reads "no value".
std::vector<SummaryRow> Summary(const std::string& out) {
  std::vector<SummaryRow> rows;
  std::istringstream in(out);
  std::string line;
  // Gives an empty string for a line too short to hold the column, so substr is never asked for a
  // start beyond the end.
  auto column = [&](size_t at, size_t width) { return line.size() >= at + width ? line.substr(at, width) : ""; };
  while (std::getline(in, line)) {
    SummaryRow r;
    double end;
    // This test picks the table's data rows out of the whole output. A row starts with three
    // numbers and has at least 117 characters, so that the label at offset 116 is not empty.
    // Headings and the text around the table fail one of the two and are passed over.
    if (line.size() < 117 || std::sscanf(line.c_str(), "%lf %lf %lld", &r.start, &end, &r.samples) != 3) continue;
    const std::string mean = column(32, 9);
    // atof would turn "no value" into 0, which is a valid absorbance (100 %T), so the words are
    // looked for first.
    r.mean = mean.find("no value") != std::string::npos ? NAN : std::atof(mean.c_str());
    r.withoutValue = std::atoll(column(72, 9).c_str());
    r.label = line.substr(116);
    // The two patterns exclude each other: for a label starting "group 2" the first sscanf stops
    // at the literal word and leaves block at 0, and the second sets group to 2.
    std::sscanf(r.label.c_str(), "block %d", &r.block);
    std::sscanf(r.label.c_str(), "group %d", &r.group);
    rows.push_back(r);
  }
  return rows;
}

// One data row of a CSV result computed from a recording of a single signal: with more signals the
// fourth field would be another source column and not the computed one.
struct CsvRow {
  double time;
  int block;
  double source, output;  // output NaN: no value
};

// Parses a result file into rows in file order. The leading "#" lines are dropped, and the line
// after them goes to header if the caller wants it. A malformed row fails the test but does not
// end the parse, so the returned rows may be fewer than the file's.
std::vector<CsvRow> ReadResultCsv(const std::string& path, std::string* header = nullptr) {
  std::vector<CsvRow> rows;
  std::istringstream in(rectest::ReadFile(path));
  std::string line;
  // The empty body is intended: the loop ends with the first line that has no "#" in front still
  // in `line`, and that is the column header.
  while (std::getline(in, line) && line.rfind("#", 0) == 0) {
  }
  if (header) *header = line;
  while (std::getline(in, line)) {
    CsvRow r;
    char out[32];
    // The output is read as text because it may be the word NaN. The width 31 leaves room for the
    // terminating zero in the 32 bytes.
    if (std::sscanf(line.c_str(), "%lf,%d,%lf,%31s", &r.time, &r.block, &r.source, out) != 4) {
      // A non-fatal failure, since gtest's fatal assertions return without a value and so cannot
      // stand in a function that returns one.
      ADD_FAILURE() << "bad row: " << line;
      continue;
    }
    r.output = std::string(out) == "NaN" ? NAN : std::atof(out);
    rows.push_back(r);
  }
  return rows;
}

// Transmittance from the two reference readings, on the line through (0.05 V, 0 %) and (4.8 V, 100
// %). For example 2.425 V gives 100 * 2.375 / 4.75 = 50 %T.
double PercentT(double volts) { return 100.0 * (volts - kDark) / (kBlank - kDark); }

// Checks the run twice over: the step means against the absorbances the example was built around,
// then each CSV row against 2 - log10(%T), worked out here from the source voltage in the same
// row.
TEST(ComputeCommand, ExampleBlockMeansAreTheKnownAbsorbances) {
  ScratchDir dir;
  auto r = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "-o", dir / "a.csv"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<SummaryRow> summary = Summary(r.out);
  ASSERT_EQ(summary.size(), 5u) << r.out;
  // Absorbances of the blocks at 100, 50, 10 and 1 %T, as A = 2 - log10(%T): 0, 0.301, 1 and 2.
  // The first entry is the dark block's place, which the loop below starts after, because readings
  // around 0 %T have no known absorbance.
  const double known[] = {NAN, 0.0, std::log10(2.0), 1.0, 2.0};
  for (size_t b = 1; b < 5; ++b) {
    EXPECT_NEAR(summary[b].mean, known[b], 0.002) << "block " << b + 1;
    EXPECT_EQ(summary[b].withoutValue, 0);
    EXPECT_EQ(summary[b].group, static_cast<int>(b) + 1);
  }
  EXPECT_NEAR(summary[2].start, 60, 1e-9);

  std::string header;
  std::vector<CsvRow> rows = ReadResultCsv(dir / "a.csv", &header);
  EXPECT_EQ(header, "time (s),block,Photometer (V),absorbance (AU)");
  // Five blocks of 10 s at 100/s. The gaps between them add no rows, so row 1000 is the first of
  // block 2 although its time is 30 s and not 10 s.
  ASSERT_EQ(rows.size(), 5000u);
  EXPECT_NEAR(rows[1000].time, 30.0, 1e-9);
  EXPECT_EQ(rows[1000].block, 2);
  long long darkWithoutValue = 0;
  for (const CsvRow& row : rows) {
    const double t = PercentT(row.source);
    // Counted before the skip below. Samples very near 0 %T also belong in this count, and without
    // them it would not equal the summary's own count compared at the end.
    if (row.block == 1 && std::isnan(row.output)) ++darkWithoutValue;
    if (std::fabs(t) < 0.1) continue;  // too close to 0 %T for the printed source's digits
    if (t < 0) {
      EXPECT_TRUE(std::isnan(row.output)) << row.time;
    } else {
      ASSERT_FALSE(std::isnan(row.output)) << row.time;
      // The output is printed to 3 decimals, which alone allows 0.0005 of difference; the
      // remaining 0.0001 is for the rounding of the printed source voltage.
      EXPECT_NEAR(row.output, 2.0 - std::log10(t), 0.0006) << row.time;
    }
  }
  // Guards against an empty check: the dark block's noise must really go below 0 %T often enough
  // for the samples without a value to be tested.
  EXPECT_GT(darkWithoutValue, 300);
  EXPECT_EQ(summary[0].withoutValue, darkWithoutValue);
}

// The two copies store block 5 differently, the CSV one with a range of its own (-0.1 to 0.5 V).
// Scaling that block by the wrong range would move its values far beyond the tolerances here.
TEST(ComputeCommand, CsvCopyWithItsOwnRangeInBlockFiveGivesTheSameResult) {
  ScratchDir dir;
  auto fromEdf = Vxhost(
      {"compute", kExampleEdf, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "-o", dir / "edf.csv"}, dir);
  auto fromCsv = Vxhost(
      {"compute", kExampleCsv, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "-o", dir / "csv.csv"}, dir);
  ASSERT_EQ(fromEdf.code, 0) << fromEdf.err;
  ASSERT_EQ(fromCsv.code, 0) << fromCsv.err;
  std::vector<CsvRow> a = ReadResultCsv(dir / "edf.csv"), b = ReadResultCsv(dir / "csv.csv");
  ASSERT_EQ(a.size(), b.size());
  // Index 4000 is the first row of block 5. At 1 %T both copies must give numbers there, since
  // EXPECT_NEAR also fails when either side is NaN.
  for (size_t i = 4000; i < a.size(); ++i) EXPECT_NEAR(a[i].output, b[i].output, 0.0015) << i;
  std::vector<SummaryRow> sa = Summary(fromEdf.out), sb = Summary(fromCsv.out);
  ASSERT_EQ(sa.size(), sb.size());
  // Starts at 1 to leave out the dark block, whose mean hangs on how samples around 0 %T are
  // rounded in the two formats.
  for (size_t k = 1; k < sa.size(); ++k) EXPECT_NEAR(sa[k].mean, sb[k].mean, 0.0011) << k;
}

// EDF header fields are padded with spaces to a fixed width. Only the trailing spaces go; a field
// of nothing but spaces becomes an empty string.
std::string Trimmed(const char* s) {
  std::string t(s);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Runs the same calibration to CSV and to EDF+ and uses the CSV rows as the reference for the EDF+
// samples. After the header come the sample values, then the level that marks missing values, then
// the annotations that explain where and why values are missing.
TEST(ComputeCommand, EdfOutputReadsBackWithTheStrictReader) {
  ScratchDir dir;
  const std::vector<std::string> common = {"compute", kExampleEdf, "--channel", "1",
                                           "--zero",  "0.05",      "--hundred", "4.8"};
  // Two copies of one argument list, so that the runs can differ in nothing but the output and the
  // filled gaps.
  auto csvArgs = common, edfArgs = common;
  csvArgs.insert(csvArgs.end(), {"-o", dir / "a.csv"});
  // EDFlib reads continuous files only: the example's gaps are filled.
  edfArgs.insert(edfArgs.end(), {"--fill-gaps", "-o", dir / "a.edf"});
  ASSERT_EQ(Vxhost(csvArgs, dir).code, 0);
  auto r = Vxhost(edfArgs, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<CsvRow> rows = ReadResultCsv(dir / "a.csv");

  EdfReadBack edf(dir / "a.edf");
  ASSERT_GE(edf.handle, 0) << "EDFlib's strict reader refused our file (filetype " << edf.hdr.filetype << ")";
  EXPECT_EQ(edf.hdr.filetype, EDFLIB_FILETYPE_EDFPLUS);
  // The source signal and the computed one, in this order. EDFlib does not count the signal that
  // carries the annotations.
  ASSERT_EQ(edf.hdr.edfsignals, 2);
  EXPECT_EQ(Trimmed(edf.hdr.signalparam[0].label), "Photometer");
  EXPECT_EQ(Trimmed(edf.hdr.signalparam[0].physdimension), "V");
  EXPECT_EQ(Trimmed(edf.hdr.signalparam[1].label), "Photometer A");
  EXPECT_EQ(Trimmed(edf.hdr.signalparam[1].physdimension), "AU");
  EXPECT_EQ(Trimmed(edf.hdr.signalparam[1].transducer), "vxhost compute; digital minimum = no value");
  // Five stretches of 10 s, 30 s apart: 130 s of samples, the gaps included.
  EXPECT_EQ(edf.hdr.signalparam[1].smp_in_file, 13000);
  // EDFlib counts time in units of 100 ns, and EDFLIB_TIME_DIMENSION is one second of them.
  // Records of 1 s with 100 samples keep the recording's 100/s.
  EXPECT_EQ(edf.hdr.datarecord_duration, EDFLIB_TIME_DIMENSION);
  EXPECT_EQ(edf.hdr.signalparam[1].smp_in_datarecord, 100);
  EXPECT_EQ(edf.hdr.startdate_year, 2024);
  EXPECT_EQ(edf.hdr.startdate_month, 5);
  EXPECT_EQ(edf.hdr.startdate_day, 1);
  EXPECT_EQ(edf.hdr.starttime_hour, 10);
  // The computed range holds every value the source's levels can give: the
  // dark block's absorbances up to 5.087 A are not limited.
  const double lo = edf.hdr.signalparam[1].phys_min, hi = edf.hdr.signalparam[1].phys_max;
  // The bounds follow from the source's -0.1 to 5 V in 65535 steps. 5 V is 104.2 %T, or -0.0179 A.
  // 0.05 V falls midway between two levels, so the lowest level above it is half a step, 0.0000389
  // V, higher: 0.00082 %T, or 5.0866 A.
  EXPECT_LT(lo, -0.01);
  EXPECT_GT(hi, 5.08);
  EXPECT_EQ(r.out.find("limited"), std::string::npos) << r.out;
  // A 16-bit signal has 65536 levels and so 65535 steps. Here that makes about 5.105 / 65535 =
  // 0.000078 A for one step.
  const double step = (hi - lo) / 65535;
  EXPECT_LE(step, 0.0005);  // half a unit of the third decimal

  auto source = edf.Physical(0);
  auto output = edf.Physical(1);
  // A missing value is checked on the stored level: as a physical value it would look like an
  // ordinary reading at the bottom of the range.
  auto digital = edf.Digital(1), sourceDigital = edf.Digital(0);
  ASSERT_EQ(output.size(), 13000u);
  // Each sample at its recording time; the gaps' samples have no value.
  std::vector<bool> recorded(output.size(), false);
  int64_t withoutValue = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rounded and not truncated, because a decimal time times 100 can fall just below the whole
    // number: 0.29 * 100 is 28.999999999999996 in a double, which truncation would make sample 28.
    const size_t at = static_cast<size_t>(std::llround(rows[i].time * 100));
    ASSERT_LT(at, output.size());
    recorded[at] = true;
    // The tolerance is one digital step of the source, 5.1 V / 65535, with 1 % to spare for the
    // digits the CSV prints.
    EXPECT_NEAR(source[at], rows[i].source, 1.01 * 5.1 / 65535) << i;
    if (std::isnan(rows[i].output)) {
      EXPECT_EQ(digital[at], -32768) << i;
      ++withoutValue;
    } else {
      // Within half a step of the computed value, which the CSV shows to 0.0005.
      EXPECT_NEAR(output[at], rows[i].output, step / 2 + 0.0005 + 1e-9) << i;
      // The lowest level is reserved for missing values, so the smallest absorbance has to be
      // stored at least one level above it.
      EXPECT_GT(digital[at], -32768) << i << ": a sample with a value reads as one without";
    }
  }
  EXPECT_GT(withoutValue, 300);
  // The remaining 8000 of the 13000 samples were filled in for the four gaps. They must be marked
  // in both signals, or a reader would take the source's filler for measured voltage.
  for (size_t at = 0; at < output.size(); ++at)
    if (!recorded[at]) {
      ASSERT_EQ(digital[at], -32768) << at;
      ASSERT_EQ(sourceDigital[at], -32768) << at;
    }

  // The calibration, the gaps, and the dark block's samples without a value
  // merged into stretches no closer than a record, as MNE's bad spans.
  std::vector<edf_annotation_struct> notes = edf.Annotations();
  std::vector<std::string> texts;
  for (const edf_annotation_struct& a : notes) texts.push_back(a.annotation);
  for (const char* calibration :
       {"vxhost: absorbance of Photometer", "0 %T = 0.05 V (typed)", "100 %T = 4.8 V (typed)"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), calibration), texts.end()) << calibration;
  // Doubles as the index of the next expected gap, so the gaps must arrive in time order. Gap k
  // starts where its 10 s stretch ends, at 30 * k + 10 s (10, 40, 70, 100), and lasts 20 s.
  size_t gaps = 0;
  std::vector<std::pair<long long, long long>> bad;
  for (const edf_annotation_struct& a : notes) {
    const std::string text = a.annotation;
    EXPECT_EQ(text.rfind("Group ", 0), std::string::npos) << "a continuous file of the recording's times needs none";
    if (text == "BAD_gap") {
      EXPECT_EQ(a.onset, static_cast<long long>(30 * gaps + 10) * EDFLIB_TIME_DIMENSION);
      EXPECT_EQ(a.duration_l, 20 * EDFLIB_TIME_DIMENSION);
      ++gaps;
    } else if (text == "BAD_no_value") {
      // Kept as start and end, the end not included, for the checks on spacing and coverage below.
      bad.emplace_back(a.onset, a.onset + a.duration_l);
    }
  }
  EXPECT_EQ(gaps, 4u);
  ASSERT_FALSE(bad.empty());
  // The spacing check compares neighbours, so the spans must be in order of their start, whatever
  // order the file holds them in.
  std::sort(bad.begin(), bad.end());
  // Spans less than one 1 s record apart should have been merged into one, so the distance from
  // one's end to the next one's start is at least a second.
  for (size_t k = 1; k < bad.size(); ++k) EXPECT_GE(bad[k].first - bad[k - 1].second, EDFLIB_TIME_DIMENSION) << k;
  // Every sample without a value lies in one of them.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!std::isnan(rows[i].output)) continue;
    // Goes through the whole sample number to stay in integers: 0.07 s becomes sample 7 and then
    // 700000 units of 100 ns, which compares exactly with the annotation's start and end.
    const long long t = std::llround(rows[i].time * 100) * EDFLIB_TIME_DIMENSION / 100;
    bool inside = false;
    for (const auto& b : bad) inside |= t >= b.first && t < b.second;
    EXPECT_TRUE(inside) << i;
  }
}

// EDF+D with one signal, "Detector" in mV from -100 to 1100.
edfplusfile::Layout DetectorLayout(const char* recordDuration, int samplesPerRecord) {
  edfplusfile::Layout layout;
  // This text in the header is what marks the file as discontinuous, so that a reader takes each
  // record's time from the record and not from its position.
  layout.reserved = "EDF+D";
  layout.recordDuration = recordDuration;
  edfplusfile::Signal s;
  s.label = "Detector";
  s.unit = "mV";
  // The range reaches beyond the 100 and 1000 mV the tests use as 0 and 100 %T, so both references
  // can be stored without being cut off.
  s.physicalMin = -100;
  s.physicalMax = 1100;
  // Together with the record duration this sets the rate: "0.5" with 50 samples is 100/s, "1" with
  // 10 samples is 10/s.
  s.samplesPerRecord = samplesPerRecord;
  layout.signals = {s};
  return layout;
}

// An EDF+D fixture: half-second records at 100/s, 801 of them in a first
// stretch (longer than one block), then 4 more after a gap.
std::string WriteTwoStretches(const ScratchDir& dir) {
  const edfplusfile::Layout layout = DetectorLayout("0.5", 50);
  std::vector<double> onsets;
  // 801 records of 50 samples make 40050, more than the 32767 a block can hold, and end at 400.5
  // s. The next loop adds 200 samples from 1000 s on.
  for (int r = 0; r < 801; ++r) onsets.push_back(r * 0.5);
  for (int r = 0; r < 4; ++r) onsets.push_back(1000 + r * 0.5);
  // The record count is part of the header, so the list of start times has to be complete before
  // the header is written.
  std::string bytes = edfplusfile::Header(layout, static_cast<int64_t>(onsets.size()));
  // One record's samples, filled anew for each record. The first stretch runs from 280 to 820 mV
  // (20 to 80 %T) in a pattern of 97 samples, which does not fit the 50 of a record, so
  // neighbouring records differ.
  std::vector<double> row(50);
  for (size_t r = 0; r < onsets.size(); ++r) {
    // 100 mV is 0 %T and 1000 mV is 100 %T; the second stretch sits at 10 %T.
    for (int i = 0; i < 50; ++i) row[i] = r < 801 ? 100 + 900 * (0.2 + 0.6 * ((r * 50 + i) % 97) / 96.0) : 190;
    // Takes one pointer per signal, here just one, to as many samples as the layout gives a
    // record.
    edfplusfile::AppendRecord(layout, &bytes, onsets[r], {row.data()});
  }
  rectest::WriteFile(dir / "two.edf", bytes);
  return dir / "two.edf";
}

// One recording is summarized by blocks and by groups, then written as EDF+D and as a filled
// continuous file. The split of a long stretch into blocks must not show in the output's records
// or in the step table of the default run.
TEST(ComputeCommand, GroupsOfSeveralBlocksKeepTheRecordingsRecordsInEdfOutput) {
  ScratchDir dir;
  const std::string in = WriteTwoStretches(dir);
  auto r = Vxhost({"compute", in, "--channel", "1", "--zero", "100", "--hundred", "1000", "--by", "blocks", "-o",
                   dir / "two-a.edf"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<SummaryRow> summary = Summary(r.out);
  ASSERT_EQ(summary.size(), 3u) << r.out;
  // The 40050 samples of the first stretch exceed a block's limit, so they make one block of 32767
  // and one of 7283, both in group 1. The stretch after the gap is then block 3 but group 2.
  EXPECT_EQ(summary[0].samples, 32767);
  EXPECT_EQ(summary[1].samples, 40050 - 32767);
  EXPECT_EQ(summary[1].block, 2);
  EXPECT_EQ(summary[2].block, 3);
  EXPECT_NEAR(summary[2].start, 1000, 1e-9);
  // The second stretch is constant at 190 mV, (190 - 100) / 900 = 10 %T, which is an absorbance of
  // 1.
  EXPECT_NEAR(summary[2].mean, 1.0, 0.001);
  // By default, one row per block group.
  auto groups =
      Vxhost({"compute", in, "--channel", "1", "--zero", "100", "--hundred", "1000", "-o", dir / "two.csv"}, dir);
  ASSERT_EQ(groups.code, 0) << groups.err;
  summary = Summary(groups.out);
  ASSERT_EQ(summary.size(), 2u) << groups.out;
  EXPECT_EQ(summary[0].samples, 40050);
  EXPECT_EQ(summary[1].group, 2);

  // EDF+D: the recording's own half-second records, one for one, each at
  // its own time, as `vxhost info` of the result shows them.
  EXPECT_NE(r.out.find("(EDF+D, 2 signals, records of 0.5 s"), std::string::npos) << r.out;
  auto info = Vxhost({"info", dir / "two-a.edf"}, dir);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("EDF+D"), std::string::npos) << info.out;
  // The row for block 3 in group 2: it starts at 1000 s, lasts 2 s and has 200 samples. Its start
  // shows that the gap survived in the EDF+D output.
  EXPECT_NE(info.out.find("     3      2      1000.0000         2.0000        200"), std::string::npos) << info.out;

  // Filled, for EDFlib, which reads continuous files only: the gap is 1199
  // records without a value.
  r = Vxhost(
      {"compute", in, "--channel", "1", "--zero", "100", "--hundred", "1000", "--fill-gaps", "-o", dir / "filled.edf"},
      dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EdfReadBack edf(dir / "filled.edf");
  ASSERT_GE(edf.handle, 0);
  // The gap runs from 400.5 to 1000 s, which is 599.5 s or 1199 records of half a second, on top
  // of the 805 recorded.
  EXPECT_EQ(edf.hdr.datarecords_in_file, 805 + 1199);
  EXPECT_EQ(edf.hdr.datarecord_duration, EDFLIB_TIME_DIMENSION / 2);
  std::vector<edf_annotation_struct> notes = edf.Annotations();
  // Nothing but the calibration and the one gap: no reading here is at or below 0 %T, so no
  // stretch is marked as lacking values.
  ASSERT_EQ(notes.size(), kCalibrationNotes + 1);
  // The expected times are written in tenths of a second so that they stay integers: 4005 tenths
  // for the start and 5995 for the length.
  bool gap = false;
  for (const edf_annotation_struct& a : notes)
    gap |= std::string(a.annotation) == "BAD_gap" && a.onset == 4005 * EDFLIB_TIME_DIMENSION / 10 &&
           a.duration_l == 5995 * EDFLIB_TIME_DIMENSION / 10;
  EXPECT_TRUE(gap) << "the gap from 400.5 s to 1000 s";
  auto output = edf.Physical(1);
  const std::vector<int> digital = edf.Digital(1);
  // 2004 records of 50 samples. The stretch after the gap then starts at index 1000 s * 100/s =
  // 100000, and the samples 40050 to 99999 belong to the gap.
  ASSERT_EQ(output.size(), 100200u);
  EXPECT_EQ(digital[40050], -32768);  // the gap
  EXPECT_EQ(digital[99999], -32768);
  EXPECT_NEAR(output[100000], 1.0, 0.001);  // the second stretch at 1000 s
  EXPECT_NEAR(output[100199], 1.0, 0.001);
}

TEST(ComputeCommand, CsvRecordingInEdfOutputGetsRecordsOfItsOwnAndPadding) {
  ScratchDir dir;
  std::string csv = "channels,Detector,Lamp\nunits,mV,V\nrate,100\n";
  // The Detector steps through 100, 190 and so on to 910 mV, or 0, 10 and so on to 90 %T, so every
  // tenth sample sits exactly at 0 %T. The Lamp repeats 0, 1, 2 and checks that a signal that is
  // not computed from is carried along.
  for (int i = 0; i < 250; ++i) csv += std::to_string(100 + 900 * (i % 10) / 10.0) + "," + std::to_string(i % 3) + "\n";
  rectest::WriteFile(dir / "in.csv", csv);
  auto r = Vxhost(
      {"compute", dir / "in.csv", "--channel", "1", "--zero", "100", "--hundred", "1000", "-o", dir / "out.edf"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EdfReadBack edf(dir / "out.edf");
  ASSERT_GE(edf.handle, 0);
  EXPECT_EQ(edf.hdr.datarecords_in_file, 3);  // 250 samples in 1 s records
  // Both of the recording's signals and the computed one after them, at index 2.
  ASSERT_EQ(edf.hdr.edfsignals, 3);
  std::vector<edf_annotation_struct> notes = edf.Annotations();
  ASSERT_FALSE(notes.empty());
  // The padding begins where the 2.5 s of samples end and fills the last half second of the third
  // record. It comes last because nothing in the file starts later.
  EXPECT_STREQ(notes.back().annotation, "BAD_padding, not recorded");
  EXPECT_EQ(notes.back().onset, 25 * EDFLIB_TIME_DIMENSION / 10);
  EXPECT_EQ(notes.back().duration_l, EDFLIB_TIME_DIMENSION / 2);
  const std::vector<int> lamp = edf.Digital(1), computed = edf.Digital(2);
  const std::vector<double> lampValues = edf.Physical(1), detector = edf.Physical(0);
  for (int i = 0; i < 250; ++i) {
    // With no range in the CSV, the signal's range comes from its values, 0 to 2, slightly
    // widened. The tolerance is half a digital step of that range with 1 % to spare.
    EXPECT_NEAR(lampValues[i], i % 3, (2 + 1e-3) / 65535 / 2 * 1.01) << i;
    EXPECT_NEAR(detector[i], 100 + 900 * (i % 10) / 10.0, 810.0 / 65535) << i;
    // The lamp's smallest value, 0, is also the bottom of its values. It must still not land on
    // the level that means no value, which is why the range has to reach a little below it.
    EXPECT_GT(lamp[i], -32768) << i;
    // The samples at 100 mV are exactly 0 %T, where the logarithm has no result. The comparison
    // works both ways, so a missing mark fails as well as a wrong one.
    EXPECT_EQ(computed[i] == -32768, i % 10 == 0) << i;  // 0 %T has no value
  }
  for (int i = 250; i < 300; ++i) EXPECT_EQ(computed[i], -32768) << i;  // padding
}

// Three hundred groups keep their times: EDF+D gives them back as three
// hundred, and filled they are one group of records without gaps.
TEST(ComputeCommand, OutputOfThreeHundredGroupsReadsBack) {
  // The output of a first run becomes the recording of a second one. This shows that the times
  // written to EDF+D and to a filled file are read back as groups, or as one unbroken stretch.
  ScratchDir dir;
  const edfplusfile::Layout layout = DetectorLayout("1", 10);
  std::string bytes = edfplusfile::Header(layout, 300);
  std::vector<double> row(10, 550);
  // Records of 1 s placed 2 s apart, so a gap of 1 s follows each but the last, and each record
  // forms its own group.
  for (int r = 0; r < 300; ++r) edfplusfile::AppendRecord(layout, &bytes, 2.0 * r, {row.data()});
  rectest::WriteFile(dir / "gaps.edf", bytes);
  const std::vector<std::string> calibration = {"--channel", "1", "--zero", "100", "--hundred", "1000"};
  for (bool filled : {false, true}) {
    std::vector<std::string> args = {"compute", dir / "gaps.edf"};
    args.insert(args.end(), calibration.begin(), calibration.end());
    if (filled) args.push_back("--fill-gaps");
    // Needed because both passes of the loop write the same file names, and an existing output is
    // refused otherwise.
    args.insert(args.end(), {"--overwrite", "-o", dir / "once.edf"});
    auto first = Vxhost(args, dir);
    ASSERT_EQ(first.code, 0) << first.err;
    // The table describes the recording that was read, so it has 300 rows whether or not the
    // output is filled.
    ASSERT_EQ(Summary(first.out).size(), 300u);
    args = {"compute", dir / "once.edf"};
    // Channel 1 is still the Detector in the file just written, since the computed signal comes
    // after the source. The same calibration therefore applies again.
    args.insert(args.end(), calibration.begin(), calibration.end());
    args.insert(args.end(), {"--overwrite", "-o", dir / "twice.csv"});
    auto again = Vxhost(args, dir);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find(filled ? "1 block in 1 group" : "300 blocks in 300 groups"), std::string::npos)
        << again.out;
    const std::vector<CsvRow> rows = ReadResultCsv(dir / "twice.csv");
    // Filled, the 299 gaps of 1 s count as recorded time: (300 + 299) * 10 = 5990 rows. Unfilled,
    // only the 3000 real samples come back. The last row is at 598.9 s in both cases.
    ASSERT_EQ(rows.size(), filled ? 5990u : 3000u);
    EXPECT_NEAR(rows.back().time, filled ? 598.9 : 598.9, 1e-9);
  }
}

// A CSV recording of one signal "Detector" (mV) at 10/s, 550 mV (50 %T with
// --zero 100 --hundred 1000) throughout: `blocks` blocks of `rows` rows.
std::string WriteCsvBlocks(const ScratchDir& dir, const std::string& name, int blocks, int rows) {
  std::string text = "channels,Detector\nunits,mV\nrate,10\n";
  for (int b = 0; b < blocks; ++b) {
    // The word separates blocks, so it goes between them and not before the first. A block in
    // front of it with no rows would change the numbering that the tests count on.
    if (b > 0) text += "block\n";
    for (int i = 0; i < rows; ++i) text += "550\n";
  }
  rectest::WriteFile(dir / name, text);
  return dir / name;
}

// Block numbers are 16-bit: the most blocks the store holds are all
// computed (a 16-bit loop counter once wrapped after the last), and one more
// is computed in a second window of the store; the longest block is one of
// 32767 samples.
TEST(ComputeCommand, BlockCountAndBlockLengthAtTheInterfaceLimits) {
  ScratchDir dir;
  const std::vector<std::string> calibration = {"--channel", "1", "--zero", "100", "--hundred", "1000"};
  // Builds one run with the shared calibration. Extra options go before -o, and the output is
  // taken as a name within the scratch folder. The exit code is left for the caller to check.
  auto compute = [&](const std::string& in, const std::string& out, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"compute", in};
    args.insert(args.end(), calibration.begin(), calibration.end());
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"-o", dir / out});
    return Vxhost(args, dir);
  };

  // 32767 blocks is the largest count a signed 16-bit number holds. Two rows in each keep the file
  // small at 65534 samples.
  const std::string most = WriteCsvBlocks(dir, "most.csv", 32767, 2);
  auto csv = compute(most, "most-out.csv");
  ASSERT_EQ(csv.code, 0) << csv.err;
  std::vector<SummaryRow> summary = Summary(csv.out);
  ASSERT_EQ(summary.size(), 32767u);
  EXPECT_EQ(summary.back().group, 32767);  // each block its own group
  EXPECT_NEAR(summary.back().mean, 2 - std::log10(50.0), 0.001);
  std::vector<CsvRow> rows = ReadResultCsv(dir / "most-out.csv");
  ASSERT_EQ(rows.size(), 65534u);
  EXPECT_EQ(rows.back().block, 32767);
  // The blocks follow one another without gaps at 10/s, so the last of 65534 samples is at 65533 /
  // 10 s.
  EXPECT_NEAR(rows.back().time, 6553.3, 1e-6);
  auto edf = compute(most, "most-out.edf");
  ASSERT_EQ(edf.code, 0) << edf.err;
  {
    // Each group is a block of 0.2 s right after the one before, so the
    // recording has no gaps and gives continuous EDF+: the calibration and
    // the last record's padding.
    EdfReadBack back(dir / "most-out.edf");
    ASSERT_GE(back.handle, 0);
    ASSERT_EQ(back.hdr.annotations_in_file, static_cast<long long>(kCalibrationNotes) + 1);
    // The 65534 samples are filled up to whole records, which adds 6 samples of padding.
    EXPECT_EQ(back.hdr.signalparam[1].smp_in_file, 65540);
  }

  // One block more than the store numbers: the host holds the recording a
  // window of 32767 blocks at a time, and the last block is the second
  // window's first, computed as any other.
  const std::string oneMore = WriteCsvBlocks(dir, "one-more.csv", 32768, 2);
  auto beyond = compute(oneMore, "one-more-out.csv");
  ASSERT_EQ(beyond.code, 0) << beyond.err;
  summary = Summary(beyond.out);
  ASSERT_EQ(summary.size(), 32768u);
  // These are the last block of the first window and the first block of the second. A mistake in
  // the handover would show in one or the other as a missing or wrong mean.
  for (size_t b : {size_t{32766}, size_t{32767}})
    EXPECT_NEAR(summary[b].mean, 2 - std::log10(50.0), 0.001) << "block " << b + 1;
  // The group number printed goes on counting across the windows and does not start again at 1.
  EXPECT_EQ(summary.back().group, 32768);
  rows = ReadResultCsv(dir / "one-more-out.csv");
  ASSERT_EQ(rows.size(), 65536u);
  EXPECT_EQ(rows.back().block, 32768);
  EXPECT_NEAR(rows.back().time, 6553.5, 1e-6);

  // A single unbroken run of rows and the block sizes it should be split into.
  struct Long {
    int rows;
    std::vector<long long> blocks;
  };
  // One sample more than a block can hold must give a second block of that one sample, and not a
  // block whose length has wrapped or a lost sample.
  for (const Long& l : {Long{32767, {32767}}, Long{32768, {32767, 1}}}) {
    const std::string in = WriteCsvBlocks(dir, "long.csv", 1, l.rows);
    // By default the table has a row per group, which would hide the split: both blocks are in one
    // group.
    auto r = compute(in, "long-out.edf", {"--by", "blocks"});
    ASSERT_EQ(r.code, 0) << r.err;
    summary = Summary(r.out);
    ASSERT_EQ(summary.size(), l.blocks.size()) << l.rows;
    for (size_t b = 0; b < summary.size(); ++b) {
      EXPECT_EQ(summary[b].block, static_cast<int>(b + 1));
      EXPECT_EQ(summary[b].samples, l.blocks[b]) << l.rows;
      EXPECT_EQ(summary[b].withoutValue, 0);
    }
    EdfReadBack back(dir / "long-out.edf");
    ASSERT_GE(back.handle, 0);
    const std::vector<double> out = back.Physical(1);
    // The file may hold more samples than were recorded, because the last record is padded; the
    // last recorded one is at rows - 1.
    ASSERT_GE(out.size(), static_cast<size_t>(l.rows));
    EXPECT_NEAR(out[l.rows - 1], 2 - std::log10(50.0), 0.001) << l.rows;
    // The next pass writes the same name without --overwrite, and would be refused if the file
    // were still there.
    std::remove((dir / "long-out.edf").c_str());
  }
}

// Each header number reads back as the value the samples were scaled with:
// ranges rounded outward to 8 characters, an SI prefix where a unit loses
// resolution otherwise, a refusal naming the signal where nothing fits.
TEST(ComputeCommand, EdfHeaderRangesReadBackAsTheValuesWritten) {
  ScratchDir dir;
  // One recording of 100 rows rising evenly, and what its EDF+ header should say, or why it should
  // be refused.
  struct Case {
    const char* what;
    const char* unit;
    double first, increment;  // value of row i: first + i * increment
    const char* low;          // "low"/"high" rows, or "" for the range of the values
    const char* high;
    const char* headerUnit;  // nullptr: refused
    double scale;            // header units per input unit
    const char* says;        // in the summary, or the refusal
  };
  // In the first case the rows end at 123456789 + 99 * 300 = 123486489 V, so in kV the range is
  // 123456.789 to 123486.489. Cut to 8 characters, the low end goes down to 123456.7 and the high
  // end up to 123486.5. The two refused cases fail for different reasons: one is too large for any
  // prefix, the other has no unit to put a prefix on.
  const Case cases[] = {
      {"around 123456789 V", "V", 123456789, 300, "", "", "kV", 1e-3,
       "signal Detector: 123456.7 .. 123486.5 kV (its V values x 0.001"},
      {"around 1.23e-5 V", "V", 1.23e-5, 1e-7, "", "", "uV", 1e6,
       "signal Detector: 12.29984 .. 22.2 uV (its V values x 1e+06"},
      {"a tenth that EDFlib prints short", "V", 0.001, 0.002, "0", "0.3", "V", 1,
       "signal Detector: -0.00001 .. 0.3 V, digital step"},
      {"near 1e300", "V", 1e300, 1e297, "", "", nullptr, 1,
       ": cannot be written as EDF+: signal 'Detector': its range 1e+300 .. 1.099e+300 V has no form in EDF's "
       "8-character header fields, in any SI prefix of V; write CSV instead"},
      {"nine digits without a unit", "", 123456789, 1, "", "", nullptr, 1,
       ": cannot be written as EDF+: signal 'Detector': its range 123456789 .. 123456888 has no form"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("channels,Detector\nunits,") + c.unit + "\nrate,10\n";
    // Without these rows the program takes the signal's range from the values themselves.
    if (*c.low) text += std::string("low,") + c.low + "\nhigh," + c.high + "\n";
    std::vector<double> values;
    char row[64];
    for (int i = 0; i < 100; ++i) {
      std::snprintf(row, sizeof row, "%.10g\n", c.first + i * c.increment);
      text += row;
      // The expected value is what the printed text reads back as, not the computed one, because
      // the program sees nothing but the text, rounded to 10 digits.
      values.push_back(std::strtod(row, nullptr));
    }
    rectest::WriteFile(dir / "in.csv", text);
    const std::string out = dir / "out.edf";
    // Takes away what the case before wrote. The run gives no --overwrite, and in a refused case a
    // leftover file would look like output of this run.
    std::remove(out.c_str());
    auto r = Vxhost({"compute", dir / "in.csv", "--channel", "1", "--zero", "0", "--hundred", "1", "-o", out}, dir);
    // A refusal is complete: exit code 1, a message naming the output file and the signal, no step
    // table and no file. The expected text starts with a colon because the file name comes in
    // front of it.
    if (!c.headerUnit) {
      EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out;
      EXPECT_NE(r.err.find(out + c.says), std::string::npos) << c.what << ": " << r.err;
      EXPECT_EQ(r.out, "") << c.what;
      EXPECT_FALSE(rectest::Exists(out)) << c.what;
      continue;
    }
    ASSERT_EQ(r.code, 0) << c.what << ": " << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << ": " << r.out;
    EdfReadBack back(out);
    ASSERT_GE(back.handle, 0) << c.what << ": EDFlib's strict reader refused it";
    const edf_param_struct& p = back.hdr.signalparam[0];
    EXPECT_EQ(Trimmed(p.physdimension), c.headerUnit) << c.what;
    // The header's texts are the numbers the samples were scaled with.
    const std::string header = rectest::ReadFile(out).substr(0, 256 * 4);
    // The count in these 4 bytes includes the annotations, so it is 3 here, and the header takes
    // 256 bytes plus 256 for each signal: the 256 * 4 read above.
    const int ns = std::atoi(header.substr(252, 4).c_str());
    // The signal part of the header holds one field for all signals before the next field begins.
    // Label, transducer and unit take 16 + 80 + 8 = 104 bytes a signal, so the minimums start at
    // ns * 104 and the maximums, 8 bytes further for each signal, at ns * 112. The first entry of
    // both is the Detector's.
    EXPECT_EQ(std::strtod(header.substr(256 + ns * 104, 8).c_str(), nullptr), p.phys_min) << c.what;
    EXPECT_EQ(std::strtod(header.substr(256 + ns * 112, 8).c_str(), nullptr), p.phys_max) << c.what;
    const double step = (p.phys_max - p.phys_min) / 65535;
    const std::vector<double> physical = back.Physical(0);
    // The host holds samples as floats; those are the values written.
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_NEAR(physical[i], static_cast<float>(values[i]) * c.scale, 1.01 * step) << c.what << ", row " << i;
  }

  // The example's CSV copy prints 6 decimals, finer than EDF's 16 bits hold
  // over 5 V; the summary says so. Its EDF original prints none.
  const char* coarser =
      "signal Photometer: -0.10008 .. 5 V, digital step 7.78e-05 V; coarser than the 1e-06 V its "
      "column prints, so its values are rounded to that step";
  // The upper end from CSV follows from the decimals: 65535 steps of 0.0005 A above -0.018 is
  // about 32.75 A. From EDF it is the largest absorbance a source level can give, 5.087 A, with a
  // correspondingly finer step.
  for (const std::string& in : {kExampleCsv, kExampleEdf}) {
    auto r = Vxhost({"compute", in, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "-o", dir / "ex.edf"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    // Compares two truths, so the remark must appear for the CSV copy and must be absent for the
    // EDF original.
    EXPECT_EQ(r.out.find(coarser) != std::string::npos, in == kExampleCsv) << r.out;
    // The computed signal's range: bounded by the source's levels in EDF,
    // as wide as the decimals allow from CSV, whose values have no levels.
    EXPECT_NE(
        r.out.find(in == kExampleCsv ? "  signal Photometer A: -0.01842 .. 32.74906 AU, digital step 0.0005 AU, as "
                                       "wide as steps of half a unit of the last of 3 decimals allow"
                                     : "  signal Photometer A: -0.01799 .. 5.086634 AU, digital step 7.79e-05 AU, from "
                                       "the source's extreme digital levels"),
        std::string::npos)
        << r.out;
    // Both passes write ex.edf and neither gives --overwrite.
    std::remove((dir / "ex.edf").c_str());
  }
}

// The first run types its calibration and saves it. The second gives the setup file in place of
// the readings, output kind and decimals, so whatever the file failed to keep would show as a
// difference.
TEST(ComputeCommand, SavedSetupGivesTheSameResultAgain) {
  ScratchDir dir;
  auto first = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--output",
                       "transmittance", "--decimals", "2", "--save-setup", dir / "setup.json", "-o", dir / "a.csv"},
                      dir);
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_TRUE(rectest::Exists(dir / "setup.json"));
  auto again =
      Vxhost({"compute", kExampleEdf, "--channel", "1", "--setup", dir / "setup.json", "-o", dir / "b.csv"}, dir);
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("calibration: output transmittance (%T), 2 decimals, from " + (dir / "setup.json")),
            std::string::npos)
      << again.out;
  // The same rows; the comment lines say where the calibration came from.
  const std::string a = rectest::ReadFile(dir / "a.csv"), b = rectest::ReadFile(dir / "b.csv");
  EXPECT_NE(a.find("(typed); output transmittance (%T), 2 decimals\n"), std::string::npos);
  EXPECT_NE(b.find("(setup file); output transmittance (%T), 2 decimals\n"), std::string::npos);
  // Compared from the column header on, because the comment lines above it rightly differ in where
  // the calibration came from.
  EXPECT_EQ(a.substr(a.find("time (s)")), b.substr(b.find("time (s)")));
  EXPECT_NE(a.find("\n60.000000,3,"), std::string::npos);
  std::vector<SummaryRow> summary = Summary(again.out);
  ASSERT_EQ(summary.size(), 5u);
  // The blocks' transmittances. The dark block is included this time, since 0 %T is an ordinary
  // value as long as no logarithm is taken.
  const double percent[] = {0, 100, 50, 10, 1};
  for (size_t b = 0; b < 5; ++b) EXPECT_NEAR(summary[b].mean, percent[b], 0.05) << b;
}

// Each case must end with its exit code, its message on the error output, nothing on the standard
// output and no new file in the folder. The fixtures come first, and their names are the complete
// list the folder is compared with afterwards.
TEST(ComputeCommand, BadInputStopsWithOneMessageAndLeavesNothingBehind) {
  ScratchDir dir;
  rectest::WriteFile(dir / "hello.txt", "hello\n");
  // 300 bytes hold the fixed 256-byte part of the header but not the 512 bytes for its two
  // signals, so the file is recognized and then found too short.
  rectest::WriteFile(dir / "cut.edf", rectest::ReadFile(kExampleEdf).substr(0, 300));
  std::string inconsistent = rectest::ReadFile(kExampleEdf);
  // The field is 8 characters at offset 184, and the replacement has the same length, so nothing
  // after it moves. Two signals, one of them the annotations, need 256 * 3 = 768 bytes.
  inconsistent.replace(184, 8, "999     ");  // the header's size, which 2 signals do not give
  rectest::WriteFile(dir / "size.edf", inconsistent);
  rectest::WriteFile(dir / "bad.csv", "channels,A,B\nrate,10\n1,2\n3\n");
  rectest::WriteFile(dir / "word.csv", "channels,A,B\nrate,10\n1,2\n3,four\n");
  rectest::WriteFile(dir / "keep.csv", "old result\n");
  const std::string ok = kExampleEdf;
  // A command line without the leading "compute", the exit code and the texts that must all be in
  // the message. Code 2 goes with options that are misused or left out, such as channel 0 or no
  // -o; code 1 with requests that are well formed but cannot be met, such as a signal the
  // recording does not have.
  struct Bad {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::vector<std::string> says;
  };
  const std::vector<Bad> cases = {
      {"missing recording",
       {dir / "absent.edf", "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "o.csv"},
       1,
       {dir / "absent.edf", "No such file"}},
      {"not a recording",
       {dir / "hello.txt", "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "o.csv"},
       1,
       {dir / "hello.txt", "not a recording"}},
      {"truncated EDF header",
       {dir / "cut.edf", "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "o.csv"},
       1,
       {dir / "cut.edf", "header is truncated"}},
      {"inconsistent EDF header",
       {dir / "size.edf", "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "o.csv"},
       1,
       {dir / "size.edf", "'number of bytes in header record' says 999, but 2 signals need 768"}},
      {"CSV field not a number",
       {dir / "word.csv", "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "o.edf"},
       1,
       {dir / "word.csv" + ":4: field 2 ('B'): 'four' is not a number"}},
      {"CSV row with too few fields",
       {dir / "bad.csv", "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "o.csv"},
       1,
       {dir / "bad.csv" + ":4:", "1 fields"}},
      {"channel out of range",
       {ok, "--channel", "2", "--zero", "0", "--hundred", "1", "-o", dir / "o.csv"},
       1,
       {ok, "has no signal 2"}},
      {"output folder missing",
       {ok, "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "none/o.csv"},
       1,
       {dir / "none/o.csv", "does not exist"}},
      {"output neither CSV nor EDF",
       {ok, "--channel", "1", "--zero", "0", "--hundred", "1", "-o", dir / "o.txt"},
       1,
       {dir / "o.txt", "must end in .csv, .edf or .bdf"}},
      {"0 %T reading not a number",
       {ok, "--channel", "1", "--zero", "dark", "--hundred", "4.8", "--overwrite", "-o", dir / "keep.csv"},
       1,
       {ok + ", signal 1 'Photometer' (V), --zero 'dark' --hundred '4.8': The 0 %T reading is not a number.\n"}},
      {"reading in another unit",
       {ok, "--channel", "1", "--zero", "50 mA", "--hundred", "4.8", "-o", dir / "o.csv"},
       1,
       {"--zero '50 mA'", "The 0 %T reading names a unit other than the source's."}},
      {"reading too long",
       {ok, "--channel", "1", "--zero", "0.05", "--hundred", "4.80000000000", "-o", dir / "o.csv"},
       2,
       {"--hundred '4.80000000000' is longer than 10 characters"}},
      {"100 %T reading not a number",
       {ok, "--channel", "1", "--zero", "0.05", "--hundred", "4,8", "-o", dir / "o.edf"},
       1,
       {"The 100 %T reading is not a number."}},
      {"equal readings",
       {ok, "--channel", "1", "--zero", "1", "--hundred", "1", "-o", dir / "o.edf"},
       1,
       {"The two readings are equal"}},
      {"missing setup file",
       {ok, "--channel", "1", "--setup", dir / "nothing.json", "-o", dir / "o.csv"},
       1,
       {dir / "nothing.json"}},
      {"channel label that matches nothing",
       {ok, "--channel", "one", "--zero", "0", "--hundred", "1", "-o", dir / "o.csv"},
       1,
       {ok + ": --channel 'one': no signal has that label; the signals are 1 'Photometer'"}},
      {"channel 0",
       {ok, "--channel", "0", "--zero", "0", "--hundred", "1", "-o", dir / "o.csv"},
       2,
       {"--channel '0' is not a channel number"}},
      {"reading before its channel",
       {ok, "--zero", "0", "--channel", "1", "--hundred", "1", "-o", dir / "o.csv"},
       2,
       {"--zero comes after the --channel it is for"}},
      {"stretch outside the recording",
       {ok, "--channel", "1", "--zero-from", "125:131", "--hundred", "4.8", "-o", dir / "o.csv"},
       1,
       {ok + ": --zero-from '125:131' lies outside the recording, which runs from 0 to 130 s"}},
      {"stretch reversed",
       {ok, "--channel", "1", "--zero-from", "10:5", "--hundred", "4.8", "-o", dir / "o.csv"},
       2,
       {"--zero-from '10:5' ends before it starts"}},
      {"stretch in a gap",
       {ok, "--channel", "1", "--zero", "0.05", "--hundred-from", "12:28", "-o", dir / "o.csv"},
       1,
       {"--hundred-from '12:28' lies in a gap between block groups"}},
      {"annotation that matches nothing",
       {ok, "--channel", "1", "--zero", "0.05", "--hundred-from", "annotation:Blank", "-o", dir / "o.csv"},
       1,
       {"--hundred-from 'annotation:Blank': no annotation has that text; its annotations are \"Dark (shutter "
        "closed), 0 %T\", \"Blank, 100 %T\""}},
      {"typed and taken reading",
       {ok, "--channel", "1", "--zero", "0.05", "--zero-from", "0:10", "-o", dir / "o.csv"},
       2,
       {"give --zero or --zero-from for a channel, not both"}},
      {"one reading only",
       {ok, "--channel", "1", "--zero", "0", "-o", dir / "o.csv"},
       2,
       {"give the readings for 0 %T and 100 %T"}},
      {"no output", {ok, "--channel", "1", "--zero", "0", "--hundred", "1"}, 2, {"give the output file with -o"}},
  };
  for (const Bad& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "compute");
    auto r = Vxhost(args, dir);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.err;
    for (const std::string& s : c.says) EXPECT_NE(r.err.find(s), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    // Any o.csv, o.edf or temporary file left by this case or an earlier one would show here as an
    // extra name.
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"bad.csv", "cut.edf", "hello.txt", "keep.csv", "size.edf", "word.csv"}))
        << c.what;
  }
  // One case above names this file with --overwrite but has a reading that is not a number. The
  // old content must outlast it: permission to replace is not used until there is a result.
  EXPECT_EQ(rectest::ReadFile(dir / "keep.csv"), "old result\n");
}

// Looks for ways to name a file that already exists: the same path, a detour through ./ or the
// parent folder, a hard link, two options naming one file. The refusals are checked first against
// an unchanged folder, then --overwrite is shown to replace both outputs.
TEST(ComputeCommand, NoFileIsOverwrittenUnasked) {
  ScratchDir dir;
  const std::string in = dir / "in.csv";
  rectest::WriteFile(in, rectest::ReadFile(kExampleCsv));
  // A hard link is the same file under a second name, so comparing paths, even resolved ones,
  // would not find the match.
  ASSERT_EQ(::link(in.c_str(), (dir / "hard.csv").c_str()), 0);
  // Unreadable as a recording: refusals that come before any reading say so.
  rectest::WriteFile(dir / "broken.csv", "channels,A\nrate,10\n1,2\n");
  rectest::WriteFile(dir / "old.csv", "old result\n");
  rectest::WriteFile(dir / "locked.csv", "locked result\n");
  ::chmod((dir / "locked.csv").c_str(), 0444);
  rectest::WriteFile(dir / "setup.json", "{}");
  const std::vector<std::string> calibrated = {"--channel", "1", "--zero", "0.05", "--hundred", "4.8"};
  const std::string via = dir / "../" + dir.path().substr(dir.path().rfind('/') + 1);  // the folder by another path
  // The first argument is the recording and the others are options. They are kept in one list and
  // taken apart in the loop, where the calibration goes between them.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"-o is the recording", {in, "-o", in}, in + ": -o names the recording itself; write to another file"},
      {"-o is the recording through ./", {in, "-o", dir / "./in.csv"}, "-o names the recording itself"},
      {"-o is the recording by another folder path", {in, "-o", via + "/in.csv"}, "-o names the recording itself"},
      {"-o is a hard link to the recording", {in, "-o", dir / "hard.csv"}, "-o names the recording itself"},
      {"-o is the recording, before it is read",
       {dir / "broken.csv", "-o", dir / "broken.csv"},
       "-o names the recording itself"},
      {"--save-setup is the recording",
       {in, "--save-setup", dir / "hard.csv", "-o", dir / "new.csv"},
       "--save-setup names the recording itself"},
      {"-o and --save-setup name one file",
       {in, "--save-setup", dir / "./new.csv", "-o", dir / "new.csv"},
       dir / "new.csv" + ": -o and --save-setup name the same file; give each its own"},
      {"an existing output", {in, "-o", dir / "old.csv"}, dir / "old.csv" + ": exists; give --overwrite to replace it"},
      {"an existing setup file",
       {in, "--save-setup", dir / "setup.json", "-o", dir / "new.csv"},
       dir / "setup.json" + ": exists; give --overwrite to replace it"},
      {"a read-only output, even with --overwrite",
       {in, "--overwrite", "-o", dir / "locked.csv"},
       dir / "locked.csv" + ": exists and is read-only; it is not replaced, even with --overwrite"},
  };
  // Taken once the fixtures are all in place, so that any difference later comes from a run.
  const std::vector<std::string> before = dir.Entries();
  for (const Case& c : cases) {
    std::vector<std::string> args = {"compute", c.args[0]};
    args.insert(args.end(), calibrated.begin(), calibrated.end());
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    auto r = Vxhost(args, dir);
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(dir.Entries(), before) << c.what;
  }
  EXPECT_EQ(rectest::ReadFile(in), rectest::ReadFile(kExampleCsv));
  EXPECT_EQ(rectest::ReadFile(dir / "old.csv"), "old result\n");
  EXPECT_EQ(rectest::ReadFile(dir / "locked.csv"), "locked result\n");

  // With --overwrite, both outputs are replaced.
  std::vector<std::string> args = {"compute", in};
  args.insert(args.end(), calibrated.begin(), calibrated.end());
  args.insert(args.end(), {"--overwrite", "--save-setup", dir / "setup.json", "-o", dir / "old.csv"});
  auto r = Vxhost(args, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // The result's first comment line at the very start of the file shows that the old text was
  // replaced and not added to.
  EXPECT_EQ(rectest::ReadFile(dir / "old.csv").rfind("# vxhost compute result\n", 0), 0u);
  EXPECT_NE(rectest::ReadFile(dir / "setup.json"), "{}");
  // Both files existed before, so replacing them leaves the same set of names, with no temporary
  // file beside them.
  EXPECT_EQ(dir.Entries(), before);
}

// The file a running process has open in `folder` that has no name there,
// as /proc shows it ("/folder/#1234 (deleted)").
bool HasUnnamedFileIn(pid_t pid, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  // Looks at the first 64 descriptors, which is ample for a program with a handful of files open.
  for (int fd = 0; fd < 64; ++fd) {
    char target[4096];
    // readlink does not end the text with a zero, so the string is built from the returned length.
    const ssize_t n = ::readlink((fds + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    // Descriptors that are not open give an error here, and so does a process that has already
    // gone; both simply count as no match.
    if (n <= 0) continue;
    const std::string t(target, static_cast<size_t>(n));
    // The slash after the folder keeps a folder whose name merely begins the same from matching.
    if (t.rfind(folder + "/", 0) == 0 && t.find("(deleted)") != std::string::npos) return true;
  }
  return false;
}

// Kills the program with a signal it cannot handle while its output is open but has no name in the
// folder. The system then discards such a file with the process, so the folder must hold the input
// alone. This is done for both formats.
TEST(ComputeCommand, KilledRunLeavesNothingToCleanUp) {
  ScratchDir dir;
  // Long enough to be killed while it writes: 2 x 10^6 samples.
  rectest::WritePhotometerEdf(dir / "long.edf", 200, 10000);
  for (const char* out : {"out.edf", "out.csv"}) {
    SCOPED_TRACE(out);
    const std::vector<std::string> argv = {VXHOST_EXE,         "compute", dir / "long.edf", "--channel", "1",
                                           "--zero",           "0.05",    "--hundred",      "4.8",       "--save-setup",
                                           dir / "setup.json", "-o",      dir / out};
    std::vector<char*> args;
    // posix_spawn wants an array of writable pointers ended by a null one. The strings belong to
    // argv, which has to stay alive and unchanged until the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // Started directly and not through Vxhost, because the test needs the process number while the
    // program is still running.
    ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    bool writing = false;
    // Looks about every 100 microseconds, up to 20000 times or for at least 2 s, and stops as soon
    // as the file is seen, to leave as much of the run as possible for the kill.
    for (int i = 0; i < 20000 && !writing; ++i) {
      writing = HasUnnamedFileIn(pid, dir.path());
      if (!writing) ::usleep(100);
    }
    ::kill(pid, SIGKILL);
    // The process is killed and waited for before any assertion, because a failing ASSERT returns
    // at once and would leave it running or unreaped.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(writing) << "the job never had its output open";
    // A run that finished by itself would have given its files their names, so it proves nothing
    // about being killed and has to count as a failed setup.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the job ended before it could be killed; make the input longer";
    // Neither the output nor setup.json may have appeared. This also lets the second pass use the
    // same setup name without --overwrite.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"long.edf"});
  }
}

// Refusals that come once the output is being written (the header's, a full
// disk) name the file the user asked for, not its hidden temporary name, and
// leave nothing behind.
TEST(ComputeCommand, LateRefusalsNameTheOutputAndLeaveNothing) {
  ScratchDir dir;
  // The start in 1970 reads without trouble as CSV. It becomes a problem when the EDF+ header is
  // made, which cannot hold a year before 1985.
  rectest::WriteFile(dir / "old.csv", "channels,Detector\nunits,V\nrate,10\nstart,1970-01-01 00:00:00\n0.5\n0.6\n");
  const std::vector<std::string> calibration = {"--channel", "1", "--zero", "0.05", "--hundred", "4.8"};
  // A run that gets as far as its output before it fails. The text is the part of the message that
  // follows the output's name.
  struct Late {
    const char* what;
    std::string input;
    const char* output;
    long fileSizeLimit;  // bytes any one file may reach; 0: none
    std::string says;
  };
  // The limits lie below what the results need. The EDF+ file has 5000 samples in two signals of 2
  // bytes, 20000 bytes before any header. The CSV has 5000 rows, each with more than 8 characters
  // for its time and block alone.
  const Late cases[] = {
      {"start before EDF's years", dir / "old.csv", "old.edf", 0,
       ": EDF+ cannot hold the recording's start 1970-01-01 00:00:00 (its header writes the years 1985 to 2084); write "
       "CSV instead"},
      {"EDF+ cut short", kExampleEdf, "full.edf", 20000, ": "},
      {"CSV cut short", kExampleEdf, "full.csv", 40000, ": could not write all of the result"},
  };
  for (const Late& c : cases) {
    std::vector<std::string> args;
    if (c.fileSizeLimit > 0) {
      if (!rectest::Exists("/usr/bin/prlimit")) GTEST_SKIP() << "util-linux's prlimit is not installed";
      // Ignored, a file-size signal leaves the failing write to report it.
      std::string command = "trap '' XFSZ; exec /usr/bin/prlimit --fsize=" + std::to_string(c.fileSizeLimit) + " " +
                            VXHOST_EXE + " compute '" + c.input + "'";
      // Quoted for the shell, since the whole command is passed to it as one text.
      for (const std::string& a : calibration) command += " '" + a + "'";
      command += " -o '" + (dir / c.output) + "'";
      args = {"/bin/sh", "-c", command};
    } else {
      args = {VXHOST_EXE, "compute", c.input};
      args.insert(args.end(), calibration.begin(), calibration.end());
      args.insert(args.end(), {"-o", dir / c.output});
    }
    // Run takes the program as the first argument, here either vxhost or the shell. The shell's
    // exec hands its process on, so the exit code is still that of vxhost.
    auto r = rectest::Run(args, dir);
    EXPECT_EQ(r.code, 1) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find("vxhost compute: " + (dir / c.output) + c.says), std::string::npos) << c.what << ": " << r.err;
    if (c.fileSizeLimit > 0) {
      EXPECT_NE(r.err.find("(is the disk full, or a file size limit reached?)"), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.err.find(".partial"), std::string::npos) << c.what << ": " << r.err;
    // The old.csv written as a fixture must be the single file in the folder, so neither a cut
    // output nor its temporary file may remain.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.csv"}) << c.what;
  }
}

// The same command runs twice, first with its output captured and then on a terminal made by the
// script tool. Where that tool or a terminal is lacking, the test is skipped after the first half
// has been checked.
TEST(ComputeCommand, ProgressLineShowsOnATerminalOnly) {
  ScratchDir dir;
  const std::vector<std::string> args = {"compute", kExampleEdf, "--channel", "1",  "--zero",
                                         "0.05",    "--hundred", "4.8",       "-o", dir / "a.edf"};
  auto plain = Vxhost(args, dir);
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.err.find("samples/s"), std::string::npos) << plain.err;
  // A carriage return is how a progress line redraws itself, and would clutter a captured log even
  // without the words.
  EXPECT_EQ(plain.err.find('\r'), std::string::npos);

  if (!rectest::Exists("/usr/bin/script"))
    GTEST_SKIP() << "util-linux's script is not installed; no terminal to run in";
  std::string command = std::string(VXHOST_EXE);
  for (const std::string& a : args) command += " '" + a + "'";
  // The first run has already written a.edf, so the second needs leave to replace it.
  command += " --overwrite";
  // script gives the program a terminal and copies what it shows.
  auto onTerminal = rectest::Run({"/usr/bin/script", "-qefc", command + " >/dev/null", "/dev/null"}, dir);
  // Tells a machine without terminals from a failure of the program: only the former is skipped,
  // and any other nonzero code fails the assertion below.
  if (onTerminal.code != 0 && (onTerminal.out + onTerminal.err).find("pseudo-terminal") != std::string::npos)
    GTEST_SKIP() << "this machine gives no pseudo-terminal (no /dev/pts): " << onTerminal.err;
  ASSERT_EQ(onTerminal.code, 0) << onTerminal.out << onTerminal.err;
  // The program's standard output is sent to /dev/null inside the terminal, so what script shows
  // is the error output, where the progress line goes. The final state must be there, with all 5
  // blocks and 5000 samples done.
  EXPECT_NE(onTerminal.out.find("computing: block 5 of 5, 5000 of 5000 samples"), std::string::npos) << onTerminal.out;
}

// The calibration appears in the trace as a slope and an offset: 100 / 4.75 = 21.0526 %T per volt,
// and -0.05 * 21.0526 = -1.05263 %T at 0 V.
TEST(ComputeCommand, TraceNamesEachDeliveredMessageAndDescribesTheCalibration) {
  ScratchDir dir;
  auto r = Vxhost(
      {"compute", kExampleCsv, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--trace", "-o", dir / "a.csv"},
      dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("message \"ChangeUnitsMessage\" (kind 8195"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("message \"ChangeConversionMessage\" (kind 8199"), std::string::npos) << r.err;
  // The calibration 100 x (V - 0.05) / 4.75 as the extension's describer writes it.
  EXPECT_NE(r.err.find("UC.UOffset=-1.05263,UC.UScale=21.0526,"), std::string::npos) << r.err;

  // The same run without --trace, to show that the messages are printed on request and not on
  // every run.
  auto quiet = Vxhost(
      {"compute", kExampleCsv, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "-o", dir / "b.csv"}, dir);
  ASSERT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("ChangeUnitsMessage"), std::string::npos) << quiet.err;
}

TEST(InfoCommand, ListsChannelsBlocksRatesUnitsAndRanges) {
  ScratchDir dir;
  auto r = Vxhost({"info", kExampleCsv}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // Exact pieces of the report, column spacing included, so a change of layout fails here too. The
  // signal's range reads "per block" because block 5 has its own, -0.1 to 0.5 V, while block 2 has
  // the full one.
  const char* expected[] = {
      "photometer.csv: CSV, started 2024-05-01 10:00:00\n",
      "1 of 1 signal at 100/s; 5 blocks in 5 groups; 5000 samples per signal (50 s recorded)\n",
      "       1  Photometer               V                 100            -0.1 .. 5            per block\n",
      "     2      2        30.0000        10.0000       1000  -0.1 .. 5\n",
      "     5      5       120.0000        10.0000       1000  -0.1 .. 0.5\n",
  };
  for (const char* e : expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;

  auto missing = Vxhost({"info", dir / "absent.csv"}, dir);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find(dir / "absent.csv"), std::string::npos) << missing.err;
}

TEST(InfoCommand, RealDiscontinuousFileShowsItsGap) {
  // This recording is not made by the build, so the test is skipped where the shared data is not
  // available.
  SKIP_WITHOUT_SHARED_DATA("test_merged.edf");
  ScratchDir dir;
  auto r = Vxhost({"info", rectest::SharedData("test_merged.edf")}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("EDF+D, started 2014-04-29 10:19:44"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("139 of 139 signals at 512/s; 2 blocks in 2 groups"), std::string::npos) << r.out;
  // The second block starts 43200 s, or 12 hours, after the first, and its 6 s at 512/s are 3072
  // samples.
  EXPECT_NE(r.out.find("     2      2     43200.0000         6.0000       3072\n"), std::string::npos) << r.out;
  // Ranges that hold in every block stand with their signal, not in one line for all 139.
  EXPECT_NE(r.out.find(
                "     139  Status                   n/a               512            0 .. 4352            0 .. 4352\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
