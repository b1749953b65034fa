// The plot's pure pieces on small data: the trace's columns, the y range
// chosen from the steps, the axes' ticks, sizes and formats, where step
// labels go, the key's grid and the caption's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "base/errors.h"
#include "sinks/plot_layout.h"
#include "sinks/plot_trace.h"

namespace vxhost {
namespace {

TEST(PlotAxes, NiceTicksCoverTheRangeInStepsOfOneTwoOrFive) {
  // `most` limits the number of ticks. For 0 to 130 with at most 11, steps of 10 would need 14
  // ticks, so the step is 20 and the ticks run from 0 to 140, 8 of them.
  const struct {
    double low, high;
    int most;
    double first, step;
    int count, decimals;
  } cases[] = {
      {0, 130, 11, 0, 20, 8, 0},         {-0.2, 5.3, 8, -1, 1, 8, 0},
      {0.0, 1.0, 8, 0, 0.2, 6, 1},       {-0.003, 0.004, 8, -0.003, 0.001, 8, 3},
      {2, 2, 8, 1.4, 0.2, 7, 1},  // an empty range is widened
      {99.5, 100.5, 8, 99.4, 0.2, 7, 1},
  };
  for (const auto& c : cases) {
    const Ticks t = NiceTicks(c.low, c.high, c.most);
    EXPECT_NEAR(t.first, c.first, 1e-12) << c.low << " .. " << c.high;
    EXPECT_NEAR(t.step, c.step, 1e-12) << c.low << " .. " << c.high;
    EXPECT_EQ(t.count, c.count) << c.low << " .. " << c.high;
    EXPECT_EQ(t.decimals, c.decimals) << c.low << " .. " << c.high;
    EXPECT_LE(t.count, c.most);
    EXPECT_LE(t.first, std::min(c.low, c.high));
  }
  EXPECT_EQ(PlotNumber(-0.0001, 2), "0.00");
  EXPECT_EQ(PlotNumber(-0.5, 1), "-0.5");
}

TEST(PlotTrace, KeepsMinimumMaximumAndGapsPerColumnInFlatMemory) {
  PlotTrace trace(4, 8);  // 2 s per column
  const double a[] = {1, 5, NAN, 3, 2, 4};
  trace.add(1, 0, 1, a, 6);  // 0..5 s: columns 0, 1, 2
  const double b[] = {7, 6};
  trace.add(2, 6, 1, b, 2);  // 6, 7 s: column 3, a new group
  EXPECT_EQ(trace.column(0).samples, 2);
  EXPECT_EQ(trace.column(0).min, 1);
  EXPECT_EQ(trace.column(0).max, 5);
  // The NaN is counted among the column's samples but kept out of first, minimum and maximum,
  // which come from the 3.
  EXPECT_EQ(trace.column(1).withoutValue, 1);
  EXPECT_EQ(trace.column(1).first, 3);
  EXPECT_EQ(trace.column(1).min, 3);
  EXPECT_FALSE(trace.column(1).joinsPrevious);  // a sample without a value between
  EXPECT_TRUE(trace.column(2).joinsPrevious);
  EXPECT_FALSE(trace.column(3).joinsPrevious);  // another group
  EXPECT_EQ(trace.column(3).last, 6);
  EXPECT_EQ(trace.samples(), 8);
  EXPECT_TRUE(trace.anyValue());
  EXPECT_EQ(EmptyPlotReason(trace, true), "");

  PlotTrace empty(3, 1);
  const double none[] = {NAN, NAN};
  empty.add(1, 0, 10, none, 2);
  EXPECT_FALSE(empty.anyValue());
  EXPECT_EQ(EmptyPlotReason(empty, true), "no sample has a value: %T is at or below 0 throughout");
  EXPECT_EQ(EmptyPlotReason(PlotTrace(3, 1), true), "the recording holds no samples");
}

// The columns as a sample-by-sample loop would fill them.
std::vector<PlotColumn> OneByOne(int columns, double end, const std::vector<std::vector<double>>& blocks,
                                 const std::vector<double>& starts, double rate) {
  std::vector<PlotColumn> out(static_cast<size_t>(columns));
  // Whether the sample just before had a value in the same block; this decides joinsPrevious.
  bool lastValued = false;
  for (size_t b = 0; b < blocks.size(); ++b) {
    lastValued = false;  // every block its own group here
    // Positions are in columns: with 4 columns over 8 s at one sample per second, a sample takes
    // 0.5 of a column and a block starting at 6 s begins at 3.0.
    const double perSample = columns / end / rate, at = starts[b] * columns / end;
    for (size_t i = 0; i < blocks[b].size(); ++i) {
      // The clamp keeps a sample at or past the end in the last column, where floor would give an
      // index one too far.
      const int c = std::clamp(static_cast<int>(std::floor(at + i * perSample)), 0, columns - 1);
      PlotColumn& col = out[static_cast<size_t>(c)];
      const double v = blocks[b][i];
      ++col.samples;
      if (std::isnan(v)) {
        ++col.withoutValue;
        lastValued = false;
        continue;
      }
      // Narrowed before comparing, because the columns' floats are checked for exact equality in
      // the test below.
      const float f = static_cast<float>(v);
      // True at the column's first sample with a value, even when samples without one came before
      // it. Minimum and maximum start from that sample, so the column's initial contents take no
      // part.
      if (col.samples - col.withoutValue == 1) {
        col.min = col.max = col.first = f;
        col.joinsPrevious = lastValued;
      }
      col.min = std::min(col.min, f);
      col.max = std::max(col.max, f);
      col.last = f;
      lastValued = true;
    }
  }
  return out;
}

TEST(PlotTrace, RunsOfSamplesPerColumnGiveWhatASampleBySampleLoopGives) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1, 3);
  // Columns, samples per second and samples per block. The third case puts about 170 samples in a
  // column; the last has 45 samples for 1600 columns, so most columns stay empty.
  for (const auto& [columns, rate, length] : {std::tuple{997, 100.0, 1234}, std::tuple{64, 3.0, 50},
                                              std::tuple{1000, 1000.0, 32767}, std::tuple{1600, 7.0, 9}}) {
    std::vector<std::vector<double>> blocks;
    std::vector<double> starts;
    double t = 0.3;
    for (int b = 0; b < 5; ++b) {
      std::vector<double> v(static_cast<size_t>(length));
      // The first draw decides: below -0.5 on a range from -1 to 3, about one sample in eight,
      // gives no value; otherwise a second draw is the value.
      for (double& x : v) x = value(random) < -0.5 ? NAN : value(random);
      blocks.push_back(v);
      starts.push_back(t);
      t += length / rate + 1.7;  // a gap after each block
    }
    PlotTrace trace(columns, t);
    // The block's number serves as its group, so no column joins across blocks, as OneByOne
    // assumes.
    for (size_t b = 0; b < blocks.size(); ++b)
      trace.add(static_cast<int32_t>(b + 1), starts[b], rate, blocks[b].data(), blocks[b].size());
    const std::vector<PlotColumn> expected = OneByOne(columns, t, blocks, starts, rate);
    for (int c = 0; c < columns; ++c) {
      const PlotColumn& a = trace.column(c);
      const PlotColumn& e = expected[static_cast<size_t>(c)];
      ASSERT_EQ(a.samples, e.samples) << "column " << c << " of " << columns;
      ASSERT_EQ(a.withoutValue, e.withoutValue) << "column " << c;
      if (!e.hasValue()) continue;
      ASSERT_EQ(a.min, e.min) << "column " << c;
      ASSERT_EQ(a.max, e.max) << "column " << c;
      ASSERT_EQ(a.first, e.first) << "column " << c;
      ASSERT_EQ(a.last, e.last) << "column " << c;
      ASSERT_EQ(a.joinsPrevious, e.joinsPrevious) << "column " << c;
    }
  }
}

