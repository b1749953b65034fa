/*
 * Draws a trace as a finished figure with title, step labels, axes, legend, key and caption.
 * DrawPlot first runs LayOut, which measures texts on the canvas and fills a Figure; the Draw
 * functions then read that Figure and leave it unchanged. The layout steps must keep their order:
 * the y range gives the tick labels whose width sets the left edge, the left and right edges fix
 * the time scale, that scale places the step labels, and the rows taken by labels and legend set
 * the top and bottom. A renderer registered at load time wraps DrawPlot to produce a file's
 * contents.
 */
#include "sinks/plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kCaptionInk = 0x333333;
constexpr uint32_t kNoValueShade = 0xF6D5D1;
constexpr uint32_t kGrid = 0xE6E6E6;
constexpr uint32_t kBoundary = 0x7F7F7F;
constexpr uint32_t kTraceColour = 0x1F4FA0;
constexpr uint32_t kStepColour = 0x4D4D4D;
constexpr uint32_t kClipColour = 0xD62728;

// The most rows PlaceStepLabels may use above the plot; Figure::labelRows holds how many were
// taken, and only those get space.
constexpr int kLabelRows = 2;
// From a digit's middle to its baseline, as a share of the text's size.
constexpr double kDigitMiddle = 0.36;
const char kEnDash[] = "\xE2\x80\x93";

// The marks a legend can explain. A new value needs a case in DrawLegend's switch, or its entry
// gets a text with no sample beside it.
enum class Swatch { kNoValue, kGroupBoundary, kClipped };
struct LegendEntry {
  Swatch swatch;
  std::string text;
};

// Where everything goes, in device units; the plot area is left .. right,
// top .. bottom.
struct Figure {
  // The canvas's unit, which scales the gaps and marks, then the height of a text line and the
  // margin at the edges.
  double u = 0, line = 0, margin = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
  double end = 1;  // seconds
  double yLow = 0, yHigh = 1;
  Ticks yTicks;
  // One y tick in this many gets a number; the others keep their tick mark and grid line.
  int yLabelEvery = 1;
  TimeUnit time{1, "s"};
  Ticks xTicks;
  std::vector<std::string> title;
  std::vector<std::string> stepTexts;  // "Sample A, 50 %T: 0.301"
  std::vector<StepLabelPlan> labels;
  int labelRows = 0;
  std::vector<size_t> keyed;  // the steps whose labels are in the key
  std::vector<std::string> keyTexts;
  std::string keyMore;
  KeyGrid key;
  std::vector<std::string> caption;
  std::vector<LegendEntry> legend;
  bool legendOwnRow = false;
  // The second string is the reason there is no trace to show; DrawCaption takes an empty one to
  // mean that there is a trace.
  std::string xTitle, empty;
  // The trace as drawn: one column per pixel of the plot area, or two per point.
  PlotTrace shown{1, 1};

  // Valid once LayOutAcross has set left and right. With left 100, right 700 and end 60, second 30
  // lands at 400.
  double x(double seconds) const { return left + (right - left) * seconds / end; }
  double y(double v) const {
    const double h = bottom - top;
    // Device y grows downward, so larger values give smaller results. The clamp stops far outliers
    // four plot heights outside the area, keeping coordinates bounded, and DrawTrace's clip hides
    // that part. With top 100, bottom 300 and a range of 0 to 1, the value 0.25 gives 250, while
    // 100 would give -19700 and is held at -700.
    return std::clamp(bottom - h * (v - yLow) / (yHigh - yLow), top - 4 * h, bottom + 4 * h);
  }
  double columnWidth() const { return (right - left) / shown.columns(); }
  // The top of row r below the plot: 0 the x axis's labels, 1 its title
  // (with the legend beside it, or in row 2), then the key's rows.
  double rowBelow(int r) const { return bottom + 0.45 * u + r * line + (r > 0 ? 0.25 * u : 0); }
  // Also the number of rows between the plot and the key, which is how LayOutDown uses it.
  int keyRow() const { return legendOwnRow ? 3 : 2; }
  // The tolerance, a billionth of the range, keeps a value that equals the limit but for rounding
  // from being marked as clipped.
  bool clippedAbove(const PlotColumn& c) const { return c.hasValue() && c.max > yHigh + 1e-9 * (yHigh - yLow); }
  bool clippedBelow(const PlotColumn& c) const { return c.hasValue() && c.min < yLow - 1e-9 * (yHigh - yLow); }
};

