// Stretches of recording time, the samples they hold and the steps of a
// summary, on a fixture of two block groups with a gap between them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "commands/options.h"
#include "readings/where.h"
#include "recordings/file_recording.h"
#include "recordings/memory_recording.h"
#include "steps/steps.h"

namespace vxhost {
namespace {

// Checks how times in seconds become samples, on two block groups that cover 0 to 3 s and 10 to 12
// s at 10 samples a second. Annotations, fixed intervals, groups or blocks yield labelled
// stretches, and a StepIndex ties such stretches to the blocks. A place given on the command line
// takes its own path: it is parsed, resolved against the recording into sample spans, and averaged
// over them. The gap and the recording's end are where most of the rules show.
constexpr double kRate = 10;

// Group 1: 0 .. 3 s in two blocks (20 and 10 samples); group 2: 10 .. 12 s.
std::vector<BlockInfo> TwoGroups() {
  std::vector<BlockInfo> blocks(3);
  blocks[0].group = 1, blocks[0].startSeconds = 0, blocks[0].length = 20;
  blocks[1].group = 1, blocks[1].startSeconds = 2, blocks[1].length = 10;
  blocks[2].group = 2, blocks[2].startSeconds = 10, blocks[2].length = 20;
  return blocks;
}

// Writes each span as block:first+count, so "0:11+9" is nine samples of block 0 from sample 11 on.
std::string Spans(const std::vector<SampleSpan>& spans) {
  std::string s;
  for (const SampleSpan& p : spans)
    s += (s.empty() ? "" : " ") + std::to_string(p.block) + ":" + std::to_string(p.first) + "+" +
         std::to_string(p.count);
  return s;
}

TEST(Stretches, HoldTheSamplesFromTheirStartUpToTheirEnd) {
  const struct {
    double start, end;
    const char* spans;
  } cases[] = {
      {0, 3, "0:0+20 1:0+10"},       // a whole group across its two blocks
      {1.05, 2.05, "0:11+9 1:0+1"},  // starts and ends between samples
      {1.1, 1.2, "0:11+1"},          // sample 11 at 1.1 s in, 12 at 1.2 s out
      {3, 10, ""},                   // the gap
      {2.5, 11, "1:5+5 2:0+10"},     // across the gap
      {11.85, 40, "2:19+1"},         // past the end
      {5, 5, ""},                    // empty
  };
  // A sample belongs to a stretch when start <= its time < end. From 1.05 to 2.05 s that is
  // samples 11 to 19 of block 0 and the one at 2.0 s, the first of block 1.
  for (const auto& c : cases)
    EXPECT_EQ(Spans(SpansOf(c.start, c.end, TwoGroups(), kRate)), c.spans) << c.start << ":" << c.end;
  // The last block starts at 10 s and holds 20 samples, 2 s more.
  EXPECT_DOUBLE_EQ(RecordingEndSeconds(TwoGroups(), kRate), 12.0);
}

TEST(Steps, AnnotationsWithoutADurationRunToTheNextOneOrTheEndOfTheirGroup) {
  // The second number is the duration, negative where there is none. Only a later note that has
  // none either ends such a marker: "Sample A" runs to 12 s although "Past the end" starts at
  // 11.5.
  const std::vector<TimedAnnotation> notes = {
      {0, -1, "Group 1 recorded at +0 s"},  // vxhost's own: not a step
      {0, -1, "Dark"},
      {1, -1, "Blank"},           // stops Dark at 1 s, runs to the group's end
      {1.5, 0.5, "Flash"},        // its own stretch, within Blank's, stops nothing
      {5, -1, "Sample A"},        // in the gap: starts with group 2
      {11, 0, "BAD_no_value"},    // vxhost's own
      {11.5, 5, "Past the end"},  // holds the last 5 samples
  };
  const std::vector<Stretch> steps = AnnotationSteps(notes, TwoGroups(), kRate);
  // Seven notes less the host's own two.
  ASSERT_EQ(steps.size(), 5u);
  const struct {
    const char* label;
    double start, end;
  } expected[] = {
      {"Dark", 0, 1}, {"Blank", 1, 3}, {"Flash", 1.5, 2}, {"Sample A", 10, 12}, {"Past the end", 11.5, 16.5}};
  for (size_t k = 0; k < steps.size(); ++k) {
    EXPECT_EQ(steps[k].label, expected[k].label);
    EXPECT_DOUBLE_EQ(steps[k].startSeconds, expected[k].start) << expected[k].label;
    EXPECT_DOUBLE_EQ(steps[k].endSeconds, expected[k].end) << expected[k].label;
  }
}

// Markers that share an onset all run to the next marker that starts
// later, and finding it costs no more when many share one: four times the
// annotations take about four times as long, not sixteen.
TEST(Steps, MarkersThatShareAnOnsetRunToTheNextLaterOneInLinearTime) {
  const std::vector<TimedAnnotation> notes = {{0, -1, "A"}, {0, -1, "B"}, {0, 5, "D"}, {2, -1, "C"}};
  const std::vector<Stretch> steps = AnnotationSteps(notes, TwoGroups(), kRate);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_DOUBLE_EQ(steps[0].endSeconds, 2);
  EXPECT_DOUBLE_EQ(steps[1].endSeconds, 2);
  EXPECT_DOUBLE_EQ(steps[2].endSeconds, 5);
  EXPECT_DOUBLE_EQ(steps[3].endSeconds, 3);

  auto fastest = [](size_t n) {
    std::vector<TimedAnnotation> many;
    // All markers but the last share onset 0 and end at the one at 2 s. A search that walked over
    // the equal onsets again for each marker would be at its slowest here.
    for (size_t k = 0; k < n; ++k) many.push_back({k < n - 1 ? 0.0 : 2.0, -1, "Marker"});
    double best = HUGE_VAL;
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      const std::vector<Stretch> made = AnnotationSteps(many, TwoGroups(), kRate);
      // The best of three rounds is the one least disturbed by other load on the machine.
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      EXPECT_EQ(made.size(), n);
    }
    return best;
  };
  const double small = fastest(20000), large = fastest(80000);
  // Linear work gives a ratio near 4 and quadratic work one near 16, so 10 tells them apart with
  // room for noise.
  EXPECT_LT(large / small, 10) << small << " s for 20000 markers at one onset, " << large << " s for 80000";
}

TEST(Steps, HostAnnotationsAreKnownByTheirTexts) {
  for (const std::string& own : {GroupStartText(12, "43200"), std::string(kNoValueText), std::string(kPaddingText),
                                 std::string("vxhost: absorbance of Photometer"), std::string("0 %T = 0.05 V (typed)"),
                                 std::string("100 %T = 4.8 V (setup file)"), std::string("BAD_blink"),
                                 std::string("No value"), std::string("Padding, not recorded")})
    EXPECT_TRUE(IsHostAnnotation(own)) << own;
  // Near misses: a letter for the group number, a text cut short, "100 %T" that is not at the
  // start, and lower case where the host writes capitals.
  for (const char* theirs : {"Group A recorded at +1 s", "Group 1", "Blank, 100 %T", "bad electrode", "no value"})
    EXPECT_FALSE(IsHostAnnotation(theirs)) << theirs;
}

TEST(Steps, IntervalsGroupsAndBlocks) {
  const std::vector<Stretch> every4 = IntervalSteps(4, TwoGroups(), kRate);
  ASSERT_EQ(every4.size(), 2u);  // 4-8 s and 12-16 s hold nothing
  EXPECT_EQ(every4[0].label, "0-4 s");
  EXPECT_EQ(every4[1].label, "8-12 s");
  // The last step ends with the recording, at 12 s, not at 15.
  const std::vector<Stretch> every5 = IntervalSteps(5, TwoGroups(), kRate);
  ASSERT_EQ(every5.size(), 2u);
  EXPECT_EQ(every5[1].label, "10-12 s");
  EXPECT_DOUBLE_EQ(every5[1].endSeconds, 12);
  // A step much shorter than the gap does not walk through it.
  EXPECT_EQ(IntervalSteps(0.5, TwoGroups(), kRate).size(), 6u + 4u);
  // Steps of 1 ms are shorter than the 100 ms between samples, so only those that hold a sample
  // are kept: 30 in the first group and 20 in the second.
  EXPECT_EQ(IntervalSteps(1e-3, TwoGroups(), kRate).size(), 50u);

  const std::vector<Stretch> groups = GroupSteps(TwoGroups(), kRate);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].label, "group 1");
  EXPECT_DOUBLE_EQ(groups[0].endSeconds, 3);
  EXPECT_DOUBLE_EQ(groups[1].startSeconds, 10);
  // One step for each block, even though the first two belong to the same group.
  EXPECT_EQ(BlockSteps(TwoGroups(), kRate).size(), 3u);

  const StepIndex index(every4, TwoGroups(), kRate);
  EXPECT_EQ(index.samplesOf(0), 30);
  EXPECT_EQ(index.samplesOf(1), 20);
  // The argument is a block, not a step: block 1 lies wholly in the step 0-4 s with its 10
  // samples, while step 1 would have 20.
  ASSERT_EQ(index.partsOf(1).size(), 1u);
  EXPECT_EQ(index.partsOf(1)[0].count, 10);
}

