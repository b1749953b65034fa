// Per-step statistics and the summary files, on small known data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include <nlohmann/json.hpp>

#include "steps/step_summary.h"

namespace vxhost {
namespace {

// Checks the statistics of a step from the arithmetic up to the files that report them. StepStats
// is compared with plain computations over the same samples, both when fed in runs and when made
// in one call. Summarise then sends one block of outputs and readings through a StepSummary and
// returns the filled StepTable. The later tests query that table, print it, and wrap it in a
// FileSummary for CSV and JSON. Outputs and readings are counted apart throughout, since a sample
// may lack one and have the other.
TEST(StepStats, AgreeWithATwoPassComputationAcrossRunsAndSkipTheSamplesWithoutValue) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(1e4, 0.01);  // a large mean and a small spread
  std::vector<double> all, allReadings;
  StepStats stats;
  // The runs add up to 2704 samples and include a single one and an empty one, the edge cases of
  // joining runs. The three runs longer than 2 each lose one output and one reading, which leaves
  // 2701 of both.
  for (size_t run : {1u, 0u, 700u, 3u, 2000u}) {
    std::vector<double> out(run);
    std::vector<float> readings(run);
    // The value is rounded to float first and that result is kept for comparison, so both sides
    // work from identical numbers.
    for (float& r : readings) allReadings.push_back(r = static_cast<float>(noise(random) / 1e4));
    if (run > 2) {
      readings[2] = NAN;  // a reading that is no number counts nowhere
      // The run's readings are the last ones in the list, so end - run + 2 is its index 2; for the
      // run of 3 that is the final element. The erase must follow the loop that appended them.
      allReadings.erase(allReadings.end() - static_cast<long>(run) + 2);
    }
    for (double& v : out) all.push_back(v = noise(random));
    // Index 1 here and index 2 for the readings: no sample loses both, so a count shared between
    // the two would show up as wrong.
    if (run > 2) out[1] = NAN;
    if (run > 2) all.erase(all.end() - static_cast<long>(run) + 1);
    stats.add(out.data(), readings.data(), run);
  }
  double mean = 0, squares = 0;
  for (double v : all) mean += v;
  mean /= static_cast<double>(all.size());
  for (double v : all) squares += (v - mean) * (v - mean);
  EXPECT_EQ(stats.samples, 2704);
  EXPECT_EQ(stats.withoutValue, 3);
  EXPECT_EQ(stats.valued(), static_cast<int64_t>(all.size()));
  EXPECT_NEAR(stats.mean, mean, 1e-9);
  EXPECT_NEAR(stats.sd(), std::sqrt(squares / static_cast<double>(all.size() - 1)), 1e-9);
  // Compared exactly, as a minimum is one of the inputs and involves no rounding.
  EXPECT_EQ(stats.min, *std::min_element(all.begin(), all.end()));
  EXPECT_EQ(stats.readings, 2701);
  double readingMean = 0, readingSquares = 0;
  for (double r : allReadings) readingMean += r;
  readingMean /= static_cast<double>(allReadings.size());
  for (double r : allReadings) readingSquares += (r - readingMean) * (r - readingMean);
  EXPECT_NEAR(stats.readingMean, readingMean, 1e-12);
  EXPECT_NEAR(stats.readingSquares, readingSquares, 1e-12);

