// The pieces compute writes with: the EDF+ record plan and writer (read
// back with EDFlib's own strict reader), the CSV result, temporary outputs,
// the summary table and the progress line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "edf_read_back.h"
#include "recordings/computed_range.h"
#include "recordings/csv_result_writer.h"
#include "recordings/decimal_text.h"
#include "recordings/edf_header_number.h"
#include "recordings/edf_plus_writer.h"
#include "recordings/edf_reader.h"
#include "recordings/file_recording.h"
#include "recordings/output_file.h"
#include "recordings/progress_line.h"
#include "recordings/result_summary.h"
#include "test_files.h"

namespace vxhost {
namespace {

using rectest::EdfReadBack;

// What a refusal says, or "" when there is none.
template <typename F>
std::string Refusal(F f) {
  // Only RecordingError is turned into text; another exception passes through and fails the test.
  // With no refusal the result is "", in which a search for the expected words finds nothing, so
  // the check fails as well.
  try {
    f();
  } catch (const RecordingError& e) {
    return e.what();
  }
  return "";
}

TEST(EdfRecordPlan, RecordsHoldWholeSamplesAndGroupsStartRecordsOfTheirOwn) {
  struct Case {
    const char* what;
    double rate;
    std::vector<EdfStretch> stretches;
    bool continuous;
    int32_t spr, duration;
    int64_t records;
  };
  const Case cases[] = {
      {"integer rate: 1 s records", 100, {{5000}}, true, 100, 100000, 50},
      {"12.8/s needs 5 s records", 12.8, {{1408}}, true, 64, 500000, 22},
      {"0.5/s needs 2 s records", 0.5, {{30}}, true, 1, 200000, 30},
      {"2.5 kHz", 2500, {{10000}}, true, 2500, 100000, 4},
      {"a last record filled up", 100, {{5050}}, true, 100, 100000, 51},
      // Each group starts a record; a group of 10.5 s fills its last one up
      // where the next group starts 15 s later.
      {"groups with room to fill up", 100, {{1050, 15}, {1000}}, false, 100, 100000, 21},
      // A gap of 0.2 s leaves no room for 0.5 s of filling: 0.5 s records.
      {"groups closer than a record", 100, {{1050, 10.7}, {1000}}, false, 50, 50000, 41},
  };
  for (const Case& c : cases) {
    EdfRecordPlan plan;
    std::string why;
    ASSERT_TRUE(PlanEdfRecords(c.rate, 2, 2, c.stretches, c.continuous, &plan, &why)) << c.what << ": " << why;
    EXPECT_EQ(plan.samplesPerRecord, c.spr) << c.what;
    EXPECT_EQ(plan.durationTenMicroseconds, c.duration) << c.what;
    EXPECT_EQ(plan.records, c.records) << c.what;
  }
  EdfRecordPlan plan;
  std::string why;
  EXPECT_FALSE(PlanEdfRecords(3.14159, 2, 2, {{1000}}, true, &plan, &why));
  EXPECT_NE(why.find("holds a whole number of samples at 3.14159/s"), std::string::npos) << why;
  // At 12.8/s only records of 5 s and longer hold whole samples; a group of
  // 112.5 s whose next one starts 2 s after it ends has no room for 2.5 s
  // of filling.
  EXPECT_FALSE(PlanEdfRecords(12.8, 2, 2, {{1440, 114.5}, {64}}, false, &plan, &why));
  EXPECT_NE(why.find("--fill-gaps"), std::string::npos) << why;
  EXPECT_FALSE(PlanEdfRecords(1e12, 10, 2, {{1000}}, true, &plan, &why));
  EXPECT_NE(why.find("larger than the 8 MiB"), std::string::npos) << why;
}

// EDF's physical minimum and maximum are 8-character fields: each range is
// rounded outward to texts that fit, in another SI prefix where the unit has
// one and its own loses resolution, or refused with the signal named.
TEST(EdfHeaderRange, RoundsOutwardToEightCharactersInTheBestPrefix) {
  struct Case {
    const char* what;
    double lo, hi;
    const char* unit;
    const char* wantUnit;  // nullptr: refused
    const char* minText;
    const char* maxText;  // for a refusal: what the reason says
  };
  const Case cases[] = {
      {"exact already", -0.2, 3.0, "A", "A", "-0.2", "3"},
      {"a tenth EDFlib prints as 0.299999", 0, 0.3, "V", "V", "0", "0.3"},
      {"outward on both sides", -0.123456789, 123.456789, "V", "V", "-0.12346", "123.4568"},
      {"tiny: micro", 1.23e-5, 4.1e-5, "V", "uV", "12.3", "41"},
      {"from micro to nano", 0.0012345, 0.0045678, "\xC2\xB5V", "nV", "1.2345", "4.5678"},
      {"micro kept where it holds the range", 0.001, 0.005, "\xC2\xB5V", "uV", "0.001", "0.005"},
      {"nine digits: kilo", 123426784, 123455786, "V", "kV", "123426.7", "123455.8"},
      {"small lower end kept in its unit", 0.000012345, 0.5, "V", "V", "0.000012", "0.5"},
      {"not an SI unit keeps it", -1234567.89, 0, "mmHg", "mmHg", "-1234568", "0"},
      {"nine digits without a unit", 123456789, 123456799, "", nullptr, "", "has no form in EDF's 8-character"},
      {"near 1e300", -1e300, 1e300, "V", nullptr, "", "in any SI prefix of V"},
      {"far below any step", 1e-300, 2e-300, "V", nullptr, "", "without losing more than one bit"},
      {"empty range", 1, 1, "V", nullptr, "", "is not a finite range"},
  };
  for (const Case& c : cases) {
    EdfHeaderRange r;
    std::string why;
    const bool fits = FitEdfHeaderRange("Probe", c.unit, c.lo, c.hi, &r, &why);
    ASSERT_EQ(fits, c.wantUnit != nullptr) << c.what << ": " << why;
    if (!fits) {
      EXPECT_EQ(why.rfind("signal 'Probe': its range ", 0), 0u) << c.what << ": " << why;
      EXPECT_NE(why.find(c.maxText), std::string::npos) << c.what << ": " << why;
      continue;
    }
    EXPECT_EQ(r.unit, c.wantUnit) << c.what;
    EXPECT_EQ(r.minText, c.minText) << c.what;
    EXPECT_EQ(r.maxText, c.maxText) << c.what;
    EXPECT_LE(r.min, c.lo * r.scale) << c.what;
    EXPECT_GE(r.max, c.hi * r.scale) << c.what;
    EXPECT_EQ(r.min, std::stod(r.minText)) << c.what;
    EXPECT_EQ(r.max, std::stod(r.maxText)) << c.what;
  }
}

// What EDFlib's strict reader makes of the numbers we choose for the
// 8-character fields: exactly the value we compute with.
TEST(EdfHeaderNumber, AReaderGetsTheValueWeComputeWith) {
  struct Case {
    double x;
    int side;  // -1 outward down, +1 outward up, 0 nearest
    const char* text;
  };
  const Case cases[] = {
      {3.0012, 0, "3.0012"},
      {3.0012, 1, "3.0012"},
      {-0.2, 0, "-0.2"},
      {0.1, -1, "0.1"},
      {123456.78, 1, "123456.8"},
      {123456.78, -1, "123456.7"},
      {-1.23e-5, -1, "-0.00002"},
      {-1.23e-5, 1, "-0.00001"},
      {1e-7, 1, "0.000001"},
      {1e-7, -1, "0"},
      {12345678.4, 1, "12345679"},
      {99999999.5, 0, "99999999"},
      {-8711, 0, "-8711"},
      {5.0866321, 1, "5.086633"},
      {-0.0179121, -1, "-0.01792"},
  };
  rectest::ScratchDir dir;
  std::vector<EdfHeaderNumber> numbers;
  for (const Case& c : cases) {
    EdfHeaderNumber n;
    ASSERT_TRUE(c.side == 0 ? EdfHeaderNumberNearest(c.x, &n) : EdfHeaderNumberOutward(c.x, c.side > 0, &n)) << c.x;
    EXPECT_EQ(n.text, c.text) << c.x;
    if (c.side > 0) {
      EXPECT_GE(n.value, c.x);
    } else if (c.side < 0) {
      EXPECT_LE(n.value, c.x);
    }
    numbers.push_back(n);
  }
  EdfHeaderNumber none;
  EXPECT_FALSE(EdfHeaderNumberOutward(1e8, true, &none));
  EXPECT_FALSE(EdfHeaderNumberNearest(-1e9, &none));
  // Each as a physical maximum above a minimum of -1e7, read back.
  EdfOutputHeader h;
  for (const EdfHeaderNumber& n : numbers) {
    EdfOutputSignal s;
    s.label = "s";
    s.physicalMin = "-99999999";
    s.physicalMax = n.text;
    h.signals.push_back(s);
  }
  h.records = 1;
  {
    EdfPlusWriter w(dir / "numbers.edf", h);
    std::vector<int32_t> record(h.signals.size(), 0);
    w.writeRecord(record.data(), 0);
    w.close();
  }
  EdfReadBack r(dir / "numbers.edf");
  ASSERT_GE(r.handle, 0);
  for (size_t k = 0; k < numbers.size(); ++k)
    EXPECT_EQ(r.hdr.signalparam[k].phys_max, numbers[k].value) << numbers[k].text;
}

TEST(EdfDigitalScale, NearestLevelHalvesAwayFromZeroNeverTheMinimumForAValue) {
  EdfDigitalScale scale;
  EdfHeaderNumber min, max;
  ASSERT_TRUE(ChooseEdfDigitalScale(-0.5, 3.5, -32768, 32767, &scale, &min, &max));
  // The minimum lies at least half a step below the lowest value. That keeps the lowest digital
  // level free, so that a real sample does not round onto it.
  EXPECT_LE(min.value, -0.5 - scale.step * 0.5);
  EXPECT_GE(max.value, 3.5);
  EXPECT_LE(scale.low, -0.5 + scale.step / 2);
  int beyond = 0;
  // NaN is stored as the digital minimum and is not reported as out of range. This is why real
  // values, however low, must end up above -32768.
  EXPECT_EQ(scale.encode(std::nan(""), &beyond), -32768);
  EXPECT_EQ(beyond, 0);
  EXPECT_GT(scale.encode(-0.5, &beyond), -32768);
  EXPECT_EQ(beyond, 0);
  // Levels: the value of each level, a hair above and below, and the half-way points.
  for (int32_t level : {-32767, -100, -1, 0, 1, 12345, 32767}) {
    // The inverse of encode: a level lies level + 32768 steps above physicalMin, so level 0 is
    // 32768 steps up.
    const double v = scale.physicalMin + (static_cast<double>(level) + 32768) * scale.step;
    EXPECT_EQ(scale.encode(v, &beyond), level);
    // 0.49 of a step stays clear of the half-way point, where floating-point error could tip the
    // result to either neighbour.
    EXPECT_EQ(scale.encode(v + 0.49 * scale.step, &beyond), level);
    EXPECT_EQ(scale.encode(v - 0.49 * scale.step, &beyond), level);
  }
  // Far beyond either end: limited, and said so; not onto the minimum.
  EXPECT_EQ(scale.encode(-100, &beyond), -32767);
  // beyond gives the side on which a value was limited: -1 below, 1 above, 0 for a value within
  // reach.
  EXPECT_EQ(beyond, -1);
  EXPECT_EQ(scale.encode(1e300, &beyond), 32767);
  EXPECT_EQ(beyond, 1);
  EXPECT_EQ(scale.encode(-HUGE_VAL, &beyond), -32767);
  EXPECT_EQ(beyond, -1);
  // 0.4 of a step above the maximum still rounds to the top level, so it does not count as beyond.
  EXPECT_EQ(scale.encode(max.value + 0.4 * scale.step, &beyond), 32767);
  EXPECT_EQ(beyond, 0);
  // Halves away from zero, on a scale of whole steps: physicalMin 0, step 1.
  EdfDigitalScale whole;
  whole.physicalMin = 0;
  whole.step = 1;
  whole.digitalMin = 0;
  whole.digitalMax = 100;
  // low is 1 although physicalMin is 0: level 0 is the digital minimum and stays reserved for
  // samples without a value.
  whole.low = 1;
  whole.high = 100;
  EXPECT_EQ(whole.encode(2.5, &beyond), 3);
  EXPECT_EQ(whole.encode(3.5, &beyond), 4);
  EXPECT_EQ(whole.encode(0.5, &beyond), 1);
  // The nearest level would be 0, the reserved minimum, so the value is raised to 1.
  EXPECT_EQ(whole.encode(0.4, &beyond), 1);
  // Away from zero of the digital value, also below it.
  EdfDigitalScale signed_ = whole;
  // Here the digital value is the physical one minus 10, so 9.5 is -0.5 and goes to -1, 10.5 is
  // 0.5 and goes to 1, and 7.5 is -2.5 and goes to -3. Rounding before the offset is applied would
  // turn 9.5 into 10, which is level 0.
  signed_.digitalMin = -10;
  signed_.digitalMax = 10;
  signed_.low = 1;
  signed_.high = 20;
  EXPECT_EQ(signed_.encode(9.5, &beyond), -1);
  EXPECT_EQ(signed_.encode(10.5, &beyond), 1);
  EXPECT_EQ(signed_.encode(7.5, &beyond), -3);
}

// The block encoder gives encode()'s level for every value of a usual
// block, and refuses a block with one value that is NaN or limited, or that
// lies on the digital minimum, wherever in the block it lies.
TEST(EdfDigitalScale, BlockEncoderGivesEncodesLevelsOrRefusesTheBlock) {
  EdfDigitalScale scale;
  EdfHeaderNumber min, max;
  ASSERT_TRUE(ChooseEdfDigitalScale(-0.25, 3.75, -32768, 32767, &scale, &min, &max));
  std::vector<double> usual;
  uint32_t state = 12345;
  for (int i = 0; i < 4001; ++i) {
    state = state * 1664525u + 1013904223u;
    usual.push_back(scale.low + (scale.high - scale.low) * (state >> 8) / 16777216.0);
  }
  // Exactly on levels and on half-way points between them, halves away from zero.
  for (int32_t level : {-32767, -1, 0, 1, 32766, 32767}) {
    const double v = scale.physicalMin + (static_cast<double>(level) + 32768) * scale.step;
    usual.push_back(v);
    if (level < 32767) usual.push_back(v + scale.step / 2);
  }
  for (size_t n : {usual.size(), usual.size() - 1, size_t{1}, size_t{0}}) {
    SCOPED_TRACE(n);
    std::vector<int32_t> levels(n, 7);
    ASSERT_TRUE(EncodeUsualValues(scale, usual.data(), n, levels.data()));
    for (size_t i = 0; i < n; ++i) {
      int beyond = 0;
      ASSERT_EQ(levels[i], scale.encode(usual[i], &beyond)) << usual[i];
    }
  }
  const double onMinimum = scale.physicalMin;
  for (double odd : {std::nan(""), -100.0, 1e300, -HUGE_VAL, HUGE_VAL, onMinimum}) {
    for (size_t at : {size_t{0}, size_t{1}, usual.size() - 1}) {
      SCOPED_TRACE(std::to_string(odd) + " at " + std::to_string(at));
      std::vector<double> block = usual;
      block[at] = odd;
      std::vector<int32_t> levels(block.size());
      EXPECT_FALSE(EncodeUsualValues(scale, block.data(), block.size(), levels.data()));
    }
  }
}

// The levels that bound a computed signal: the source's extremes and the
// six beside 0 %T, kept within its levels; the scale for their values: the
// finite ones' range, the usual one where none is, and steps never coarser
// than half a unit of the last decimal.
TEST(ComputedRange, BoundingLevelsAndTheScaleForTheirValues) {
  // Levels 0 .. 1000 stand for 0 .. 10 V; 0 %T at 2 V (offset -2, scale 1): level 200.
  EXPECT_EQ(BoundingLevels(0, 1000, 0, 0.0, 0.01, -2.0, 1.0),
            (std::vector<int32_t>{0, 1000, 198, 199, 200, 201, 202, 203}));
  // Beside an end they stay within the levels; no scale, no zero level.
  EXPECT_EQ(BoundingLevels(1, 1000, 0, 0.0, 0.01, 0.0, 1.0), (std::vector<int32_t>{1, 1000, 1, 1, 1, 1, 2, 3}));
  EXPECT_EQ(BoundingLevels(0, 1000, 0, 0.0, 0.01, -2.0, 0.0), (std::vector<int32_t>{0, 1000}));

  ComputedScale s;
  ASSERT_TRUE(ChooseComputedScale({std::nan(""), 0.25, 1.5, -0.1}, true, 3, false, true, &s));
  EXPECT_FALSE(s.limited);
  EXPECT_LE(s.min.value, -0.1);
  EXPECT_GE(s.max.value, 1.5);
  EXPECT_LE(s.scale.step, 0.0005);
  // No value at all: the usual absorbance range.
  ASSERT_TRUE(ChooseComputedScale({std::nan(""), std::nan("")}, true, 2, false, true, &s));
  EXPECT_LE(s.min.value, -0.2);
  EXPECT_GE(s.max.value, 3.0);
  // Too wide for 6 decimals in 16 bits: the top comes down to keep the step.
  ASSERT_TRUE(ChooseComputedScale({0.0, 5.0}, true, 6, false, true, &s));
  EXPECT_TRUE(s.limited);
  EXPECT_LE(s.scale.step, 0.5e-6);
  EXPECT_LT(s.high, 0.07);
  // BDF's 24 bits hold the same range whole.
  ASSERT_TRUE(ChooseComputedScale({0.0, 5.0}, true, 6, true, true, &s));
  EXPECT_FALSE(s.limited);
  // Values no level bounds: as wide as the steps allow.
  ASSERT_TRUE(ChooseComputedScale({0.0, 1.0}, false, 1, false, false, &s));
  EXPECT_TRUE(s.limited);
  EXPECT_GT(s.high, 3000);
}

// Digital values go into the file bit for bit, the extremes included, in
// EDF+ and in BDF+, every header field comes back as set, and annotations
// come whole, however long, as EDFlib's strict reader reads them.
TEST(EdfPlusWriter, DigitalRecordsHeaderFieldsAndAnnotationsReadBackExactly) {
  const std::string longText = "a user's note that runs on and on, " + std::string(200, 'x') + " \xC3\xA9nd";
  for (bool bdf : {false, true}) {
    SCOPED_TRACE(bdf ? "BDF+" : "EDF+");
    rectest::ScratchDir dir;
    const std::string path = dir / (bdf ? "out.bdf" : "out.edf");
    const int32_t lo = bdf ? -8388608 : -32768, hi = bdf ? 8388607 : 32767;
    EdfOutputHeader h;
    h.bdf = bdf;
    h.recordSeconds = 0.5;
    h.records = 3;
    h.startDateTime = "2020-01-24 04:05:56";
    h.identification.patientCode = "MCH-0234567";
    h.identification.sex = 'F';
    h.identification.birthYear = 1951;
    h.identification.birthMonth = 8;
    h.identification.birthDay = 2;
    h.identification.patientName = "Haagse Harry";
    h.identification.technician = "Tech";
    h.identification.equipment = "Photometer";
    h.identification.recordingAdditional = "lab 3";
    EdfOutputSignal fast{"D\xC3\xA9tecteur", "\xC2\xB5V", "photodiode", "HP:0.1Hz", "-1", "4", lo, hi, 4};
    EdfOutputSignal slow{"Temperature",
                         "\xC2\xB0"
                         "C",
                         "",
                         "",
                         "20",
                         "40",
                         -100,
                         100,
                         1};
    h.signals = {fast, slow};
    // Six short notes and the long one, all of them in any one record.
    const int64_t notes = 6 * EdfTalBytes(1.25, 0.1, "note 5") + EdfTalBytes(0.5, -1, longText);
    h.annotationBytes =
        EdfAnnotationBytesFor(3, notes, EdfTalBytes(0.5, -1, longText), EdfTimeKeepingBytes(1.3945), bdf);
    std::vector<std::vector<int32_t>> records = {{lo, hi, 0, -1, 7}, {1, 2, 3, 4, -100}, {hi, lo, lo + 1, hi - 1, 100}};
    {
      EdfPlusWriter w(path, h);
      ASSERT_EQ(w.samplesPerRecord(), 5);
      EXPECT_EQ(w.signalOffset(1), 4);
      for (size_t i = 0; i < records.size(); ++i)
        w.writeRecord(records[i].data(), 0.3945 + 0.5 * static_cast<double>(i));
      for (int i = 0; i < 6; ++i) w.annotate(0.3945 + i * 0.25, i % 2 ? 0.1 : -1, "note " + std::to_string(i));
      w.annotate(0.8945, -1, longText);
      w.close();
    }
    EdfReadBack r(path);
    ASSERT_GE(r.handle, 0) << "EDFlib's reader refused the file (filetype " << r.hdr.filetype << ")";
    EXPECT_EQ(r.hdr.filetype, bdf ? EDFLIB_FILETYPE_BDFPLUS : EDFLIB_FILETYPE_EDFPLUS);
    EXPECT_EQ(r.hdr.datarecords_in_file, 3);
    EXPECT_EQ(r.hdr.starttime_subsecond, 3945000);
    EXPECT_EQ(r.hdr.startdate_year, 2020);
    EXPECT_EQ(r.hdr.starttime_second, 56);
    EXPECT_STREQ(r.hdr.patientcode, "MCH-0234567");
    EXPECT_STREQ(r.hdr.gender, "Female");
    EXPECT_STREQ(r.hdr.birthdate, "02 aug 1951");
    EXPECT_STREQ(r.hdr.patient_name, "Haagse Harry");
    EXPECT_STREQ(r.hdr.technician, "Tech");
    EXPECT_STREQ(r.hdr.equipment, "Photometer");
    EXPECT_EQ(std::string(r.hdr.recording_additional).rfind("lab 3", 0), 0u);
    EXPECT_STREQ(r.hdr.signalparam[0].label, "D_tecteur       ");
    EXPECT_STREQ(r.hdr.signalparam[0].physdimension, "uV      ");
    EXPECT_STREQ(r.hdr.signalparam[1].physdimension, "degC    ");
    EXPECT_EQ(std::string(r.hdr.signalparam[0].transducer).rfind("photodiode", 0), 0u);
    EXPECT_EQ(std::string(r.hdr.signalparam[0].prefilter).rfind("HP:0.1Hz", 0), 0u);
    EXPECT_EQ(r.hdr.signalparam[0].dig_min, lo);
    EXPECT_EQ(r.hdr.signalparam[0].dig_max, hi);
    EXPECT_EQ(r.hdr.signalparam[1].smp_in_datarecord, 1);
    std::vector<int> fastBack = r.Digital(0), slowBack = r.Digital(1);
    for (size_t rec = 0; rec < records.size(); ++rec) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(fastBack[rec * 4 + i], records[rec][i]) << rec << ", " << i;
      EXPECT_EQ(slowBack[rec], records[rec][4]) << rec;
    }
    ASSERT_EQ(r.hdr.annotations_in_file, 7);  // none dropped
    // EDFlib counts onsets from the first sample.
    const std::vector<edf_annotation_struct> all = r.Annotations();
    bool sawLong = false, sawLast = false;
    for (const edf_annotation_struct& a : all) {
      sawLong |= a.annotation == longText && a.onset == 5000000;
      sawLast |= std::string(a.annotation) == "note 5" && a.onset == 12500000 && a.duration_l == 1000000;
    }
    EXPECT_TRUE(sawLong) << "the long note, whole, at +0.5 s";
    EXPECT_TRUE(sawLast);
  }
}

// EDF+D: each record at its own onset, as a reader that honours the
// time-keeping annotations sees it.
TEST(EdfPlusWriter, DiscontinuousRecordsKeepTheirOwnOnsets) {
  rectest::ScratchDir dir;
  const std::string path = dir / "gaps.edf";
  EdfOutputHeader h;
  h.discontinuous = true;
  h.recordSeconds = 1;
  h.records = 4;
  EdfOutputSignal s{"Photometer", "V", "", "", "-1", "1", -32768, 32767, 2};
  h.signals = {s};
  h.annotationBytes = EdfAnnotationBytesFor(4, EdfTalBytes(112, 3.5, "Sample B"), EdfTalBytes(112, 3.5, "Sample B"),
                                            EdfTimeKeepingBytes(200), false);
  const double onsets[] = {0, 1, 112.25, 200};
  {
    EdfPlusWriter w(path, h);
    for (double onset : onsets) {
      const int32_t record[2] = {static_cast<int32_t>(onset), -static_cast<int32_t>(onset)};
      w.writeRecord(record, onset);
    }
    w.annotate(112.5, 3.5, "Sample B");
    // A record that goes back, or one of EDF+C that does not follow on, is refused.
    const int32_t record[2] = {0, 0};
    EXPECT_NE(Refusal([&] { w.writeRecord(record, 150); }).find("does not follow the one before"), std::string::npos);
    w.close();
  }
  const auto edf = EdfReader::Open(path);
  ASSERT_EQ(edf->runs().size(), 3u);
  EXPECT_EQ(edf->runs()[0].records, 2);
  EXPECT_DOUBLE_EQ(edf->runs()[1].onsetSeconds, 112.25);
  EXPECT_DOUBLE_EQ(edf->recordOnset(3), 200);
  ASSERT_EQ(edf->annotations().size(), 1u);
  EXPECT_DOUBLE_EQ(edf->annotations()[0].onsetSeconds, 112.5);
  EXPECT_DOUBLE_EQ(edf->annotations()[0].durationSeconds, 3.5);
  EXPECT_EQ(rectest::ReadFile(path).substr(192, 5), "EDF+D");
}

// Records of 0.1 s in three stretches whose onsets are no whole number of
// records apart: every record keeps the onset it was given, to the bit, and
// each annotation goes into the record its onset falls in (the next one
// where that is full), at each record's onset and a hair before it.
TEST(EdfPlusWriter, EachAnnotationGoesIntoTheRecordItsOnsetFallsIn) {
  rectest::ScratchDir dir;
  const std::string path = dir / "stretches.edf";
  EdfOutputHeader h;
  h.discontinuous = true;
  h.recordSeconds = 0.1;
  EdfOutputSignal s{"Photometer", "V", "", "", "-1", "1", -32768, 32767, 1};
  h.signals = {s};
  std::vector<double> onsets;
  for (double start : {0.0, 7.03, 1000.0 / 3})
    for (int r = 0; r < 40; ++r) onsets.push_back(start + r * 0.1);
  h.records = static_cast<int64_t>(onsets.size());
  std::vector<std::pair<double, int64_t>> notes;  // onset, the record it falls in
  for (size_t r = 0; r < onsets.size(); r += 7) {
    notes.push_back({onsets[r], static_cast<int64_t>(r)});
    if (r > 0) notes.push_back({std::nextafter(onsets[r], -1.0), static_cast<int64_t>(r) - 1});
  }
  // Room for two annotations beside the longest time-keeping list.
  int64_t tal = 0, keeping = 0;
  for (const auto& n : notes) tal = std::max(tal, EdfTalBytes(n.first, -1, "at 000"));
  for (double onset : onsets) keeping = std::max(keeping, EdfTimeKeepingBytes(onset));
  h.annotationBytes = EdfAnnotationBytesFor(2, tal, tal, keeping, false);
  {
    EdfPlusWriter w(path, h);
    for (double onset : onsets) {
      const int32_t record[1] = {0};
      w.writeRecord(record, onset);
    }
    for (size_t i = 0; i < notes.size(); ++i) w.annotate(notes[i].first, -1, "at " + std::to_string(i));
    w.close();
  }
  const auto edf = EdfReader::Open(path);
  ASSERT_EQ(edf->runs().size(), 3u);
  for (size_t r = 0; r < onsets.size(); ++r)
    EXPECT_NEAR(edf->recordOnset(static_cast<int64_t>(r)), onsets[r], 1e-7);  // as the file writes times
  ASSERT_EQ(edf->annotations().size(), notes.size());
  for (const EdfAnnotation& a : edf->annotations()) {
    const size_t i = static_cast<size_t>(std::stoi(a.text.substr(3)));
    EXPECT_EQ(a.record, notes[i].second) << a.text << " at " << notes[i].first;
  }
}

TEST(EdfPlusWriter, AnnotationTextsAreUtf8WithBadBytesReplaced) {
  const struct {
    std::string text;
    const char* clean;
    int64_t replaced;
  } cases[] = {
      {"Sample A, 50 %T", "Sample A, 50 %T", 0},
      {"caf\xC3\xA9", "caf\xC3\xA9", 0},
      {"caf\xE9", "caf\xEF\xBF\xBD", 1},  // Latin-1, not UTF-8
      {std::string("a\x14"
                   "b\0c",
                   5),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c",
       2},                                                          // a TAL's own marks
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", 2},                  // an overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},  // a surrogate
  };
  for (const auto& c : cases) {
    int64_t replaced = 0;
    EXPECT_EQ(CleanEdfAnnotationText(c.text, &replaced), c.clean) << c.text;
    EXPECT_EQ(replaced, c.replaced) << c.text;
  }
}

TEST(EdfPlusWriter, AsciiFieldsAsEdfWantsThem) {
  EXPECT_EQ(EdfAscii("\xC2\xB5V", 8), "uV");
  EXPECT_EQ(EdfAscii("\xCE\xBCV", 8), "uV");
  EXPECT_EQ(EdfAscii("\xC2\xB0"
                     "C",
                     8),
            "degC");
  EXPECT_EQ(EdfAscii("\xE2\x84\xA6 ohm", 8), "_ ohm");
  EXPECT_EQ(EdfAscii("a very long label indeed", 16), "a very long labe");
  EXPECT_EQ(EdfAscii("ab\xC2\xB0", 4), "abde");
}

// Every digit as printf writes it: ties to even on the exact binary value,
// subnormals, signed zeros, %g's switch to the exponent form and back.
TEST(DecimalText, SameDigitsAsPrintf) {
  int64_t compared = 0, differ = 0;
  auto one = [&](double v) {
    char ours[kDecimalTextRoom + 1], theirs[kDecimalTextRoom + 1];
    for (int d : {0, 1, 3, 6, 9}) {
      *FixedText(ours, v, d) = '\0';
      std::snprintf(theirs, sizeof theirs, "%.*f", d, v);
      if (std::strcmp(ours, theirs) != 0 && differ++ < 10)
        ADD_FAILURE() << "%." << d << "f of " << v << ": " << ours << " against " << theirs;
    }
    for (int p : {1, 6, 7, 17}) {
      *GeneralText(ours, v, p) = '\0';
      std::snprintf(theirs, sizeof theirs, "%.*g", p, v);
      if (std::strcmp(ours, theirs) != 0 && differ++ < 10)
        ADD_FAILURE() << "%." << p << "g of " << v << ": " << ours << " against " << theirs;
    }
    compared += 9;
  };
  for (double v : {0.0,         -0.0,   0.5,  1.5,           2.5,          -2.5,     0.125,      0.0005,    -0.00049,
                   1e-40,       5e-324, 1e15, 9.99999995e14, 999999.95,    0.0001,   0.00099999, 9999999.5, 1e7,
                   123456789.0, 0.05,   4.8,  1.0 / 3,       std::nan(""), HUGE_VAL, -HUGE_VAL})
    one(v);
  uint64_t seed = 42;
  auto next = [&] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
  for (int i = 0; i < 8000; ++i) {
    uint64_t bits = next();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) one(any);
    one(std::ldexp(static_cast<double>(next() >> 11), -static_cast<int>(next() % 80)) * (next() & 1 ? 1 : -1));
    one(static_cast<float>(static_cast<double>(next() % 2000000) / 1000.0 - 1000));  // source values: floats
    one(static_cast<double>(next() % 100000) * 0.5 / 1000.0);                        // ties at 3 decimals
  }
  EXPECT_EQ(differ, 0) << "of " << compared;
}