// ---- Layout -----------------------------------------------------------------

// The axis spans the given range, or the values that matter with a
// twentieth more at each end; its labels lie inside it.
void ChooseYRange(const PlotTrace& trace, const PlotDescription& d, int most, Figure* f) {
  double low = 0, high = 0;
  if (d.yRange) {
    // The range may be given with either end first.
    low = std::min(d.yRange->first, d.yRange->second), high = std::max(d.yRange->first, d.yRange->second);
  } else {
    std::vector<Stretch> counting;
    // Steps that don't count for the range are still drawn, but their values may end up beyond the
    // axis and be marked as clipped.
    for (const PlotStep& s : d.steps)
      if (s.countsForRange) counting.push_back(s.stretch);
    ValueRange r;
    // With no usable range from the values, the axis falls back to a fixed one. The padding below
    // still applies, so 0 to 100 becomes -5 to 105.
    if (!RobustRange(trace, counting, &r)) r = d.absorbance ? ValueRange{0, 1} : ValueRange{0, 100};
    const double pad = (r.high - r.low) * 0.05;
    low = r.low - pad, high = r.high + pad;
  }
  // Figure::y divides by the height of the range, so a flat one has to be widened. Values all at
  // 0.3 give -0.2 to 0.8, by the minimum of 0.5; values all at 100 give 90 to 110, by the tenth.
  if (!(high > low)) {
    const double pad = std::max(std::fabs(low) * 0.1, 0.5);
    low -= pad, high += pad;
  }
  f->yLow = low, f->yHigh = high;
  // Step and decimals are kept, but the first tick and the count are worked out again so that no
  // tick falls outside the range. For 0.12 to 0.87 with step 0.2, the first is 0.2 and the count
  // floor(3.35) + 1 = 4, ending at 0.8. The 1e-9 terms save a tick that sits on a limit from being
  // lost to rounding.
  Ticks t = NiceTicks(low, high, most);
  t.first = std::ceil(low / t.step - 1e-9) * t.step;
  t.count = static_cast<int>(std::floor((high - t.first) / t.step + 1e-9)) + 1;
  f->yTicks = t;
}

void LayOutAcross(PlotCanvas& canvas, const PlotTrace& trace, Figure* f) {
  const double u = f->u;
  double widest = 0;
  for (int k = 0; k < f->yTicks.count; ++k)
    widest = std::max(widest, canvas.textWidth(PlotNumber(f->yTicks.first + k * f->yTicks.step, f->yTicks.decimals)));
  // From the left: the margin, a line for the upward axis title, a gap, the widest tick number,
  // and room for the tick marks. The numbers must therefore be settled before this runs.
  f->left = canvas.snap(f->margin + f->line + 0.4 * u + widest + 0.6 * u);
  f->time = TimeUnitFor(f->end);
  // Allows one tick per 5.5 u of width, within 2 to 11. The right edge isn't known yet, as it
  // depends on these ticks' labels, so the margin stands in for it.
  const int most = std::clamp(static_cast<int>((canvas.width() - f->left - f->margin) / (5.5 * u)), 2, 11);
  f->xTicks = NiceTicks(0, f->end / f->time.seconds, most);
  // The time labels are centred on their ticks, so one at the right edge reaches half its width
  // past the plot; right leaves room for that.
  double half = 0;
  for (int k = 0; k < f->xTicks.count; ++k)
    half = std::max(half, canvas.textWidth(PlotNumber(f->xTicks.first + k * f->xTicks.step, f->xTicks.decimals)) / 2);
  f->right = canvas.snap(canvas.width() - std::max(f->margin, half + 0.3 * u));
  const double area = f->right - f->left;
  const int columns =
      canvas.format() == PlotFormat::kPng ? static_cast<int>(area) : static_cast<int>(std::ceil(2 * area));
  // Columns are only ever merged, not split: a trace with fewer columns than there is room for
  // keeps them, each drawn wider.
  f->shown = columns < trace.columns() ? trace.merged(columns) : trace;
}