  StepStats one;
  const double v = 3;
  const float r = 1;
  one.add(&v, &r, 1);
  // The spread divides by the count less one, which is 0 for a single sample, so there is no sd to
  // give.
  EXPECT_TRUE(std::isnan(one.sd()));
}

// Each sum in sample order, the outputs' and the readings' in passes of
// their own: what one pass over both must give bit for bit, whichever of
// the two begins first.
StepStats TwoPasses(const std::vector<double>& outputs, const std::vector<float>& readings) {
  const size_t n = outputs.size();
  StepStats run;
  size_t first = 0;
  while (first < n && std::isnan(outputs[first])) ++first;
  // The samples skipped before the first value are already without one, so the count starts there
  // and not at 0.
  size_t noValue = first;
  if (first < n) {
    // Sums are taken of differences from the first value, which keeps them small when the mean is
    // large beside the spread. For 5, 7, 9 the shift is 5, sum is 6 and squares 20, giving the
    // mean 5 + 6 / 3 = 7 and the sum of squares 20 - 36 / 3 = 8.
    const double shift = outputs[first];
    double sum = 0, squares = 0, low = shift, high = shift;
    for (size_t i = first + 1; i < n; ++i) {
      if (std::isnan(outputs[i])) {
        ++noValue;
        continue;
      }
      // The value held so far goes first: std::min and std::max return their first argument on a
      // tie, which decides the sign when 0.0 meets -0.0.
      low = std::min(low, outputs[i]);
      high = std::max(high, outputs[i]);
      sum += outputs[i] - shift;
      squares += (outputs[i] - shift) * (outputs[i] - shift);
    }
    // Counts the first value too, though the loop starts after it, since its difference from the
    // shift is 0. It is at least 1 here, so the divisions hold.
    const double k = static_cast<double>(n - noValue);
    run.min = low;
    run.max = high;
    run.mean = shift + sum / k;
    // Rounding can leave the difference slightly below 0 when the values are nearly equal, and a
    // square root of that would be NaN.
    run.sumSquares = std::max(0.0, squares - sum * sum / k);
  }
  size_t count = 0;
  double shift = 0, sum = 0, squares = 0;
  for (size_t i = 0; i < n; ++i) {
    // Readings drop infinities as well as NaN, while the outputs above drop NaN alone.
    if (!std::isfinite(readings[i])) continue;
    // The first finite reading becomes the shift before its own difference is taken, so it adds 0
    // to both sums but is counted.
    if (count++ == 0) shift = readings[i];
    const double d = static_cast<double>(readings[i]) - shift;
    sum += d;
    squares += d * d;
  }
  // With no finite reading the fields keep their initial values, and nothing is divided by 0. The
  // outputs do the same when none has a value.
  if (count > 0) {
    run.readingMean = shift + sum / static_cast<double>(count);
    run.readingSquares = std::max(0.0, squares - sum * sum / static_cast<double>(count));
  }
  run.samples = static_cast<int64_t>(n);
  run.withoutValue = static_cast<int64_t>(noValue);
  run.readings = static_cast<int64_t>(count);
  return run;
}

TEST(StepStats, OnePassOverOutputsAndReadingsGivesWhatTwoPassesGiveBitForBit) {
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.7, 0.3);
  const struct {
    const char* what;
    size_t n, outputsWithoutValueFirst, readingsNotNumbersFirst;
  } cases[] = {
      {"both from the first sample", 1000, 0, 0},
      {"the outputs begin later", 1000, 37, 2},
      {"the readings begin later", 1000, 3, 41},
      {"no output has a value", 50, 50, 0},
      {"no reading is a number", 50, 0, 50},
      {"one sample", 1, 0, 0},
      {"nothing", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> outputs(c.n);
    std::vector<float> readings(c.n);
    for (size_t i = 0; i < c.n; ++i) {
      // Beyond the leading gap, every 17th output and every 23rd reading is missing too, at
      // different places, so the two also part ways in mid-run.
      outputs[i] = i < c.outputsWithoutValueFirst || i % 17 == 5 ? NAN : noise(random);
      readings[i] = i < c.readingsNotNumbersFirst ? (i % 2 ? INFINITY : NAN)
                    : i % 23 == 7                 ? -INFINITY
                                                  : static_cast<float>(noise(random));
    }
    const StepStats want = TwoPasses(outputs, readings);
    const StepStats got = StepStats::Of(outputs.data(), readings.data(), c.n);
    EXPECT_EQ(got.samples, want.samples);
    EXPECT_EQ(got.withoutValue, want.withoutValue);
    EXPECT_EQ(got.readings, want.readings);
    // Bytes are compared because == would pass 0.0 against -0.0 and fail a NaN against itself.
    // Fields that were never filled must match as well.
    for (auto [a, b] : {std::pair{got.mean, want.mean},
                        {got.sumSquares, want.sumSquares},
                        {got.min, want.min},
                        {got.max, want.max},
                        {got.readingMean, want.readingMean},
                        {got.readingSquares, want.readingSquares}})
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " against " << b;
  }
  // Zeros of both signs: of two equal values the first stays the minimum
  // and the maximum, as std::min and std::max keep it.
  for (const std::vector<double>& zeros : {std::vector<double>{0.0, -0.0, -0.0}, {-0.0, 0.0, 0.0}}) {
    const std::vector<float> readings(zeros.size(), 1.0f);
    const StepStats got = StepStats::Of(zeros.data(), readings.data(), zeros.size());
    EXPECT_EQ(std::signbit(got.min), std::signbit(zeros[0]));
    EXPECT_EQ(std::signbit(got.max), std::signbit(zeros[0]));
  }
}

// Three steps over one block of 100 samples at 10/s: outputs are absorbances
// of readings that stand for 10 %T, except where they have no value.
StepTable Summarise(int withoutValueInSecond) {
  std::vector<BlockInfo> blocks(1);
  blocks[0].length = 100;
  StepTable t;
  t.signal = "Photometer A";
  t.unit = "A";
  // Offset 0 and scale 80: a reading of 0.125 gives 10 %T, whose absorbance 2 - log10(10) is 1,
  // the output used below.
  t.calibration = {0, 80};  // %T = 80 x reading
  // At 10 samples a second these steps hold 40, 40 and 20 samples, the second one starting at
  // sample 40.
  t.steps = {{0, 4, "Blank, 100 %T"}, {4, 8, "dark"}, {8, 10, "end"}};
  StepSummary summary(t, blocks, 10);
  std::vector<double> out(100, 1.0);
  std::vector<float> readings(100, 0.125f);
  // Sample 40 is the first of the step "dark". Its reading of 0 stays a valid number at 0 %T, so
  // it counts in the mean %T although the output is missing.
  for (int i = 40; i < 40 + withoutValueInSecond; ++i)
    out[static_cast<size_t>(i)] = NAN, readings[static_cast<size_t>(i)] = 0.0f;
  summary.addBlock(0, out.data(), readings.data(), out.size());
  return summary.table();
}

TEST(StepSummary, FillsEachStepAndFlagsOverFivePercentWithoutAValue) {
  const StepTable two = Summarise(2);  // 2 of 40: 5 %, no warning
  EXPECT_EQ(two.stats[0].samples, 40);
  EXPECT_EQ(two.stats[1].withoutValue, 2);
  EXPECT_EQ(two.stats[2].samples, 20);
  EXPECT_EQ(two.total.samples, 100);
  EXPECT_FALSE(NeedsNoValueWarning(two.stats[1]));
  EXPECT_DOUBLE_EQ(two.stats[1].mean, 1.0);
  // The mean %T counts the dark readings, so its absorbance is above the
  // mean of the absorbances.
  EXPECT_NEAR(two.meanTransmittance(1), 10.0 * 38 / 40, 1e-5);
  // The 38 samples at 10 %T and two at 0 average 9.5 %T, so this is about 1.022, against 1.0 for
  // the mean of the absorbances.
  EXPECT_NEAR(two.absorbanceOfMeanT(1), 2 - std::log10(9.5), 1e-6);
  EXPECT_NEAR(two.absorbanceOfMeanT(0), 1.0, 1e-6);
  const StepTable three = Summarise(3);
  // Three of 40 is 7.5 %; the limit itself, 5 %, does not yet warn.
  EXPECT_TRUE(NeedsNoValueWarning(three.stats[1]));

  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  PrintStepTable(out, three);
  // The buffer and its size are only sure to be up to date after a flush or close, so the stream
  // is closed before they are read. The buffer then belongs to the caller and must be freed.
  std::fclose(out);
  const std::string printed(text, size);
  free(text);
  EXPECT_NE(printed.find("dark  (!)"), std::string::npos) << printed;
  EXPECT_NE(printed.find("warning: step 'dark' (4.000 to 8.000 s): 3 of 40 samples (7.5 %) have no value"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("the whole recording"), std::string::npos) << printed;

  // A step that reads below the 0 %T reading says so, and its numbers
  // without a value say that in words.
  out = open_memstream(&text, &size);
  PrintStepTable(out, Summarise(40));
  std::fclose(out);
  const std::string dark(text, size);
  free(text);
  EXPECT_NE(dark.find("warning: step 'dark' (4.000 to 8.000 s) reads at the 0 %T reading: its mean %T is 0, which "
                      "has no absorbance"),
            std::string::npos)
      << dark;
  EXPECT_NE(
      dark.find(
          "      40  no value  no value  no value  no value        40      0.00      0.00     no value  dark  (!)"),
      std::string::npos)
      << dark;
  EXPECT_EQ(dark.find("NaN"), std::string::npos) << dark;

  // Readings below the 0 %T reading: below, not at.
  StepTable below = Summarise(40);
  // The table keeps statistics of the raw readings and applies the calibration when asked, so a
  // change after the summary still takes effect. The dark step moves from 0 to -1 %T and the first
  // step from 10 to 9, still above zero.
  below.calibration.offset = -1;  // the dark step at -1 %T
  EXPECT_TRUE(below.readsBelowZero(1));
  EXPECT_FALSE(below.readsAtZero(1));
  EXPECT_TRUE(std::isnan(below.absorbanceOfMeanT(1)));
  EXPECT_FALSE(below.readsBelowZero(0));
  out = open_memstream(&text, &size);
  PrintStepTable(out, below);
  std::fclose(out);
  const std::string belowText(text, size);
  free(text);
  EXPECT_NE(belowText.find("reads below the 0 %T reading: its mean %T is -1, which has no absorbance"),
            std::string::npos)
      << belowText;
}

TEST(SummaryFile, CsvAndJsonHoldEveryStepWithEmptyOrNullWhereThereIsNoValue) {
  StepTable t = Summarise(40);  // the dark step has no value at all
  t.zero = ReadingNumber{"0", 0, "V", "typed", false, 0, 0};
  // The text and the mean carry 1.2500003 but the value is 1.25, which shows which of them each
  // format writes.
  t.hundred = ReadingNumber{"1.2500003", 1.25, "V", "the mean over annotation:Blank", true, 1.2500003, 500};
  // Both the file name here and the label "Blank, 100 %T" contain a comma, so the CSV must quote
  // them to keep its columns.
  FileSummary f{"run, 1.edf", "run-absorbance.edf", {t}, {"0 %T: 0.05 V, typed"}};
  const std::string csv = SummaryText({f}, SummaryFormat::kCsv);
  EXPECT_EQ(
      csv.substr(0, csv.find('\n')),
      "recording,signal,step,start_s,end_s,label,samples,no_value,mean,sd,min,max,unit,absorbance_of_mean_T,mean_T,"
      "sd_T,zero_reading,hundred_reading,reading_unit,zero_from,hundred_from,warning");
  // The dark step's readings are 0: its mean %T is 0, its sd 0.
  EXPECT_NE(csv.find("\"run, 1.edf\",Photometer A,1,0,4,\"Blank, 100 %T\",40,0,1,0,1,1,A,1,10,0,0,1.25,V,typed,"
                     "the mean over annotation:Blank,\n"),
            std::string::npos)
      << csv;
  // Mean, sd, min, max and the absorbance are empty for want of any output, yet mean_T and sd_T
  // are 0 because the readings exist. The warnings are codes joined by a semicolon, which needs no
  // quoting; the JSON has them as sentences.
  EXPECT_NE(csv.find("\"run, 1.edf\",Photometer A,2,4,8,dark,40,40,,,,,A,,0,0,0,1.25,V,typed,the mean over "
                     "annotation:Blank,reads_at_the_0_T_reading;no_value_over_5_percent\n"),
            std::string::npos)
      << csv;

  const auto json = nlohmann::json::parse(SummaryText({f}, SummaryFormat::kJson));
  const auto& steps = json["files"][0]["signals"][0]["steps"];
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1]["label"], "dark");
  EXPECT_TRUE(steps[1]["mean"].is_null());
  EXPECT_TRUE(steps[1]["absorbance_of_mean_T"].is_null());
  EXPECT_EQ(steps[1]["no_value"], 40);
  EXPECT_DOUBLE_EQ(steps[2]["mean"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(steps[0]["mean_T"].get<double>(), 10.0);
  EXPECT_DOUBLE_EQ(steps[0]["sd_T"].get<double>(), 0.0);
  EXPECT_EQ(steps[1]["warning"], "reads at the 0 %T reading; more than 5 % of the samples have no value");
  EXPECT_EQ(json["files"][0]["readings"][0], "0 %T: 0.05 V, typed");
  const auto& values = json["files"][0]["reading_values"][0];
  EXPECT_EQ(values["signal"], "Photometer A");
  EXPECT_DOUBLE_EQ(values["hundred"]["value"].get<double>(), 1.25);
  EXPECT_EQ(values["hundred"]["unit"], "V");
  EXPECT_EQ(values["hundred"]["from"], "the mean over annotation:Blank");
  EXPECT_DOUBLE_EQ(values["hundred"]["mean"].get<double>(), 1.2500003);
  EXPECT_EQ(values["hundred"]["samples"], 500);
  // The key is left out altogether, not written as null.
  EXPECT_FALSE(values["zero"].contains("mean")) << "a typed reading has no mean";

  // Has no value until a call returns true, so it is read only after one that did.
  SummaryFormat format;
  EXPECT_TRUE(SummaryFormatOf("a/B.JSON", &format));
  EXPECT_EQ(format, SummaryFormat::kJson);
  EXPECT_FALSE(SummaryFormatOf("b.txt", &format));
  // A name that is nothing but the extension is refused, while the case of the letters does not
  // matter.
  EXPECT_FALSE(SummaryFormatOf(".csv", &format));
}

}  // namespace
}  // namespace vxhost