TEST(CsvResultWriter, CommentLinesThenRowsWithPrintfsDigitsAndNaN) {
  rectest::ScratchDir dir;
  const std::string path = dir / "out.csv";
  // These values are exact in binary, so the expected file can show them in their short form.
  const float source[] = {0.5f, 0.25f, 0.125f};
  const double output[] = {0.30103, std::nan(""), 2.0};
  CsvResultHeader header;
  // The comma in the title forces quotes around that column's heading in the expected text.
  header.sourceTitle = "Detector, left";
  header.sourceUnit = "V";
  header.outputName = "absorbance";
  header.outputUnit = "A";
  header.decimals = 3;
  header.sampleRate = 100;
  header.startDateTime = "2024-05-01 10:00:00";
  header.notes = {"calibration: 0 %T = 0.05 V"};
  {
    CsvResultWriter w(path, header);
    // Block 4 starts at 30 s, and at 100/s the rows follow each other by 0.01 s. The three
    // decimals apply to the output column only; source values are written with up to seven
    // significant digits.
    w.writeBlock(4, 30.0, source, output, 3);
    w.close();
  }
  EXPECT_EQ(rectest::ReadFile(path),
            "# vxhost compute result\n"
            "# start: 2024-05-01 10:00:00\n"
            "# rate: 100/s\n"
            "# calibration: 0 %T = 0.05 V\n"
            "# computed columns: 4\n"
            "time (s),block,\"Detector, left (V)\",absorbance (A)\n"
            "30.000000,4,0.5,0.301\n"
            "30.010000,4,0.25,NaN\n"
            "30.020000,4,0.125,2.000\n");

  // Many rows, past the buffer, of awkward numbers: every digit as printf writes it.
  std::vector<float> src;
  std::vector<double> out;
  uint32_t seed = 7;
  // A 32-bit generator divided by 2^32 gives numbers from 0 up to, but not including, 1.
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) / 4294967296.0; };
  for (int i = 0; i < 60000; ++i) {
    // The exponent runs from -6 to 5, and subtracting 0.5 gives both signs, so rows need both
    // plain and exponent forms.
    src.push_back(static_cast<float>((next() - 0.5) * std::pow(10.0, static_cast<int>(next() * 12) - 6)));
    // Each 97th output is negative zero, whose sign printf keeps.
    out.push_back(i % 97 == 0 ? -0.0 : (next() - 0.3) * std::pow(10.0, static_cast<int>(next() * 8) - 3));
  }
  src[1] = 1e-40f;  // a subnormal
  out[2] = 0.0005;  // a half to round
  out[3] = -0.00049;
  for (int decimals : {0, 3, 9}) {
    header.decimals = decimals;
    header.notes.clear();
    {
      CsvResultWriter w(path, header);
      w.writeBlock(32767, 1234.5, src.data(), out.data(), src.size());
      w.close();
    }
    std::string expected;
    char row[256];
    for (size_t i = 0; i < src.size(); ++i) {
      // Builds the rows independently with printf's own formats; sample i lies i / 100 s after the
      // block's start at 1234.5 s.
      std::snprintf(row, sizeof row, "%.6f,32767,%.7g,%.*f\n", 1234.5 + i / 100.0, src[i], decimals, out[i]);
      expected += row;
    }
    const std::string text = rectest::ReadFile(path);
    // Finds the column heading, then the line break after it, so the comparison starts at the
    // first data row and leaves the comment lines out.
    const size_t rows = text.find("\n", text.find("time (s)")) + 1;
    // Compared inside EXPECT_TRUE so that a difference does not print 60000 rows twice.
    EXPECT_TRUE(text.compare(rows, std::string::npos, expected) == 0) << decimals << " decimals";
  }
}