TEST(Where, ParsesTheTwoFormsAndRefusesTheRest) {
  Where w = ParseWhere("--zero-from", "0.5:9.5");
  EXPECT_EQ(w.kind, Where::Kind::kSeconds);
  EXPECT_DOUBLE_EQ(w.startSeconds, 0.5);
  EXPECT_DOUBLE_EQ(w.endSeconds, 9.5);
  // Only the colon after "annotation" separates; later ones belong to the text.
  w = ParseWhere("--zero-from", "annotation:Dark: shutter closed");
  EXPECT_EQ(w.kind, Where::Kind::kAnnotation);
  EXPECT_EQ(w.text, "Dark: shutter closed");

  const struct {
    const char* text;
    const char* says;
  } bad[] = {
      {"10", "is not a stretch"},
      {"a:b", "is not a stretch"},
      {"1:", "is not a stretch"},
      {"-1:5", "starts before the recording"},
      {"5:5", "ends before it starts"},
      {"9:2", "ends before it starts"},
      {"annotation:", "give the annotation's text"},
      {"1:inf", "is not a stretch"},
  };
  // Each refusal must name the option and the text as typed, as well as the reason. An empty
  // stretch such as 5:5 is an error here, whereas SpansOf just finds no samples in it.
  for (const auto& b : bad) {
    try {
      ParseWhere("--hundred-from", b.text);
      ADD_FAILURE() << b.text << " was accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find("--hundred-from '" + std::string(b.text) + "'"), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }
}

std::string ResolveError(const std::string& text, const std::vector<TimedAnnotation>& notes = {}) {
  try {
    ResolveWhere(ParseWhere("--zero-from", text), "--zero-from", "run.edf", TwoGroups(), kRate, notes);
  } catch (const RecordingError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(Where, NamesNoSamplesOutsideTheRecordingInAGapOrForAnUnknownText) {
  const std::vector<TimedAnnotation> notes = {{0, -1, "Group 1 recorded at +0 s"}, {0, -1, "Dark"}, {1, -1, "Blank"}};
  EXPECT_EQ(ResolveError("0:12"), "accepted");
  // Half a sample is 0.05 s at this rate, and 12.04 is 0.04 s past the end.
  EXPECT_EQ(ResolveError("0:12.04"), "accepted");  // within half a sample of the end
  EXPECT_EQ(ResolveError("annotation:Blank", notes), "accepted");
  // Overlap is not enough: 11 to 12 s does hold samples, but the stretch runs a full second past
  // the end.
  EXPECT_EQ(ResolveError("11:13"),
            "run.edf: --zero-from '11:13' lies outside the recording, which runs from 0 to 12 s "
            "(`vxhost info run.edf` lists its blocks)");
  EXPECT_NE(ResolveError("12:13").find("lies outside the recording"), std::string::npos);
  // Within 0 to 12 s as a whole, but from 3 to 10 s there are no samples.
  EXPECT_NE(ResolveError("4:9.5").find("lies in a gap between block groups"), std::string::npos);
  // The list leaves out "Group 1 recorded at +0 s", which is the host's own note.
  EXPECT_EQ(ResolveError("annotation:Blanc", notes),
            "run.edf: --zero-from 'annotation:Blanc': no annotation has that text; its annotations are \"Dark\", "
            "\"Blank\"");
  EXPECT_NE(ResolveError("annotation:Dark").find("the recording has no annotations of its own"), std::string::npos);

  const std::vector<SampleSpan> blank = ResolveWhere(ParseWhere("--hundred-from", "annotation:Blank"), "--hundred-from",
                                                     "run.edf", TwoGroups(), kRate, notes);
  // "Blank" runs from 1 s to its group's end at 3 s: the second half of block 0 and all of block
  // 1.
  EXPECT_EQ(Spans(blank), "0:10+10 1:0+10");
}

TEST(Where, MeanOfASignalOverItsSpans) {
  MemoryRecording rec("mean.csv");
  rec.addSignal("A", "V", kRate, -10, 10).addSignal("B", "mV", kRate, -10, 10);
  std::vector<float> a(20), b(20, 7.0f);
  // Each value equals its index, so the mean reveals which samples were read.
  for (int i = 0; i < 20; ++i) a[i] = static_cast<float>(i);
  rec.addBlock(1, 0, {a, b});
  // Changed after the first block was added, so the NaN is meant for the second block, the one
  // read below.
  b[3] = NAN;
  rec.addBlock(1, 2, {a, b});
  const SignalMean m = MeanOver(rec, 0, {{0, 4, 4}, {1, 0, 2}});  // 4 5 6 7 and 0 1
  EXPECT_EQ(m.samples, 6);
  EXPECT_DOUBLE_EQ(m.mean, 23.0 / 6);
  // Samples 2, 3 and 4 with a NaN at 3: it drops out of the count as well as the sum.
  const SignalMean skipNaN = MeanOver(rec, 1, {{1, 2, 3}});
  EXPECT_EQ(skipNaN.samples, 2);
  EXPECT_DOUBLE_EQ(skipNaN.mean, 7.0);
  // A span with nothing but NaN has no mean, and that is reported as an error instead of a number.
  EXPECT_THROW(MeanOver(rec, 1, {{1, 3, 1}}), RecordingError);
}

}  // namespace
}  // namespace vxhost
