// The plot as drawn: the example recording's figure against a committed
// reference PNG and the words of its SVG against a committed list, the
// words of its PDF as pdftotext reads them, and figures with many steps,
// small sizes and no values, whose texts must all be whole, inside the
// figure and clear of each other.
//
// In the PNG every pixel outside the texts must match the reference
// exactly; inside each text only the ink's bounding box is compared, to a
// pixel, so that a font renderer's hinting may vary.
// VX_UPDATE_REFERENCE=1 rewrites the references instead of comparing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/host.h"
#include "recordings/file_recording.h"
#include "sinks/plot.h"
#include "steps/step_summary.h"
#include "support/png_image.h"

namespace vxhost {
namespace {

// Unset, empty and "0" mean compare; another value rewrites the references.
bool Updating() {
  const char* update = std::getenv("VX_UPDATE_REFERENCE");
  return update && *update && std::string(update) != "0";
}

std::string Output(const std::string& name) { return std::string(VX_WORKFLOW_OUTPUT_DIR) + "/" + name; }
std::string Reference(const std::string& name) { return std::string(VX_WORKFLOW_REFERENCE_DIR) + "/" + name; }

// ASSERT_TRUE leaves only Save: the calling test is marked failed but runs on. Binary mode keeps
// the bytes as given, which the PNG and PDF need.
void Save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// A file that can't be opened gives an empty string, so a missing reference shows up as a
// difference from the whole text, not as an error of its own.
std::string Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The example computed as compute does it, with typed readings, and the
// summary's means of its annotated steps.
struct ExampleFigure {
  PlotDescription description;
  std::vector<double> values;
  std::vector<BlockInfo> blocks;
  // perBlock[b] holds the computed values of blocks[b]; trace() pairs them by index.
  std::vector<std::vector<double>> perBlock;
  double rate = 0;

  ExampleFigure() {
    // Blocks, rate and annotations are taken from the recording first, because it is handed over
    // to the host below and can't be relied on here afterwards.
    std::unique_ptr<FileRecording> recording = OpenRecording(std::string(VX_EXAMPLE_DIR) + "/photometer.edf");
    blocks = recording->blocks();
    rate = recording->signals()[0].sampleRate;
    const std::vector<TimedAnnotation> notes = RecordingAnnotations(*recording);
    Host host;
    host.loadBundle(VX_DEFAULT_BUNDLE);
    host.attachRecording(std::move(recording));
    ChannelSetup setup;
    setup.zeroReading = "0.05";
    setup.fullReading = "4.8";
    setup.decimals = 3;
    // EXPECT throughout the constructor, since ASSERT can't be used in one. A failure here is
    // reported under whichever test first calls Example().
    EXPECT_EQ(host.setUpChannel(1, setup), kConversionAccepted);
    PlotDescription& d = description;
    d.title = "photometer.edf: Photometer A, the absorbance of 'Photometer'";
    d.caption = {"photometer.edf, recorded 2024-05-01 10:00:00", "0 %T = 0.05 V (typed)", "100 %T = 4.8 V (typed)"};
    d.groups = GroupSteps(blocks, rate);
    StepTable table;
    table.steps = AnnotationSteps(notes, blocks, rate);
    EXPECT_EQ(table.steps.size(), 5u);
    StepSummary summary(table, blocks, rate);
    for (size_t b = 0; b < blocks.size(); ++b) {
      // The host numbers blocks from 1, the vectors from 0.
      perBlock.push_back(host.computedValues(1, static_cast<int16_t>(b + 1)));
      // The summary takes readings beside the values; NaNs of the same length are passed because
      // the figure needs no readings, only the mean absorbances.
      const std::vector<float> readings(perBlock.back().size(), NAN);
      summary.addBlock(b, perBlock.back().data(), readings.data(), readings.size());
    }
    for (size_t k = 0; k < table.steps.size(); ++k) {
      const StepStats& s = summary.table().stats[k];
      d.steps.push_back(PlotStep{table.steps[k], s.mean, !NeedsNoValueWarning(s)});
    }
  }