void LayOutSteps(PlotCanvas& canvas, const PlotDescription& d, Figure* f) {
  std::vector<StepLabelSpan> spans;
  for (size_t k = 0; k < d.steps.size(); ++k) {
    const PlotStep& s = d.steps[k];
    const std::string label = s.stretch.label.empty() ? "step " + std::to_string(k + 1) : s.stretch.label;
    // A NaN mean marks a step without a value and is written out in words.
    f->stepTexts.push_back(label + ": " + (std::isnan(s.mean) ? "no value" : PlotNumber(s.mean, d.decimals)));
    // Both widths are handed over, that of the full text and that of the bare number, since a step
    // may get either one above the plot.
    spans.push_back(StepLabelSpan{f->x(s.stretch.startSeconds), f->x(s.stretch.endSeconds),
                                  canvas.textWidth(f->stepTexts.back()), canvas.textWidth(std::to_string(k + 1))});
  }
  f->labels = PlaceStepLabels(spans, f->left, canvas.width() - f->margin, kLabelRows, 0.8 * f->u);
  const double scale = std::pow(10.0, f->xTicks.decimals);
  for (size_t k = 0; k < f->labels.size(); ++k) {
    const StepLabelPlan& p = f->labels[k];
    // Rows count from 0 and a negative row means no place was found, so row + 1 leaves the count
    // alone for an unplaced label.
    f->labelRows = std::max({f->labelRows, p.label.row + 1, p.number.row + 1});
    if (!p.inKey()) continue;
    f->keyed.push_back(k);
    const Stretch& s = d.steps[k].stretch;
    // Times to a tenth of the axis's finest step.
    auto time = [&](double seconds) {
      // With no decimals on the axis, 12.345 becomes round(123.45) / 10 = 12.3; with one decimal
      // it becomes 12.35.
      return ShortNumber(std::round(seconds / f->time.seconds * 10 * scale) / (10 * scale));
    };
    // The step's times where nothing else places it: its number has no
    // room at it, and its label is not its times already ("0-60 s").
    const bool placed =
        p.number.row >= 0 || s.label == ShortNumber(s.startSeconds) + "-" + ShortNumber(s.endSeconds) + " s";
    // For example "3 Sample A: 0.301", or "3 (60–120 s) Sample A: 0.301" when the reader has no
    // other way to find the step.
    f->keyTexts.push_back(
        std::to_string(k + 1) + " " +
        (placed ? "" : "(" + time(s.startSeconds) + kEnDash + time(s.endSeconds) + " " + f->time.name + ") ") +
        f->stepTexts[k]);
  }
}

void LayOutLegend(PlotCanvas& canvas, const PlotTrace& trace, const PlotDescription& d, Figure* f) {
  bool noValue = false, clipped = false;
  // Looks at the merged columns, the same ones DrawArea and DrawTrace use, so the legend explains
  // a shade or clip mark only if it is really drawn.
  for (int c = 0; c < f->shown.columns(); ++c) {
    const PlotColumn& col = f->shown.column(c);
    noValue |= col.withoutValue > 0;
    clipped |= f->clippedAbove(col) || f->clippedBelow(col);
  }
  if (noValue) f->legend.push_back({Swatch::kNoValue, d.absorbance ? "no value (%T \xE2\x89\xA4 0)" : "no value"});
  if (d.groups.size() > 1) f->legend.push_back({Swatch::kGroupBoundary, "block-group boundary"});
  if (clipped) f->legend.push_back({Swatch::kClipped, "beyond the axis, clipped"});
  f->xTitle = std::string("Recording time (") + f->time.name + "), gaps included";
  double width = 0;
  // Each entry takes 1.6 u for the sample and its gap, then its text, then 1.2 u before the next.
  // DrawLegend repeats this sum, and the two must agree.
  for (const LegendEntry& e : f->legend) width += 1.6 * f->u + canvas.textWidth(e.text) + 1.2 * f->u;
  // If title and legend don't fit side by side, the legend moves down a row, which pushes the key
  // down as well through keyRow.
  f->legendOwnRow = canvas.textWidth(f->xTitle) + 1.5 * f->u + width > f->right - f->left;
}

