// The plot: its pure pieces on small data, and the example recording's plot
// against a committed reference image. Every pixel outside the text cells
// must match exactly; inside each cell only the ink's bounding box is
// compared, to a pixel, so that a font renderer's hinting may vary.
// VX_UPDATE_REFERENCE=1 rewrites the reference instead of comparing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "recordings/file_recording.h"
#include "core/host.h"
#include "support/ink_box.h"
#include "support/png_image.h"
#include "toolbox/qdoffscreen.h"
#include "toolbox/tbhost.h"
#include "sinks/plot.h"

namespace vxhost {
namespace {

TEST(PlotAxes, NiceTicksCoverTheRangeInStepsOfOneTwoOrFive) {
  const struct {
    double low, high;
    int most;
    double first, step;
    int count, decimals;
  } cases[] = {
      {0, 130, 11, 0, 20, 8, 0},
      {-0.2, 5.3, 8, -1, 1, 8, 0},
      {0.0, 1.0, 8, 0, 0.2, 6, 1},
      {-0.003, 0.004, 8, -0.003, 0.001, 8, 3},
      {2, 2, 8, 1.4, 0.2, 7, 1},            // an empty range is widened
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
}

TEST(PlotTrace, KeepsMinimumMaximumAndGapsPerColumnInFlatMemory) {
  PlotTrace trace(4, 8);  // 2 s per column
  const double a[] = {1, 5, NAN, 3, 2, 4};
  trace.add(1, 0, 1, a, 6);       // 0..5 s: columns 0, 1, 2
  const double b[] = {7, 6};
  trace.add(2, 6, 1, b, 2);       // 6, 7 s: column 3, a new group
  EXPECT_EQ(trace.column(0).samples, 2);
  EXPECT_EQ(trace.column(0).min, 1);
  EXPECT_EQ(trace.column(0).max, 5);
  EXPECT_EQ(trace.column(1).withoutValue, 1);
  EXPECT_EQ(trace.column(1).first, 3);
  EXPECT_FALSE(trace.column(1).joinsPrevious);  // a sample without a value between
  EXPECT_TRUE(trace.column(2).joinsPrevious);
  EXPECT_FALSE(trace.column(3).joinsPrevious);  // another group
  EXPECT_EQ(trace.column(3).last, 6);
  double low, high;
  ASSERT_TRUE(trace.range(&low, &high));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 7);

  PlotTrace empty(3, 1);
  const double none[] = {NAN, NAN};
  empty.add(1, 0, 10, none, 2);
  EXPECT_FALSE(empty.range(&low, &high));
}

// The example computed as compute does it, drawn into an offscreen world.
class ExamplePlot {
 public:
  ExamplePlot() {
    recording_ = OpenRecording(std::string(VX_EXAMPLE_DIR) + "/photometer.edf");
    const FileRecording& file = *recording_;
    host_.loadBundle(VX_DEFAULT_BUNDLE);
    const std::vector<BlockInfo> blocks = file.blocks();
    const double rate = file.signals()[0].sampleRate;
    const std::vector<TimedAnnotation> notes = RecordingAnnotations(file);
    host_.attachRecording(std::move(recording_));
    ChannelSetup setup;
    setup.zeroReading = "0.05";
    setup.fullReading = "4.8";
    setup.decimals = 3;
    EXPECT_EQ(host_.setUpChannel(1, setup), kConversionAccepted);
    PlotTrace trace(kPlotColumns, RecordingEndSeconds(blocks, rate));
    for (size_t b = 0; b < blocks.size(); ++b) {
      const std::vector<double> v = host_.computedValues(1, static_cast<int16_t>(b + 1));
      trace.add(blocks[b].group, blocks[b].startSeconds, rate, v.data(), v.size());
    }
    PlotDescription d;
    d.title = "photometer.edf: Photometer A, the absorbance of Photometer";
    d.unit = "A";
    d.groups = GroupSteps(blocks, rate);
    d.steps = AnnotationSteps(notes, blocks, rate);
    EXPECT_EQ(d.steps.size(), 5u);
    const Rect bounds = {0, 0, kPlotHeight, kPlotWidth};
    EXPECT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    DrawPlot(trace, d, &texts_);
  }
  ~ExamplePlot() { DisposeGWorld(world_); }
  CGrafPtr port() const { return world_; }
  const std::vector<PlotText>& texts() const { return texts_; }