TEST(PlotTrace, MergedColumnsAreTheUnionOfTheColumnsTheySpan) {
  // The same samples at 1 s and at 2 s per column. Merging pairs gives {1, 2}, {none, 4} and {9,
  // -3}, as coarse holds them directly. Column 1 must come out not joined, since the sample
  // without a value precedes the 4.
  PlotTrace fine(6, 6), coarse(3, 6);
  const double v[] = {1, 2, NAN, 4, 9, -3};
  fine.add(1, 0, 1, v, 6);
  coarse.add(1, 0, 1, v, 6);
  const PlotTrace merged = fine.merged(3);
  ASSERT_EQ(merged.columns(), 3);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(merged.column(c).samples, coarse.column(c).samples) << c;
    EXPECT_EQ(merged.column(c).withoutValue, coarse.column(c).withoutValue) << c;
    EXPECT_EQ(merged.column(c).min, coarse.column(c).min) << c;
    EXPECT_EQ(merged.column(c).max, coarse.column(c).max) << c;
    EXPECT_EQ(merged.column(c).first, coarse.column(c).first) << c;
    EXPECT_EQ(merged.column(c).last, coarse.column(c).last) << c;
    EXPECT_EQ(merged.column(c).joinsPrevious, coarse.column(c).joinsPrevious) << c;
  }
  EXPECT_EQ(fine.merged(6).column(4).max, 9);
}