TEST(PendingOutput, NothingReachesTheFinalNameUnlessCommittedAndNothingIsReplacedUnasked) {
  using Naming = PendingOutput::Naming;
  for (Naming naming : {Naming::kUnnamedWherePossible, Naming::kPartialFile}) {
    SCOPED_TRACE(naming == Naming::kPartialFile ? "partial file" : "unnamed file");
    rectest::ScratchDir dir;
    const std::string final = dir / "result.csv";
    rectest::WriteFile(final, "old");
    {
      PendingOutput out(final, /*overwrite=*/true, naming);
      // Only writePath() is written and commit() is not called, so leaving the block must discard
      // this text and keep the old file.
      rectest::WriteFile(out.writePath(), "half");
      // An unnamed file is not in the folder at all; a partial file is hidden and names its writer.
      EXPECT_EQ(dir.Entries().size(), out.unnamed() ? 1u : 2u);
      if (!out.unnamed()) {
        EXPECT_EQ(dir.Entries()[0].rfind(".result.csv.partial-" + std::to_string(::getpid()) + "-", 0), 0u);
      }
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"result.csv"});
    EXPECT_EQ(rectest::ReadFile(final), "old");
    {
      PendingOutput out(final, /*overwrite=*/true, naming);
      rectest::WriteFile(out.writePath(), "new");
      out.commit();
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"result.csv"});
    EXPECT_EQ(rectest::ReadFile(final), "new");

    // A new name without --overwrite; one that appears meanwhile is kept.
    {
      PendingOutput out(dir / "fresh.csv", false, naming);
      rectest::WriteFile(out.writePath(), "fresh");
      out.commit();
    }
    EXPECT_EQ(rectest::ReadFile(dir / "fresh.csv"), "fresh");
    {
      PendingOutput out(dir / "raced.csv", false, naming);
      rectest::WriteFile(out.writePath(), "ours");
      // The name was free when the output was constructed and is taken before the commit. The
      // commit must therefore check again, refuse, and leave the other file as it is.
      rectest::WriteFile(dir / "raced.csv", "theirs");
      EXPECT_NE(Refusal([&] { out.commit(); }).find("raced.csv: appeared while the job ran; give --overwrite"),
                std::string::npos);
    }
    EXPECT_EQ(rectest::ReadFile(dir / "raced.csv"), "theirs");
    // The exact list also shows that the refused commit left no temporary file behind.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fresh.csv", "raced.csv", "result.csv"}));

    // Through a symbolic link, the file it names is replaced, not the link.
    ASSERT_EQ(::symlink("result.csv", (dir / "link.csv").c_str()), 0);
    {
      PendingOutput out(dir / "link.csv", true, naming);
      rectest::WriteFile(out.writePath(), "through the link");
      out.commit();
    }
    EXPECT_EQ(rectest::ReadFile(final), "through the link");
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report a regular file even with the
    // link intact.
    ASSERT_EQ(::lstat((dir / "link.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

TEST(PendingOutput, RefusesMissingFoldersExistingFilesAndReadOnlyOnes) {
  rectest::ScratchDir dir;
  rectest::WriteFile(dir / "old.csv", "old");
  rectest::WriteFile(dir / "locked.csv", "locked");
  ::chmod((dir / "locked.csv").c_str(), 0444);
  struct Case {
    std::string path;
    bool overwrite;
    std::string says;
  };
  const std::vector<Case> cases = {
      {dir / "no/such/folder/result.csv", true, "the folder '" + (dir / "no/such/folder") + "' does not exist"},
      {dir / "old.csv", false, dir / "old.csv" + ": exists; give --overwrite to replace it"},
      {dir.path(), true, "names a folder, not a file"},
      {dir / "", true, "names a folder, not a file"},
  };
  for (const Case& c : cases)
    EXPECT_NE(Refusal([&] { PendingOutput out(c.path, c.overwrite); }).find(c.says), std::string::npos) << c.path;
  EXPECT_NE(Refusal([&] {
              PendingOutput out(dir / "locked.csv", true);
            }).find(": exists and is read-only; it is not replaced, even with --overwrite"),
            std::string::npos);
  EXPECT_EQ(rectest::ReadFile(dir / "old.csv"), "old");
  EXPECT_EQ(rectest::ReadFile(dir / "locked.csv"), "locked");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"locked.csv", "old.csv"}));
}

