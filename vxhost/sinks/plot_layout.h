// The plot's pure maps, numbers in and numbers out: its file formats and
// sizes, the axes' ticks, where each step's label goes, the key's grid and
// the caption's lines. Drawing (plot.cpp) only calls them, so each is
// tested alone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vxhost {

// ---- Formats and sizes ------------------------------------------------------

enum class PlotFormat { kPng, kSvg, kPdf };

// From the name's ending (.png, .svg, .pdf, in any case); false for any other.
bool PlotFormatOfName(const std::string& path, PlotFormat* format);
// From --plot-format's word: png, svg or pdf; false for any other.
bool PlotFormatOfWord(const std::string& word, PlotFormat* format);
const char* PlotFormatTitle(PlotFormat format);   // "PNG", "SVG", "PDF"
const char* PlotFormatEnding(PlotFormat format);  // ".png", ".svg", ".pdf"

// A plot's size in its own device units: pixels for a PNG, points (1/72 in)
// for SVG and PDF, with the unit it was given in, for messages.
struct PlotSize {
  double width = 0, height = 0;
  enum class Unit { kPixels, kMillimetres, kInches } unit = Unit::kPixels;
};

// 1000 x 420 pixels for a PNG; an A4 page across, 297 x 210 mm, for SVG and PDF.
PlotSize DefaultPlotSize(PlotFormat format);
// --plot-size's text for a format: "1600x900" (pixels, for PNG), "297x210mm"
// or "11x8.5in" (for SVG and PDF). Throws UsageError naming the option and
// what the format takes: a size in another unit, one too small for the
// text (naming the minimum) or too large to draw.
PlotSize ParsePlotSize(const std::string& text, PlotFormat format);
// "1000 x 420 px", "297 x 210 mm", "11 x 8.5 in".
std::string PlotSizeText(const PlotSize& size);
// The body text's size in device units: legible at 100 % zoom (11 px, or
// 8 pt on paper), growing with larger plots.
double PlotTextSize(const PlotSize& size, PlotFormat format);

// ---- Axes -------------------------------------------------------------------

// Axis labels: count values first, first + step, ..., each shown with
// `decimals` decimal places. A step of 1, 2 or 5 times a power of ten.
struct Ticks {
  double first = 0;
  double step = 1;
  int count = 0;
  int decimals = 0;
};
// At most `most` labels (>= 2) from low to high, the outermost at or
// just outside them, so that an axis from first to first + (count - 1) x
// step covers the range.
Ticks NiceTicks(double low, double high, int most);

// v with `decimals` decimal places, without a minus sign on zero.
std::string PlotNumber(double v, int decimals);

// Seconds, minutes or hours, whichever keeps the time axis's numbers short.
struct TimeUnit {
  double seconds;
  const char* name;  // "s", "min", "h"
};
TimeUnit TimeUnitFor(double endSeconds);

// ---- Step labels ------------------------------------------------------------

// A step on the time axis and the widths of what may be written at it, in
// device units.
struct StepLabelSpan {
  double left = 0, right = 0;  // the step's bracket
  double labelWidth = 0;       // "Sample A, 50 %T: 0.301"
  double numberWidth = 0;      // "3", its number in the key
};

struct LabelSlot {
  int row = -1;  // 0 next to the plot, 1 above it; -1: not written
  double left = 0;
};

// Each step's label in the first row where it fits without touching
// another (at least `gap` apart), starting at its step or moved left to end
// within maxRight. Labels that fit nowhere go to the key below the plot and
// get their number at the step instead, in the room the labels leave; a
// number that fits nowhere either is left out (the key still gives the
// step's times). Nothing is cut.
struct StepLabelPlan {
  LabelSlot label;   // row -1: the label is in the key
  LabelSlot number;  // only for steps whose label is in the key
  bool inKey() const { return label.row < 0; }
};
std::vector<StepLabelPlan> PlaceStepLabels(const std::vector<StepLabelSpan>& spans, double minLeft, double maxRight,
                                           int rows, double gap);

// The key's grid: entries row by row in equal columns, as many rows as
// there is room for. When not every entry fits, the last cell says how many
// more there are (a text `moreWidth` wide).
struct KeyGrid {
  int columns = 1;
  double columnWidth = 0;
  int rows = 0;
  size_t shown = 0;  // entries written; the rest are counted in the last cell
};
KeyGrid LayoutKey(const std::vector<double>& entryWidths, double moreWidth, double width, int maxRows, double gap);

// Pieces of text joined with `separator` into lines no wider than `width`
// where they can be: a line breaks between pieces, and inside a piece only
// at a space when the piece alone is too wide.
std::vector<std::string> WrapPieces(const std::vector<std::string>& pieces, const std::string& separator, double width,
                                    const std::function<double(const std::string&)>& measure);

}  // namespace vxhost