// 100 columns over 100 s: a dark step of noise up to 6 in 0..20 s, then
// steps at 0, 1 and 2 with a lone spike in the last.
PlotTrace StepsWithDarkNoiseAndASpike() {
  PlotTrace trace(100, 100);
  std::vector<double> v(1000);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = i / 10.0;
    // In the dark step every second sample has no value and the others swing between 0 and 6.
    v[i] = t < 20   ? (i % 2 ? NAN : 3 + 3 * std::sin(static_cast<double>(i)))
           : t < 50 ? 0.01 * std::sin(t)
           : t < 70 ? 1 + 0.01 * std::sin(t)
                    : 2 + 0.01 * std::sin(t);
  }
  v[850] = 40;  // one column in the last step's thirty
  trace.add(1, 0, 10, v.data(), v.size());
  return trace;
}

TEST(PlotRange, TheStepsThatCountChooseItAndNeitherTheDarkStepNorASpikeStretchesIt) {
  const PlotTrace trace = StepsWithDarkNoiseAndASpike();
  // The dark step, 0 to 20 s, is left out of the list, which is how it loses its say in the range.
  const std::vector<Stretch> counting = {{20, 50, "blank"}, {50, 70, "a"}, {70, 100, "b"}};
  ValueRange r;
  ASSERT_TRUE(RobustRange(trace, counting, &r));
  EXPECT_NEAR(r.low, -0.01, 0.002);
  EXPECT_GT(r.high, 2.0);
  EXPECT_LT(r.high, 3.5);  // the spike at 40 left out

  // With no step to count, every column counts: the dark noise too.
  ASSERT_TRUE(RobustRange(trace, {}, &r));
  EXPECT_GT(r.high, 5.5);
  // A step with no value anywhere leaves the others to choose.
  ASSERT_TRUE(RobustRange(trace, {{200, 300, "outside"}, {50, 70, "a"}}, &r));
  // The stretch from 200 s lies past the trace's 100 s and adds nothing; the range is that of step
  // "a" alone, 0.01 to either side of 1.
  EXPECT_NEAR(r.low, 0.99, 0.002);
  EXPECT_NEAR(r.high, 1.01, 0.002);
  EXPECT_FALSE(RobustRange(PlotTrace(10, 10), counting, &r));
  // A step of fewer than five columns keeps its extremes.
  ASSERT_TRUE(RobustRange(trace, {{84, 88, "short"}}, &r));
  EXPECT_EQ(r.high, 40);
}