// Rows from the bottom: the x axis's labels, its title and the legend, the
// key, the caption.
void LayOutDown(PlotCanvas& canvas, const PlotDescription& d, Figure* f) {
  const double u = f->u, line = f->line, height = canvas.height();
  const double across = canvas.width() - 2 * f->margin;
  auto measure = [&](const std::string& s) { return canvas.textWidth(s); };
  f->caption = WrapPieces(d.caption, "; ", across, measure);
  // The last 0.9 u holds the step brackets; DrawSteps starts its label rows at that same distance
  // above the plot.
  f->top =
      canvas.snap(f->margin + f->title.size() * canvas.lineHeight(TextStyle::kTitle) + f->labelRows * line + 0.9 * u);
  // All that lies below the plot whatever the key's size: the rows above the key, the gaps, the
  // caption and the margin.
  const double fixedBelow = 0.45 * u + line * f->keyRow() + 0.25 * u + 0.3 * u + f->caption.size() * line + f->margin;
  if (!f->keyTexts.empty()) {
    std::vector<double> widths;
    for (const std::string& t : f->keyTexts) widths.push_back(canvas.textWidth(t));
    // How many steps are left out isn't known until the key is laid out, yet the layout needs this
    // text's width. It is measured with the largest possible count and rewritten below: of 12
    // texts with 9 shown, it ends as "+ 3 more steps in the summary".
    f->keyMore = "+ " + std::to_string(f->keyTexts.size()) + " more steps in the summary";
    const double room = height - f->top - fixedBelow - 0.3 * u - std::max(5 * line, 0.4 * height);
    const int rows = std::max(1, static_cast<int>(room / line));
    f->key = LayoutKey(widths, canvas.textWidth(f->keyMore), canvas.width() - f->margin - f->left, rows, 1.5 * u);
    f->keyMore = "+ " + std::to_string(f->keyTexts.size() - f->key.shown) + " more steps in the summary";
  }
  const double keyHeight = f->key.rows > 0 ? 0.3 * u + f->key.rows * line : 0;
  f->bottom = canvas.snap(height - fixedBelow - keyHeight);
  const double spacing = (f->bottom - f->top) / std::max(1, f->yTicks.count - 1);
  f->yLabelEvery = std::max(1, static_cast<int>(std::ceil(1.3 * line / spacing)));
}

Figure LayOut(PlotCanvas& canvas, const PlotTrace& trace, const PlotDescription& d) {
  Figure f;
  f.u = canvas.unit();
  f.line = canvas.lineHeight();
  // A page keeps a printer's margin.
  f.margin = (canvas.format() == PlotFormat::kPng ? 0.8 : 1.6) * f.u;
  f.end = trace.endSeconds();
  f.empty = EmptyPlotReason(trace, d.absorbance);
  auto measureTitle = [&](const std::string& s) { return canvas.textWidth(s, TextStyle::kTitle); };
  f.title = WrapPieces({d.title}, "", canvas.width() - 2 * f.margin, measureTitle);
  // The real plot height comes last, from LayOutDown, but the number of y ticks is needed first,
  // so the height is estimated as the canvas less ten lines. LayOutDown makes up for a poor
  // estimate by thinning the numbers.
  const double estimate = canvas.height() - 10 * f.line;
  ChooseYRange(trace, d, std::clamp(static_cast<int>(estimate / (2.5 * f.line)) + 1, 3, 9), &f);
  LayOutAcross(canvas, trace, &f);
  LayOutSteps(canvas, d, &f);
  LayOutLegend(canvas, trace, d, &f);
  LayOutDown(canvas, d, &f);
  return f;
}

// ---- Drawing ----------------------------------------------------------------

// Runs of columns for which `in` holds, as [first, past) pairs.
template <typename Test>
std::vector<std::pair<int, int>> Runs(const PlotTrace& t, Test in) {
  // Columns 2, 3, 4 and 7 give {2, 5} and {7, 8}. Filling a run as one rectangle avoids faint
  // seams where column edges fall between pixels.
  std::vector<std::pair<int, int>> runs;
  for (int c = 0; c < t.columns(); ++c) {
    if (!in(t.column(c))) continue;
    if (!runs.empty() && runs.back().second == c)
      ++runs.back().second;
    else
      runs.push_back({c, c + 1});
  }
  return runs;
}