 private:
  std::unique_ptr<FileRecording> recording_;
  Host host_;
  GWorldPtr world_ = nullptr;
  std::vector<PlotText> texts_;
};

bool InText(const std::vector<PlotText>& texts, int x, int y) {
  for (const PlotText& t : texts)
    if (x >= t.rect.left && x < t.rect.right && y >= t.rect.top && y < t.rect.bottom) return true;
  return false;
}

TEST(ExamplePlotImage, MatchesTheReferenceButForText) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  const std::string reference = std::string(VX_WORKFLOW_REFERENCE_DIR) + "/photometer-plot.png";
  const std::string actualPath = std::string(VX_WORKFLOW_OUTPUT_DIR) + "/photometer-plot_actual.png";
  const std::string diffPath = std::string(VX_WORKFLOW_OUTPUT_DIR) + "/photometer-plot_diff.png";
  ExamplePlot plot;
  ASSERT_GT(plot.texts().size(), 20u);
  const char* update = std::getenv("VX_UPDATE_REFERENCE");
  if (update && *update && std::string(update) != "0") {
    ASSERT_EQ(TBSavePortPNG(plot.port(), reference.c_str()), noErr) << reference;
    GTEST_SKIP() << "reference rewritten: " << reference << " (look at it and commit it)";
  }
  ASSERT_EQ(TBSavePortPNG(plot.port(), actualPath.c_str()), noErr) << actualPath;
  tbtest::RgbImage actual, expected;
  std::string error;
  ASSERT_TRUE(tbtest::ReadPng(actualPath, &actual, &error)) << error;
  ASSERT_TRUE(tbtest::ReadPng(reference, &expected, &error)) << error << "; make it with VX_UPDATE_REFERENCE=1";
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  int mismatches = 0, firstX = -1, firstY = -1;
  tbtest::RgbImage diff = actual;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const bool same = InText(plot.texts(), x, y) || actual.At(x, y) == expected.At(x, y);
      diff.Set(x, y, same ? (0xC0C0C0 | ((actual.At(x, y) >> 2) & 0x3F3F3F)) : 0xFF0000);
      if (!same && mismatches++ == 0) firstX = x, firstY = y;
    }
  for (const PlotText& t : plot.texts()) {
    const Rect a = tbtest::InkBox(actual, t.rect, t.background), e = tbtest::InkBox(expected, t.rect, t.background);
    EXPECT_TRUE(std::abs(a.top - e.top) <= 1 && std::abs(a.left - e.left) <= 1 && std::abs(a.bottom - e.bottom) <= 1 &&
                std::abs(a.right - e.right) <= 1 && a.bottom > 0)
        << "text cell at " << t.rect.left << "," << t.rect.top << ": ink " << a.left << "," << a.top << " .. "
        << a.right << "," << a.bottom << ", reference " << e.left << "," << e.top << " .. " << e.right << ","
        << e.bottom;
  }
  if (mismatches) tbtest::WritePng(diffPath, diff);
  EXPECT_EQ(mismatches, 0) << "pixels differ outside text, first at (" << firstX << ", " << firstY << "); see "
                           << actualPath << " and " << diffPath;
  if (!mismatches && !HasFailure()) std::remove(actualPath.c_str());
}

// The rows of column x where the trace's blue is drawn, top first.
std::vector<int> TraceRows(const tbtest::RgbImage& image, int x) {
  std::vector<int> rows;
  for (int y = kPlotArea.top; y < kPlotArea.bottom; ++y) {
    const uint32_t p = image.At(x, y);
    const int r = static_cast<int>(p >> 16 & 0xFF), b = static_cast<int>(p & 0xFF);
    if (b > r + 60) rows.push_back(y);
  }
  return rows;
}

TEST(PlotYRange, AGivenDisplayRangeIsTheAxis) {
  PlotTrace trace(kPlotColumns, 10);
  const std::vector<double> ones(1000, 1.0);
  trace.add(1, 0, 100, ones.data(), ones.size());
  const int h = kPlotArea.bottom - kPlotArea.top - 1;
  const struct {
    std::optional<std::pair<double, double>> range;
    int row;  // where 1.0 lies
  } cases[] = {
      {std::make_pair(0.0, 2.0), kPlotArea.bottom - 1 - static_cast<int>(std::lround(0.5 * h))},
      {std::make_pair(0.0, 4.0), kPlotArea.bottom - 1 - static_cast<int>(std::lround(0.25 * h))},
      {std::make_pair(0.5, 2.5), kPlotArea.bottom - 1 - static_cast<int>(std::lround(0.25 * h))},
  };
  const std::string path = std::string(VX_WORKFLOW_OUTPUT_DIR) + "/plot_y_range.png";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.range->first) + " .. " + std::to_string(c.range->second));
    PlotDescription d;
    d.unit = "A";
    d.yRange = c.range;
    ASSERT_NO_THROW(SavePlot(path, trace, d));
    tbtest::RgbImage image;
    std::string error;
    ASSERT_TRUE(tbtest::ReadPng(path, &image, &error)) << error;
    const std::vector<int> rows = TraceRows(image, kPlotArea.left + kPlotColumns / 2);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], c.row);
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vxhost