TEST(PlotSizes, AreParsedInTheFormatsUnitsAndRefusedNamingWhatIsWrong) {
  const struct {
    const char* text;
    PlotFormat format;
    // Pixels for a PNG, points for a PDF or SVG: 11 in * 72 = 792, and 160 mm / 25.4 * 72 =
    // 453.5433.
    double width, height;  // device units
    const char* refusal;   // a part of the message, or nullptr
  } cases[] = {
      {"1600x900", PlotFormat::kPng, 1600, 900, nullptr},
      {"640X360px", PlotFormat::kPng, 640, 360, nullptr},
      {"297x210mm", PlotFormat::kPdf, 841.8898, 595.2756, nullptr},
      {"11x8.5in", PlotFormat::kSvg, 792, 612, nullptr},
      {"160x100mm", PlotFormat::kPdf, 453.5433, 283.4646, nullptr},
      {"300x200", PlotFormat::kPng, 0, 0, "too small for the plot's text; a PNG is at least 640 x 360 pixels"},
      {"150x100mm", PlotFormat::kPdf, 0, 0,
       "too small for the plot's text; a PDF is at least 160 x 100 mm (6.3 x 4 in)"},
      {"6x4in", PlotFormat::kSvg, 0, 0, "an SVG is at least 160 x 100 mm"},
      {"297x210mm", PlotFormat::kPng, 0, 0, "a PNG's size is in pixels"},
      {"1600x900", PlotFormat::kPdf, 0, 0, "a PDF's size is a page's, in mm or in"},
      {"1600.5x900", PlotFormat::kPng, 0, 0, "whole pixels"},
      {"9000x900", PlotFormat::kPng, 0, 0, "at most 8000 x 8000 pixels"},
      {"1600", PlotFormat::kPng, 0, 0, "give WIDTHxHEIGHT"},
      {"x900", PlotFormat::kPng, 0, 0, "give WIDTHxHEIGHT"},
      {"-5x900mm", PlotFormat::kPdf, 0, 0, "give WIDTHxHEIGHT"},
  };
  // Among the refusals, 6x4in fails on its width: 6 in is 152.4 mm, under 160, though 4 in is
  // 101.6 mm and enough.
  for (const auto& c : cases) {
    if (c.refusal) {
      try {
        ParsePlotSize(c.text, c.format);
        ADD_FAILURE() << c.text << " was taken";
      } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find(std::string("--plot-size '") + c.text + "': "), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      }
      continue;
    }
    const PlotSize s = ParsePlotSize(c.text, c.format);
    EXPECT_NEAR(s.width, c.width, 1e-3) << c.text;
    EXPECT_NEAR(s.height, c.height, 1e-3) << c.text;
  }
  EXPECT_EQ(PlotSizeText(DefaultPlotSize(PlotFormat::kPng)), "1000 x 420 px");
  EXPECT_EQ(PlotSizeText(DefaultPlotSize(PlotFormat::kPdf)), "297 x 210 mm");
  EXPECT_EQ(PlotSizeText(ParsePlotSize("11x8.5in", PlotFormat::kPdf)), "11 x 8.5 in");
  // Text stays legible: 11 px at least on a PNG, 8 pt on a page.
  EXPECT_EQ(PlotTextSize(DefaultPlotSize(PlotFormat::kPng), PlotFormat::kPng), 11);
  EXPECT_EQ(PlotTextSize(ParsePlotSize("1600x900", PlotFormat::kPng), PlotFormat::kPng), 16);
  EXPECT_GE(PlotTextSize(ParsePlotSize("160x100mm", PlotFormat::kPdf), PlotFormat::kPdf), 8);
}

TEST(PlotFormats, ComeFromTheNameOrTheWord) {
  PlotFormat f = PlotFormat::kPng;
  EXPECT_TRUE(PlotFormatOfName("a/b.SVG", &f));
  EXPECT_EQ(f, PlotFormat::kSvg);
  EXPECT_TRUE(PlotFormatOfName("b.pdf", &f));
  EXPECT_EQ(f, PlotFormat::kPdf);
  EXPECT_FALSE(PlotFormatOfName("b.bmp", &f));
  EXPECT_FALSE(PlotFormatOfName(".png", &f));
  // The word must be lower-case, unlike a name's ending, which is taken in either case.
  EXPECT_TRUE(PlotFormatOfWord("png", &f));
  EXPECT_EQ(f, PlotFormat::kPng);
  EXPECT_FALSE(PlotFormatOfWord("PNG", &f));
  EXPECT_FALSE(PlotFormatOfWord("jpg", &f));
}

// Whether two placed labels (or numbers) of one row touch.
bool Overlap(double a0, double a1, double b0, double b1) { return a0 < b1 && b0 < a1; }