TEST(PendingOutput, PartialFilesOfDeadJobsGoAndThoseOfLiveOnesStay) {
  rectest::ScratchDir dir;
  const std::string final = dir / "result.edf";
  // A job that is still writing: a child holding its partial file.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t live = ::fork();
  if (live == 0) {
    {
      PendingOutput out(final, false, PendingOutput::Naming::kPartialFile);
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      (void)!::read(release[0], &c, 1);
    }
    // Ends the child without its copy of dir being destroyed, which would delete the folder under
    // the parent. The inner block has by then destroyed out, since _Exit runs no destructors.
    std::_Exit(0);
  }
  char c;
  // Waits for the child's byte, so its partial file is known to exist before the test goes on.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // A job that was killed: its partial file stays, nobody holds it.
  const pid_t killed = ::fork();
  // SIGKILL cannot be caught, so the destructor of out does not run and its partial file stays in
  // the folder.
  if (killed == 0) {
    PendingOutput out(final, false, PendingOutput::Naming::kPartialFile);
    ::raise(SIGKILL);
  }
  ::waitpid(killed, nullptr, 0);
  ASSERT_EQ(dir.Entries().size(), 2u);
  {
    // Constructing a new output for the same name is what clears the dead job's file away.
    PendingOutput ours(final, false, PendingOutput::Naming::kPartialFile);
    const std::vector<std::string> now = dir.Entries();
    // Again two, but now the live job's file and ours. The count alone could not tell this from
    // the state before, so the loop looks for the killed process's number in the names.
    ASSERT_EQ(now.size(), 2u) << "the killed job's partial file is still there, or the live one's is gone";
    for (const std::string& e : now) EXPECT_EQ(e.find("-" + std::to_string(killed) + "-"), std::string::npos) << e;
  }
  // Ours went with its block, as it was not committed; the live job's file remains until that
  // child is released.
  EXPECT_EQ(dir.Entries().size(), 1u);
  (void)!::write(release[1], &c, 1);
  ::waitpid(live, nullptr, 0);
  EXPECT_EQ(dir.Entries().size(), 0u);
}