void DrawArea(PlotCanvas& canvas, const PlotDescription& d, const Figure& f) {
  const double w = f.columnWidth();
  for (auto [first, past] : Runs(f.shown, [](const PlotColumn& c) { return c.withoutValue > 0; }))
    canvas.fill(f.left + first * w, f.top, (past - first) * w, f.bottom - f.top, kNoValueShade);
  for (int k = 0; k < f.yTicks.count; ++k) {
    const double y = canvas.crisp(f.y(f.yTicks.first + k * f.yTicks.step));
    // Grid lines within a unit of the top or bottom are left out, as the frame is drawn there.
    if (y > f.top + 1 && y < f.bottom - 1) canvas.line(f.left, y, f.right, y, kGrid, canvas.hairline());
  }
  // Both ends of each group are marked, except where they coincide with the plot's sides.
  for (const Stretch& g : d.groups)
    for (double at : {f.x(g.startSeconds), f.x(g.endSeconds)})
      if (at > f.left + 1 && at < f.right - 1)
        canvas.line(canvas.crisp(at), f.top, canvas.crisp(at), f.bottom, kBoundary, canvas.hairline(), true);
}

void DrawTrace(PlotCanvas& canvas, const Figure& f) {
  cairo_t* cr = canvas.cairo(kTraceColour);
  // The clip must be undone by the restore below, or the axes and texts drawn later, outside the
  // plot area, would be cut off.
  cairo_save(cr);
  cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
  cairo_clip(cr);
  cairo_set_line_width(cr, canvas.format() == PlotFormat::kPng ? 1.0 : 0.6);
  // A column whose max equals its min is a line of no length; cairo paints that as a dot with
  // round caps, and with butt caps not at all.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double w = f.columnWidth();
  // The last column that had a value, or -1 before the first one.
  int previous = -1;
  for (int c = 0; c < f.shown.columns(); ++c) {
    const PlotColumn& col = f.shown.column(c);
    if (!col.hasValue()) continue;
    const double x = f.left + (c + 0.5) * w;
    // The link runs from the last value of one column to the first of the next. Without
    // joinsPrevious nothing is drawn between them, so a gap in the recording stays open.
    if (col.joinsPrevious && previous >= 0) {
      cairo_move_to(cr, f.left + (previous + 0.5) * w, f.y(f.shown.column(previous).last));
      cairo_line_to(cr, x, f.y(col.first));
    }
    // The upright stroke covers the column's whole spread, so a short peak survives the merging of
    // many samples into one column.
    cairo_move_to(cr, x, f.y(col.max));
    cairo_line_to(cr, x, f.y(col.min));
    previous = c;
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  // What lies beyond the axis, marked along its edge.
  const double mark = 0.3 * f.u;
  // Drawn after the restore and over the trace, which would otherwise hide the marks along the
  // edge.
  for (auto [first, past] : Runs(f.shown, [&](const PlotColumn& c) { return f.clippedAbove(c); }))
    canvas.fill(f.left + first * w, f.top, (past - first) * w, mark, kClipColour);
  for (auto [first, past] : Runs(f.shown, [&](const PlotColumn& c) { return f.clippedBelow(c); }))
    canvas.fill(f.left + first * w, f.bottom - mark, (past - first) * w, mark, kClipColour);
}

void DrawAxes(PlotCanvas& canvas, const PlotDescription& d, const Figure& f) {
  const double u = f.u, hair = canvas.hairline();
  // In cairo, whole coordinates fall between pixels, so a thin line centred on one would smear
  // over two. On a PNG the frame moves half a pixel outward.
  const double edge = canvas.format() == PlotFormat::kPng ? 0.5 : 0;
  cairo_t* cr = canvas.cairo(kInk);
  cairo_set_line_width(cr, hair);
  cairo_rectangle(cr, f.left - edge, f.top - edge, f.right - f.left + 2 * edge, f.bottom - f.top + 2 * edge);
  cairo_stroke(cr);
  const double digits = kDigitMiddle * u;
  for (int k = 0; k < f.yTicks.count; ++k) {
    const double v = f.yTicks.first + k * f.yTicks.step, y = canvas.crisp(f.y(v));
    canvas.line(f.left - 0.35 * u, y, f.left, y, kInk, hair);
    if (k % f.yLabelEvery == 0)
      canvas.text(PlotNumber(v, f.yTicks.decimals), f.left - 0.5 * u, y + digits, TextAlign::kRight, kInk);
  }
  canvas.upwardText(d.absorbance ? "Absorbance (AU)" : "Transmittance (%T)", f.margin + canvas.ascent(),
                    (f.top + f.bottom) / 2, kInk);
  const double labels = f.rowBelow(0) + canvas.ascent();
  for (int k = 0; k < f.xTicks.count; ++k) {
    const double t = f.xTicks.first + k * f.xTicks.step;
    // Unlike the y ticks, these weren't trimmed to the range, so they may run past the recording:
    // for 70 s and a step of 20 s, the tick at 80 is dropped. Ticks are in the axis's unit and are
    // turned into seconds to compare.
    if (t * f.time.seconds > f.end * (1 + 1e-9)) break;
    const double x = canvas.crisp(f.x(t * f.time.seconds));
    canvas.line(x, f.bottom, x, f.bottom + 0.35 * u, kInk, hair);
    canvas.text(PlotNumber(t, f.xTicks.decimals), x, labels, TextAlign::kCentre, kInk);
  }
  canvas.text(f.xTitle, f.left, f.rowBelow(1) + canvas.ascent(), TextAlign::kLeft, kInk);
}

void DrawLegend(PlotCanvas& canvas, const Figure& f) {
  const double u = f.u;
  double width = 0;
  for (const LegendEntry& e : f.legend) width += 1.6 * u + canvas.textWidth(e.text) + 1.2 * u;
  const double baseline = f.rowBelow(f.legendOwnRow ? 2 : 1) + canvas.ascent();
  const double middle = baseline - kDigitMiddle * u;
  // Right-aligned, adding back the gap after the last entry: with right 700, width 200 and u 10 it
  // starts at 512 and the last text ends at 700. A legend that is too wide starts at the plot's
  // left edge.
  double x = std::max(f.left, f.right - width + 1.2 * u);
  for (const LegendEntry& e : f.legend) {
    switch (e.swatch) {
      case Swatch::kNoValue:
        canvas.fill(x, middle - 0.4 * u, 1.2 * u, 0.8 * u, kNoValueShade);
        break;
      case Swatch::kGroupBoundary:
        canvas.line(canvas.crisp(x + 0.6 * u), middle - 0.5 * u, canvas.crisp(x + 0.6 * u), middle + 0.5 * u, kBoundary,
                    canvas.hairline(), true);
        break;
      case Swatch::kClipped:
        canvas.fill(x, middle - 0.15 * u, 1.2 * u, 0.3 * u, kClipColour);
        break;
    }
    canvas.text(e.text, x + 1.6 * u, baseline, TextAlign::kLeft, kInk);
    x += 1.6 * u + canvas.textWidth(e.text) + 1.2 * u;
  }
}

// Each step as a bracket over the plot, its label (or its number in the
// key) in the rows above.
void DrawSteps(PlotCanvas& canvas, const PlotDescription& d, const Figure& f) {
  const double u = f.u, hair = canvas.hairline();
  const double y = canvas.crisp(f.top - 0.45 * u);
  for (size_t k = 0; k < d.steps.size(); ++k) {
    const Stretch& s = d.steps[k].stretch;
    const double x0 = canvas.crisp(f.x(s.startSeconds));
    // Ending a hairline early keeps the end mark apart from the start mark of a step that follows
    // directly. The max gives a very short step a bracket at least a hairline wide.
    const double x1 = std::max(x0 + hair, canvas.crisp(f.x(s.endSeconds) - hair));
    canvas.line(x0, y, x1, y, kStepColour, hair);
    canvas.line(x0, y - 0.2 * u, x0, y + 0.2 * u, kStepColour, hair);
    canvas.line(x1, y - 0.2 * u, x1, y + 0.2 * u, kStepColour, hair);
    const StepLabelPlan& p = f.labels[k];
    const LabelSlot& slot = p.inKey() ? p.number : p.label;
    // A step with no room for its number still has its bracket, and its text in the key then
    // carries its times.
    if (slot.row < 0) continue;
    // Row 0 is nearest the plot and higher rows stack upward.
    const double baseline = f.top - 0.9 * u - slot.row * f.line - canvas.descent();
    canvas.text(p.inKey() ? std::to_string(k + 1) : f.stepTexts[k], slot.left, baseline, TextAlign::kLeft, kStepColour);
  }
}

void DrawKey(PlotCanvas& canvas, const Figure& f) {
  // Returning here also keeps the divisions by the number of columns below from running for an
  // absent key.
  if (f.key.rows == 0) return;
  const double top = f.rowBelow(f.keyRow()) + 0.3 * f.u;
  // One more cell holds the "more steps" text when the key couldn't show them all. Cells fill row
  // by row: with 3 columns, cell 4 goes to row 1, column 1.
  const size_t cells = f.key.shown + (f.key.shown < f.keyTexts.size() ? 1 : 0);
  for (size_t i = 0; i < cells; ++i) {
    const size_t row = i / static_cast<size_t>(f.key.columns), column = i % static_cast<size_t>(f.key.columns);
    canvas.text(i < f.key.shown ? f.keyTexts[i] : f.keyMore, f.left + column * f.key.columnWidth,
                top + row * f.line + canvas.ascent(), TextAlign::kLeft, kStepColour);
  }
}

void DrawTitle(PlotCanvas& canvas, const Figure& f) {
  double y = f.margin;
  for (const std::string& line : f.title) {
    canvas.text(line, f.margin, y + canvas.ascent(TextStyle::kTitle), TextAlign::kLeft, kInk, TextStyle::kTitle);
    y += canvas.lineHeight(TextStyle::kTitle);
  }
}

// The caption, and on an empty plot why it is empty.
void DrawCaption(PlotCanvas& canvas, const Figure& f) {
  // Counted up from the bottom margin, into the space LayOutDown set aside for the wrapped lines.
  double y = canvas.height() - f.margin - f.caption.size() * f.line;
  for (const std::string& line : f.caption) {
    canvas.text(line, f.margin, y + canvas.ascent(), TextAlign::kLeft, kCaptionInk);
    y += f.line;
  }
  if (f.empty.empty()) return;
  // An empty plot says why, in the middle of its area.
  const std::string message = "No trace: " + f.empty;
  const double w = canvas.textWidth(message) + 1.6 * f.u, h = f.line + 0.8 * f.u;
  const double x = (f.left + f.right - w) / 2, top = (f.top + f.bottom - h) / 2;
  // The white box covers the grid and shading behind the message.
  canvas.fill(x, top, w, h, 0xFFFFFF);
  canvas.line(x, top, x + w, top, kBoundary, canvas.hairline());
  canvas.line(x, top + h, x + w, top + h, kBoundary, canvas.hairline());
  canvas.text(message, x + 0.8 * f.u, top + 0.4 * f.u + canvas.ascent(), TextAlign::kLeft, kInk);
}

}  // namespace