TEST(StepLabels, AreStaggeredThenNumberedIntoTheKeyAndNeverTouch) {
  // Steps of 10 across 0..100 with labels of 25: every other one needs the
  // second row, and with one row the rest go to the key.
  std::vector<StepLabelSpan> spans;
  for (int k = 0; k < 10; ++k) spans.push_back({10.0 * k, 10.0 * k + 10, 25, 4});
  const std::vector<StepLabelPlan> two = PlaceStepLabels(spans, 0, 100, 2, 1);
  const std::vector<StepLabelPlan> one = PlaceStepLabels(spans, 0, 100, 1, 1);
  int inKey = 0;
  for (const auto* plans : {&two, &one}) {
    for (size_t a = 0; a < spans.size(); ++a) {
      const StepLabelPlan& p = (*plans)[a];
      // A step in the key leaves only its number on the axis, so that is checked instead of the
      // label, with its own width.
      const LabelSlot& slot = p.inKey() ? p.number : p.label;
      const double width = p.inKey() ? spans[a].numberWidth : spans[a].labelWidth;
      // A negative row means that not even the number found room; such a step has nothing that
      // could touch.
      if (slot.row < 0) continue;
      EXPECT_GE(slot.left, 0);
      EXPECT_LE(slot.left + width, 100);
      for (size_t b = 0; b < a; ++b) {
        const StepLabelPlan& q = (*plans)[b];
        const LabelSlot& other = q.inKey() ? q.number : q.label;
        const double otherWidth = q.inKey() ? spans[b].numberWidth : spans[b].labelWidth;
        if (other.row == slot.row) {
          // The margin of 1 on both sides is the gap asked of PlaceStepLabels, so labels that
          // merely don't overlap are not enough.
          EXPECT_FALSE(Overlap(slot.left - 1, slot.left + width + 1, other.left, other.left + otherWidth))
              << a << " and " << b;
        }
      }
    }
  }
  // Label 0 takes 0 to 25 in the first row and label 1 takes 10 to 35 in the second. Label 2, from
  // 20, meets both and goes to the key; label 3, from 30, fits the first row again.
  EXPECT_EQ(two[0].label.row, 0);
  EXPECT_EQ(two[0].label.left, 0);
  EXPECT_EQ(two[1].label.row, 1);
  EXPECT_EQ(two[1].label.left, 10);
  EXPECT_TRUE(two[2].inKey());
  EXPECT_EQ(two[3].label.row, 0);
  for (const StepLabelPlan& p : one) inKey += p.inKey();
  // With one row, the labels at 0, 30 and 60 fit. The one at 90 would have to move left to 75 to
  // end at 100, and there it meets the label ending at 85.
  EXPECT_EQ(inKey, 7);  // all but those of steps 1, 4 and 7
  EXPECT_FALSE(one[0].inKey());
  EXPECT_TRUE(one[1].inKey());

  // The last label moves left to end within the edge; one without room
  // has its number at its step's middle instead.
  const std::vector<StepLabelPlan> last = PlaceStepLabels({{0, 50, 60, 4}, {50, 100, 60, 4}}, 0, 100, 1, 1);
  EXPECT_EQ(last[0].label.left, 0);
  EXPECT_TRUE(last[1].inKey());
  EXPECT_EQ(last[1].number.row, 0);
  // The second label would have to start at 40 to end at 100, inside the first one's 0 to 60. Its
  // number, 4 wide, is centred on the step's middle: 75 - 2 = 73.
  EXPECT_EQ(last[1].number.left, 73);
  EXPECT_EQ(PlaceStepLabels({{90, 100, 25, 4}}, 0, 100, 1, 1)[0].label.left, 75);

  // A label wider than the whole axis goes to the key.
  const std::vector<StepLabelPlan> wide = PlaceStepLabels({{0, 50, 150, 4}}, 0, 100, 2, 1);
  EXPECT_TRUE(wide[0].inKey());
}

TEST(StepKey, FillsRowsOfEqualColumnsAndCountsWhatDoesNotFit) {
  const std::vector<double> widths(28, 90.0);
  // Entries are 90 wide and the count's cell 150, with a gap of 10. As everything fits in ten
  // rows, no count is needed and the columns stay 90 wide: 28 entries in 10 columns take 3 rows.
  KeyGrid g = LayoutKey(widths, 150, 1000, 10, 10);
  EXPECT_EQ(g.columns, 10);  // (1000 + 10) / 100
  EXPECT_EQ(g.rows, 3);
  EXPECT_EQ(g.shown, 28u);
  // Two rows of ten would hold only 20 of the 28, so a cell for the count is needed and its 150
  // sets the width of every column.
  g = LayoutKey(widths, 150, 1000, 2, 10);
  EXPECT_EQ(g.columns, 6);  // the "+ N more" cell is wider: (1000 + 10) / 160
  EXPECT_EQ(g.rows, 2);
  EXPECT_EQ(g.shown, 11u);  // 12 cells, the last for the count
  EXPECT_EQ(LayoutKey({}, 10, 100, 3, 1).rows, 0);
}

TEST(Caption, WrapsBetweenPiecesAndInsideOneOnlyAtSpaces) {
  auto width = [](const std::string& s) { return static_cast<double>(s.size()); };
  // "aaaa; bbbb;" is 11 wide and " cc" would make it 14, over 12. The separator's space is dropped
  // at the break.
  EXPECT_EQ(WrapPieces({"aaaa", "bbbb", "cc"}, "; ", 12, width), (std::vector<std::string>{"aaaa; bbbb;", "cc"}));
  EXPECT_EQ(WrapPieces({"aaaa", "bb"}, "; ", 12, width), (std::vector<std::string>{"aaaa; bb"}));
  // "one two" is 7 wide and "three" would make it 13; "three four" is 10, over 9; "four; x" is 7,
  // so the next piece shares the line with the rest of the first.
  EXPECT_EQ(WrapPieces({"one two three four", "x"}, "; ", 9, width),
            (std::vector<std::string>{"one two", "three", "four; x"}));
}

}  // namespace
}  // namespace vxhost