  PlotTrace trace(PlotFormat format, const PlotSize& size) const {
    // Built anew on each call because the number of columns depends on format and size; the time
    // axis ends at the recording's end, gaps included.
    PlotTrace t(PlotTraceColumns(format, size), RecordingEndSeconds(blocks, rate));
    for (size_t b = 0; b < blocks.size(); ++b)
      t.add(blocks[b].group, blocks[b].startSeconds, rate, perBlock[b].data(), perBlock[b].size());
    return t;
  }
};

const ExampleFigure& Example() {
  // Built on the first call and shared by the tests of this process. It is const, so a test that
  // needs another description copies it first, as the one with a given range does.
  static const ExampleFigure example;
  return example;
}

// Every text whole within the figure and clear of every other.
void ExpectTextsInsideAndApart(const std::vector<PlotText>& texts, double width, double height,
                               const std::string& what) {
  for (size_t a = 0; a < texts.size(); ++a) {
    const PlotText& t = texts[a];
    EXPECT_TRUE(t.left >= 0 && t.top >= 0 && t.right <= width && t.bottom <= height)
        << what << ": '" << t.text << "' at " << t.left << "," << t.top << " .. " << t.right << "," << t.bottom
        << " leaves the figure";
    for (size_t b = 0; b < a; ++b) {
      const PlotText& u = texts[b];
      // Boxes that share an edge count as apart: one ending at 40 and one starting at 40 pass.
      const bool apart = t.right <= u.left || u.right <= t.left || t.bottom <= u.top || u.bottom <= t.top;
      EXPECT_TRUE(apart) << what << ": '" << t.text << "' overlaps '" << u.text << "'";
    }
  }
}

bool Drawn(const std::vector<PlotText>& texts, const std::string& text) {
  for (const PlotText& t : texts)
    if (t.text == text) return true;
  return false;
}

// A prefix match, for texts whose end the caller does not know: "3 (" finds the key entry of step
// 3 whatever times follow, and not that of step 13.
bool DrawnStartingWith(const std::vector<PlotText>& texts, const std::string& text) {
  for (const PlotText& t : texts)
    if (t.text.compare(0, text.size(), text) == 0) return true;
  return false;
}

bool DrawnWithin(const std::vector<PlotText>& texts, const std::string& text) {
  for (const PlotText& t : texts)
    if (t.text.find(text) != std::string::npos) return true;
  return false;
}

TEST(ExamplePlotImage, MatchesTheReferenceButForTheInkOfItsTexts) {
  const std::string reference = Reference("photometer-plot.png");
  const std::string actualPath = Output("photometer-plot_actual.png");
  const std::string diffPath = Output("photometer-plot_diff.png");
  const PlotSize size = DefaultPlotSize(PlotFormat::kPng);
  std::vector<PlotText> texts;
  const std::string png =
      RenderPlot(PlotFormat::kPng, size, Example().trace(PlotFormat::kPng, size), Example().description, &texts);
  // Guards what follows: with few or no texts the loops over them would prove little.
  ASSERT_GT(texts.size(), 20u);
  // Checked before the update branch, so a rewrite of the reference also tests the layout.
  ExpectTextsInsideAndApart(texts, size.width, size.height, "the example");
  if (Updating()) {
    Save(reference, png);
    GTEST_SKIP() << "reference rewritten: " << reference << " (look at it and commit it)";
  }
  // Saved first and read back through the same reader as the reference, so both images are decoded
  // alike; the file also stays for inspection when the test fails.
  Save(actualPath, png);
  tbtest::RgbImage actual, expected;
  std::string error;
  ASSERT_TRUE(tbtest::ReadPng(actualPath, &actual, &error)) << error;
  ASSERT_TRUE(tbtest::ReadPng(reference, &expected, &error)) << error << "; make it with VX_UPDATE_REFERENCE=1";
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  // Each text's cell: its box widened to whole pixels.
  struct Cell {
    // Right and bottom are exclusive. A text from 10.3 to 42.6 gives 9 to 44: rounded outwards to
    // 10 and 43, then a pixel more on each side for ink that spills over its box.
    int left, top, right, bottom;
    uint32_t background;
  };
  // cells[k] belongs to texts[k]; the ink loop further down names the text by that index.
  std::vector<Cell> cells;
  for (const PlotText& t : texts)
    cells.push_back({static_cast<int>(std::floor(t.left)) - 1, static_cast<int>(std::floor(t.top)) - 1,
                     static_cast<int>(std::ceil(t.right)) + 1, static_cast<int>(std::ceil(t.bottom)) + 1,
                     t.background});
  auto inText = [&](int x, int y) {
    for (const Cell& c : cells)
      if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return true;
    return false;
  };
  int mismatches = 0, firstX = -1, firstY = -1;
  tbtest::RgbImage diff = actual;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      // A pixel inside a text's cell counts as the same here; the ink comparison further down
      // deals with those.
      const bool same = inText(x, y) || actual.At(x, y) == expected.At(x, y);
      // Matching pixels are kept as a pale ghost: shifting right by two quarters each channel, the
      // mask drops the bits that came from the neighbouring channel, and 0xC0 lifts the result to
      // 192 or more. A channel of 0x80 becomes 0x20, then 0xE0. Pure red has two channels at 0, so
      // it can't be mistaken for a match.
      diff.Set(x, y, same ? (0xC0C0C0 | ((actual.At(x, y) >> 2) & 0x3F3F3F)) : 0xFF0000);
      if (!same && mismatches++ == 0) firstX = x, firstY = y;
    }
  // The box of a cell's ink, as "left,top .. right,bottom".
  auto ink = [](const tbtest::RgbImage& image, const Cell& c) {
    // The box starts inside out, so the first inked pixel sets all four edges; with none, right
    // and bottom stay -1, which the code below tests. Right and bottom are one past the ink.
    int top = 1 << 30, left = 1 << 30, bottom = -1, right = -1;
    // Widened cells can reach past the image's edge, so the loops are clipped to it.
    for (int y = std::max(0, c.top); y < std::min(image.height, c.bottom); ++y)
      for (int x = std::max(0, c.left); x < std::min(image.width, c.right); ++x)
        if (image.At(x, y) != c.background)
          top = std::min(top, y), left = std::min(left, x), bottom = std::max(bottom, y + 1),
          right = std::max(right, x + 1);
    return std::vector<int>{left, top, right, bottom};
  };
  auto text = [](const std::vector<int>& b) {
    return b[2] < 0 ? std::string("no ink")
                    : std::to_string(b[0]) + "," + std::to_string(b[1]) + " .. " + std::to_string(b[2]) + "," +
                          std::to_string(b[3]);
  };
  for (size_t k = 0; k < cells.size(); ++k) {
    const std::vector<int> a = ink(actual, cells[k]), e = ink(expected, cells[k]);
    // Both images must have ink in the cell: a text missing from both would otherwise compare
    // equal.
    bool close = a[2] >= 0 && e[2] >= 0;
    for (size_t i = 0; i < 4; ++i) close = close && std::abs(a[i] - e[i]) <= 1;
    EXPECT_TRUE(close) << "'" << texts[k].text << "': ink " << text(a) << ", in the reference " << text(e);
  }
  if (mismatches) tbtest::WritePng(diffPath, diff);
  EXPECT_EQ(mismatches, 0) << "pixels differ outside text, first at (" << firstX << ", " << firstY << "); see "
                           << actualPath << " and " << diffPath;
  // The actual image is removed only after full agreement; a difference in ink alone leaves it,
  // though no diff image is written then.
  if (!mismatches && !HasFailure()) std::remove(actualPath.c_str());
}

// The words of an SVG's text layer, one text a line, in the order drawn.
std::string SvgWords(const std::string& svg) {
  std::string words;
  // Without the layer, find gives npos, the search for "<text" starts there and finds nothing, and
  // the result is empty.
  const size_t layer = svg.find("<g id=\"words\"");
  for (size_t at = svg.find("<text", layer); layer != std::string::npos && at != std::string::npos;
       at = svg.find("<text", at + 1)) {
    const size_t start = svg.find('>', at) + 1, end = svg.find("</text>", start);
    std::string text = svg.substr(start, end - start);
    // "&amp;" comes last: "&amp;lt;" stands for the characters "&lt;" and would turn into "<" if
    // the ampersand were decoded first. Searching on from e + 1 keeps a decoded "&" from being
    // read as the start of a new entity.
    for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
      for (size_t e = text.find(entity); e != std::string::npos; e = text.find(entity, e + 1))
        text.replace(e, std::string(entity).size(), c);
    words += text + "\n";
  }
  return words;
}

TEST(ExamplePlotSvg, CarriesItsWordsInTheReferencesOrder) {
  const std::string reference = Reference("photometer-plot-svg-words.txt");
  const PlotSize size = DefaultPlotSize(PlotFormat::kSvg);
  const std::string svg =
      RenderPlot(PlotFormat::kSvg, size, Example().trace(PlotFormat::kSvg, size), Example().description);
  ASSERT_EQ(svg.compare(0, 5, "<?xml"), 0);
  EXPECT_NE(svg.find("width=\"841.889764pt\" height=\"595.275591pt\""), std::string::npos) << svg.substr(0, 300);
  const std::string words = SvgWords(svg);
  if (Updating()) {
    Save(reference, words);
    GTEST_SKIP() << "reference rewritten: " << reference << " (read it and commit it)";
  }
  Save(Output("photometer-plot.svg"), svg);
  EXPECT_EQ(words, Load(reference)) << "the SVG's words changed; see " << Output("photometer-plot.svg");
}

TEST(ExamplePlotPdf, HasItsWordsAsTextThatPdftotextFinds) {
  const PlotSize size = ParsePlotSize("11x8.5in", PlotFormat::kPdf);
  const std::string pdf =
      RenderPlot(PlotFormat::kPdf, size, Example().trace(PlotFormat::kPdf, size), Example().description);
  ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  const std::string path = Output("photometer-plot.pdf");
  Save(path, pdf);
  FILE* pipe = ::popen(("pdftotext '" + path + "' - 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
  ASSERT_EQ(::pclose(pipe), 0) << "pdftotext failed (scripts/setup.sh installs poppler-utils): " << text;
  for (const char* words : {"photometer.edf: Photometer A, the absorbance of 'Photometer'", "Absorbance (AU)",
                            "Recording time (s), gaps included", "Dark (shutter closed), 0 %T: 3.656",
                            "Sample A, 50 %T: 0.301", "Sample C, 1 %T: 2.000", "recorded 2024-05-01 10:00:00",
                            "0 %T = 0.05 V (typed)", "100 %T = 4.8 V (typed)", "beyond the axis, clipped"})
    EXPECT_NE(text.find(words), std::string::npos) << "'" << words << "' not in:\n" << text;
}

// `count` steps over a recording of `seconds` at 10/s, each at its own
// level, with labels as annotations give them.
struct ManySteps {
  PlotDescription description;
  std::vector<double> values;
  double seconds;

  ManySteps(int count, double length) : seconds(length) {
    description.title = "steps.edf: Detector A, the absorbance of 'Detector'";
    description.caption = {"steps.edf, recorded 2024-05-01 10:00:00", "0 %T = 0.05 V (typed)",
                           "100 %T = 4.8 V (typed)"};
    description.groups = {{0, length, "group 1"}};
    for (int k = 0; k < count; ++k) {
      const double start = length * k / count, end = length * (k + 1) / count;
      // The %T in the label is only text of a realistic width; for 130 steps it runs down to 90 -
      // 3 * 129 = -297. The value given to the step is 0.05 * k.
      description.steps.push_back(PlotStep{
          {start, end, "Sample " + std::to_string(k + 1) + ", " + std::to_string(90 - 3 * k) + " %T"}, 0.05 * k, true});
    }
    // The sample's position picks its step: with 130 s and 28 steps, i = 650 of 1300 gives 0.5 *
    // 28 = 14 and a level of 0.7, with a ripple of 0.002 on top.
    for (int i = 0; i < static_cast<int>(length * 10); ++i)
      values.push_back(0.05 * std::floor(i / (length * 10) * count) + 0.002 * std::sin(i));
  }

  PlotTrace trace(PlotFormat format, const PlotSize& size) const {
    PlotTrace t(PlotTraceColumns(format, size), seconds);
    t.add(1, 0, 10, values.data(), values.size());
    return t;
  }
};

TEST(PlotLabels, ManyStepsAreStaggeredOrKeyedWholeAndNothingCollidesAtAnySize) {
  const struct {
    int steps;
    PlotFormat format;
    const char* size;
  } cases[] = {
      {28, PlotFormat::kPng, "1000x420"},  {28, PlotFormat::kPng, "640x360"},  {28, PlotFormat::kPdf, "297x210mm"},
      {28, PlotFormat::kSvg, "160x100mm"}, {28, PlotFormat::kPng, "1600x900"}, {12, PlotFormat::kPng, "1000x420"},
      {130, PlotFormat::kPng, "640x360"},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.steps) + " steps, " + c.size + " " + PlotFormatTitle(c.format);
    const ManySteps many(c.steps, 130);
    const PlotSize size = ParsePlotSize(c.size, c.format);
    std::vector<PlotText> texts;
    const std::string bytes = RenderPlot(c.format, size, many.trace(c.format, size), many.description, &texts);
    ExpectTextsInsideAndApart(texts, size.width, size.height, what);
    // Each step's label, whole, at its step or in the key with its times.
    int keyed = 0;
    for (int k = 0; k < c.steps; ++k) {
      const std::string label =
          many.description.steps[static_cast<size_t>(k)].stretch.label + ": " + PlotNumber(0.05 * k, 3);
      if (Drawn(texts, label)) continue;
      ++keyed;
      // Once the key has overflowed, a step absent from the drawing may be among those counted, so
      // it is not followed further.
      if (DrawnWithin(texts, "more steps in the summary")) continue;
      // In the key with its number, and with its times where the number
      // has no room at the step.
      const std::string number = std::to_string(k + 1);
      // The key has two forms. An entry starting "5 (" carries the step's times in brackets and
      // then the label, so ") " and the label are sought. Otherwise the number must stand alone at
      // the step, and the key must hold "5 " and the label.
      EXPECT_TRUE(DrawnStartingWith(texts, number + " (") ? DrawnWithin(texts, ") " + label)
                                                          : Drawn(texts, number) && Drawn(texts, number + " " + label))
          << what << ": '" << label << "' is neither at its step nor in the key";
    }
    if (c.steps == 130) {
      EXPECT_TRUE(DrawnWithin(texts, " more steps in the summary")) << what;
    }
    if (c.steps == 12) {
      EXPECT_LE(keyed, 1) << what;  // the last has no room beside its neighbours
    }
    // To look at: build/tests/workflow/steps-*.
    Save(Output("steps-" + std::to_string(c.steps) + "-" + c.size + PlotFormatEnding(c.format)), bytes);
  }
}

TEST(PlotRangeDrawn, AGivenRangeIsTheAxisAndWhatLiesBeyondItIsMarked) {
  // A copy, because Example() is shared with other tests.
  PlotDescription d = Example().description;
  d.yRange = std::pair{0.0, 1.5};
  const PlotSize size = DefaultPlotSize(PlotFormat::kPng);
  std::vector<PlotText> texts;
  RenderPlot(PlotFormat::kPng, size, Example().trace(PlotFormat::kPng, size), d, &texts);
  EXPECT_TRUE(Drawn(texts, "0.0"));
  EXPECT_TRUE(Drawn(texts, "1.0"));
  // Picks the y axis's numbers: texts made only of digits, points and minus signs that start
  // within 60 pixels of the left edge.
  for (const PlotText& t : texts)
    if (t.text.find_first_not_of("-.0123456789") == std::string::npos && t.left < 60) {
      EXPECT_GE(std::atof(t.text.c_str()), 0) << t.text;
      EXPECT_LE(std::atof(t.text.c_str()), 1.5) << t.text;
    }
  EXPECT_TRUE(Drawn(texts, "beyond the axis, clipped"));
  // Chosen from the data, the dark step's noise (up to 5 A) stays out.
  texts.clear();
  RenderPlot(PlotFormat::kPng, size, Example().trace(PlotFormat::kPng, size), Example().description, &texts);
  // Sample C's 2.000 lies within the axis, while 3.0 gets no tick although the dark step's mean is
  // above it.
  EXPECT_TRUE(Drawn(texts, "2.0"));
  EXPECT_FALSE(Drawn(texts, "3.0"));
  EXPECT_FALSE(Drawn(texts, "5.0"));
}

TEST(PlotEmpty, IsDrawnWithItsReasonAndItsAxes) {
  const PlotSize size = DefaultPlotSize(PlotFormat::kPng);
  PlotTrace trace(PlotTraceColumns(PlotFormat::kPng, size), 10);
  // 100 NaNs at 10 per second fill the trace's 10 s: there are samples, but none with a value,
  // which is the case the reason must name.
  const std::vector<double> none(100, NAN);
  trace.add(1, 0, 10, none.data(), none.size());
  PlotDescription d;
  d.title = "dark.edf: Detector A, the absorbance of 'Detector'";
  d.steps = {PlotStep{{0, 10, "group 1"}, NAN, false}};
  std::vector<PlotText> texts;
  const std::string png = RenderPlot(PlotFormat::kPng, size, trace, d, &texts);
  EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
  EXPECT_TRUE(Drawn(texts, "No trace: no sample has a value: %T is at or below 0 throughout"));
  EXPECT_TRUE(Drawn(texts, "group 1: no value"));
  EXPECT_TRUE(Drawn(texts, "Absorbance (AU)"));
  ExpectTextsInsideAndApart(texts, size.width, size.height, "an empty plot");
}

TEST(PlotFonts, AMissingFontIsNamedWithThePackageThatInstallsIt) {
  EXPECT_NO_THROW(CheckPlotFonts());
  // A try block instead of EXPECT_THROW, because the message is examined as well; another type of
  // exception escapes and fails the test.
  try {
    CheckPlotFonts("/nonexistent/fonts");
    ADD_FAILURE() << "no error";
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/fonts/DejaVuSans.ttf is missing"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("install fonts-dejavu-core"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vxhost