// Later drawing covers earlier, so the shading and grid go first, the trace over them, and the
// frame over the trace's cut edges.
void DrawPlot(PlotCanvas& canvas, const PlotTrace& trace, const PlotDescription& description) {
  const Figure f = LayOut(canvas, trace, description);
  DrawArea(canvas, description, f);
  DrawTrace(canvas, f);
  // The texts in the order they are read, as a PDF's or SVG's text gives them.
  DrawTitle(canvas, f);
  DrawSteps(canvas, description, f);
  DrawAxes(canvas, description, f);
  DrawLegend(canvas, f);
  DrawKey(canvas, f);
  DrawCaption(canvas, f);
}

namespace {
std::string DrawPlotFile(PlotFormat format, const PlotSize& size, const PlotTrace& trace,
                         const PlotDescription& description, std::vector<PlotText>* texts) {
  PlotCanvas canvas(format, size, description.title);
  DrawPlot(canvas, trace, description);
  // Callers that don't need the drawn texts pass null.
  if (texts) *texts = canvas.texts();
  return canvas.finish();
}

// Loading this code (lib/vxhost_plot.so, or a test linked with it) makes it
// the one RenderPlot draws with.
const bool kRegistered = RegisterPlotRenderer(PlotRenderer{&DrawPlotFile, &CheckFontsWithFreeType});
}  // namespace

}  // namespace vxhost