TEST(ResultSummary, MeansAndLimitsLeaveOutSamplesWithoutAValue) {
  const double nan = std::nan("");
  BlockResult a, dark;
  a.block = 1;
  a.group = 1;
  // Three of the five samples have a value, so the mean is (1 + 3 + 2) / 3 = 2; counting the NaN
  // samples would give 1.2.
  const double values[] = {nan, 1.0, 3.0, nan, 2.0};
  a.add(values, 5);
  EXPECT_EQ(a.samples, 5);
  EXPECT_EQ(a.withoutValue, 2);
  EXPECT_DOUBLE_EQ(a.mean(), 2.0);
  EXPECT_DOUBLE_EQ(a.min, 1.0);
  EXPECT_DOUBLE_EQ(a.max, 3.0);
  dark.block = 2;
  dark.group = 2;
  const double none[] = {nan, nan};
  dark.add(none, 2);
  // A block of nothing but NaN has no mean or limits, and the table shows dashes for them.
  EXPECT_FALSE(dark.hasValues());

  FILE* f = std::tmpfile();
  PrintResultTable(f, {a, dark}, 2);
  // Reading starts again at the top of the same stream the table was written to.
  std::rewind(f);
  std::string text;
  char line[256];
  while (std::fgets(line, sizeof line, f)) text += line;
  std::fclose(f);
  EXPECT_NE(text.find("     1      1        0.000          5       2.00       1.00       3.00         2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("     2      2        0.000          2          -          -          -         2\n"),
            std::string::npos)
      << text;
  // The totals add up to 5 + 2 = 7 samples and 2 + 2 = 4 without a value. The mean stays at 2.00
  // because the second block contributes no values.
  EXPECT_NE(text.find("   all                              7       2.00       1.00       3.00         4\n"),
            std::string::npos)
      << text;
}

TEST(ProgressLine, ShowsBlocksSamplesRateAndTimeLeftOnlyWhenAsked) {
  FILE* quiet = std::tmpfile();
  {
    ProgressLine p(quiet, "computing", 3, 300);
    p.update(3, 300);
  }
  EXPECT_EQ(std::ftell(quiet), 0) << "wrote to a file that is not a terminal";
  std::fclose(quiet);

  FILE* f = std::tmpfile();
  {
    ProgressLine p(f, "computing", 3, 300, /*force=*/true);
    p.update(3, 300);
  }
  std::rewind(f);
  std::string text(4096, '\0');
  text.resize(std::fread(&text[0], 1, text.size(), f));
  std::fclose(f);
  EXPECT_NE(text.find("\rcomputing: block 3 of 3, 300 of 300 samples, "), std::string::npos) << text;
  EXPECT_NE(text.find("samples/s, 0:00 left"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\r');  // the line is cleared at the end
}

}  // namespace
}  // namespace vxhost
