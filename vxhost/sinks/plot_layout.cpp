/*
 * Works out a plot's measures and text breaks by arithmetic and string handling, without drawing
 * and without state kept between calls. Names and option texts become a format and a size in
 * device units, checked against limits, and the size gives the body text's height. Ranges become
 * axis ticks and time units. Step labels, the key and the caption are arranged from widths that
 * the caller measures or supplies a function for, so the results hold only for the font and size
 * used in measuring.
 */
#include "sinks/plot_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/errors.h"
#include "recordings/text_numbers.h"

namespace vxhost {

// ---- Formats and sizes ------------------------------------------------------

namespace {

std::string Lower(std::string s) {
  // The cast matters for bytes above 127, as in UTF-8 names: std::tolower is undefined for
  // negative values other than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The text must be longer than the ending, so ".png" alone does not match, and cutting a matched
// ending off leaves at least one character.
bool EndsWith(const std::string& s, const char* ending) {
  const std::string e = ending;
  return s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

constexpr double kPointsPerInch = 72;
constexpr double kPointsPerMillimetre = 72 / 25.4;

// The least a plot's text fits in (the title, two rows of step labels, the
// axes, a legend, a row of the key and two caption lines around a plot area
// that still shows a trace), and the most worth drawing.
constexpr double kMinPixelsWide = 640, kMinPixelsHigh = 360;
constexpr double kMaxPixels = 8000;
constexpr double kMinMillimetresWide = 160, kMinMillimetresHigh = 100;
constexpr double kMaxMillimetres = 1189;  // A0's long side

std::string Dimensions(double width, double height) { return ShortNumber(width) + " x " + ShortNumber(height); }

}  // namespace

// Leaves *format untouched when no ending matches.
bool PlotFormatOfName(const std::string& path, PlotFormat* format) {
  const std::string lower = Lower(path);
  for (PlotFormat f : {PlotFormat::kPng, PlotFormat::kSvg, PlotFormat::kPdf})
    if (EndsWith(lower, PlotFormatEnding(f))) {
      *format = f;
      return true;
    }
  return false;
}

bool PlotFormatOfWord(const std::string& word, PlotFormat* format) {
  // Borrows the name test: "svg" is tried as "plot.svg". That ignores case, so the second
  // condition turns down "PNG"; *format is already set by then, and callers must go by the return
  // value.
  return PlotFormatOfName("plot." + word, format) && Lower(word) == word;
}

const char* PlotFormatTitle(PlotFormat format) {
  return format == PlotFormat::kPng ? "PNG" : format == PlotFormat::kSvg ? "SVG" : "PDF";
}

const char* PlotFormatEnding(PlotFormat format) {
  return format == PlotFormat::kPng ? ".png" : format == PlotFormat::kSvg ? ".svg" : ".pdf";
}

PlotSize DefaultPlotSize(PlotFormat format) {
  if (format == PlotFormat::kPng) return PlotSize{1000, 420, PlotSize::Unit::kPixels};
  // 297 x 210 mm comes to about 841.9 x 595.3 points. The unit records how to show the size, not
  // what the numbers are in.
  return PlotSize{297 * kPointsPerMillimetre, 210 * kPointsPerMillimetre, PlotSize::Unit::kMillimetres};
}

// Reads the unit from the ending, then the two numbers, then checks the limits. "11x8.5in" gives
// 11 and 8.5, that is 279.4 x 215.9 mm, within the limits, and ends as 792 x 612 points.
PlotSize ParsePlotSize(const std::string& text, PlotFormat format) {
  const std::string option = "--plot-size '" + text + "'";
  const std::string lower = Lower(text);
  PlotSize size;
  std::string numbers = lower;
  if (EndsWith(lower, "mm"))
    size.unit = PlotSize::Unit::kMillimetres;
  else if (EndsWith(lower, "in"))
    size.unit = PlotSize::Unit::kInches;
  // The three units are two letters long each. "px" is cut off too, before the search for the 'x'
  // between the numbers; it leaves the unit at pixels, its default.
  if (size.unit != PlotSize::Unit::kPixels || EndsWith(lower, "px")) numbers.resize(numbers.size() - 2);
  const size_t x = numbers.find('x');
  double w = 0, h = 0;
  if (x == std::string::npos || !ParseFiniteNumber(numbers.substr(0, x), &w) ||
      !ParseFiniteNumber(numbers.substr(x + 1), &h) || !(w > 0) || !(h > 0))
    throw UsageError(option +
                     ": give WIDTHxHEIGHT, in pixels for a PNG (1600x900) or in mm or in for SVG and PDF "
                     "(297x210mm, 11x8.5in)");
  const std::string title = std::string(format == PlotFormat::kSvg ? "an " : "a ") + PlotFormatTitle(format);
  if (format == PlotFormat::kPng) {
    // The unit is checked before the limits, so that "297x210mm" for a PNG is answered with the
    // unit and not as too small.
    if (size.unit != PlotSize::Unit::kPixels)
      throw UsageError(option + ": a PNG's size is in pixels (1600x900); mm and in are for SVG and PDF");
    // The canvas casts the size to whole numbers, which would silently drop a fraction.
    if (w != std::floor(w) || h != std::floor(h)) throw UsageError(option + ": a PNG's size is in whole pixels");
    if (w < kMinPixelsWide || h < kMinPixelsHigh)
      throw UsageError(option + ": too small for the plot's text; a PNG is at least " +
                       Dimensions(kMinPixelsWide, kMinPixelsHigh) + " pixels");
    if (w > kMaxPixels || h > kMaxPixels)
      throw UsageError(option + ": a PNG is at most " + Dimensions(kMaxPixels, kMaxPixels) + " pixels");
    size.width = w;
    size.height = h;
    return size;
  }
  if (size.unit == PlotSize::Unit::kPixels)
    throw UsageError(option + ": " + title + "'s size is a page's, in mm or in (297x210mm, 11x8.5in)");
  const double mm = size.unit == PlotSize::Unit::kInches ? 25.4 : 1;
  // Limits are compared in millimetres for both units: 6 x 4 in is 152.4 mm wide and refused. The
  // minimum shown in inches is rounded up to a tenth (160 mm is 6.299 in, shown as 6.3), so that a
  // size copied from the message passes.
  if (w * mm < kMinMillimetresWide || h * mm < kMinMillimetresHigh)
    throw UsageError(
        option + ": too small for the plot's text; " + title + " is at least " +
        Dimensions(kMinMillimetresWide, kMinMillimetresHigh) + " mm (" +
        Dimensions(std::ceil(kMinMillimetresWide / 2.54) / 10, std::ceil(kMinMillimetresHigh / 2.54) / 10) + " in)");
  if (w * mm > kMaxMillimetres || h * mm > kMaxMillimetres)
    throw UsageError(option + ": " + title + " is at most " + Dimensions(kMaxMillimetres, kMaxMillimetres) + " mm");
  size.width = w * mm * kPointsPerMillimetre;
  size.height = h * mm * kPointsPerMillimetre;
  return size;
}

std::string PlotSizeText(const PlotSize& size) {
  switch (size.unit) {
    case PlotSize::Unit::kPixels:
      return Dimensions(size.width, size.height) + " px";
    case PlotSize::Unit::kMillimetres:
      // Rounding to a tenth removes what the conversion to points and back leaves behind, so that
      // 297 does not show as 297.0000001.
      return Dimensions(std::round(size.width / kPointsPerMillimetre * 10) / 10,
                        std::round(size.height / kPointsPerMillimetre * 10) / 10) +
             " mm";
    case PlotSize::Unit::kInches:
      return Dimensions(std::round(size.width / kPointsPerInch * 100) / 100,
                        std::round(size.height / kPointsPerInch * 100) / 100) +
             " in";
  }
  return "";
}

double PlotTextSize(const PlotSize& size, PlotFormat format) {
  // The tighter side decides, and whole pixels are kept: 1000 x 420 gives 10, raised to 11; 1600 x
  // 900 gives 16. An A4 page across gives about 8.9 points.
  if (format == PlotFormat::kPng)
    return std::floor(std::clamp(std::min(size.width / 100, size.height / 38), 11.0, 24.0));
  return std::clamp(std::min(size.width / 95, size.height / 66), 8.0, 14.0);
}

// ---- Axes -------------------------------------------------------------------

Ticks NiceTicks(double low, double high, int most) {
  // At least two, since most - 1 is a divisor below.
  most = std::max(2, most);
  // A range of a single value is widened, because a width of zero has no logarithm: 20 becomes 18
  // to 22, and 0 becomes -0.5 to 0.5.
  if (!(high > low)) {
    const double pad = std::max(std::fabs(low) * 0.1, 0.5);
    low -= pad;
    high += pad;
  }
  // The step if the labels filled the range exactly; the loop starts at the power of ten at or
  // below it. For 0 to 0.93 with 6 labels this is 0.186, so 0.1 is tried first and needs 11
  // labels; 0.2 needs 6 and is taken, from 0 to 1.
  const double raw = (high - low) / (most - 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  Ticks t;
  // 10 and 20 are there because rounding both ends outwards can add labels beyond what the raw
  // step allows for.
  for (double m : {1.0, 2.0, 5.0, 10.0, 20.0}) {
    t.step = m * magnitude;
    // The small tolerance keeps a bound that lies on a tick there: 0.3 / 0.1 comes out just under
    // 3, and a plain floor would start the axis at 0.2.
    t.first = std::floor(low / t.step + 1e-9) * t.step;
    const double last = std::ceil(high / t.step - 1e-9) * t.step;
    t.count = static_cast<int>(std::lround((last - t.first) / t.step)) + 1;
    if (t.count <= most) break;
  }
  // A step of 0.2 needs 1 decimal, 0.05 needs 2 and 20 none. The tolerance keeps a logarithm just
  // under a whole number from adding a decimal.
  t.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(t.step) + 1e-9)));
  return t;
}

std::string PlotNumber(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Looks at the rounded text, not the value: -0.004 with two decimals prints as "-0.00" and loses
  // its sign, while "-0.01" keeps it.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// Changes unit past 600 of the smaller one: 600 s stays in seconds, 601 s goes to minutes, and
// past 36000 s the axis is in hours.
TimeUnit TimeUnitFor(double endSeconds) {
  if (endSeconds <= 600) return {1, "s"};
  if (endSeconds <= 600 * 60) return {60, "min"};
  return {3600, "h"};
}

// ---- Step labels ------------------------------------------------------------

namespace {

// The stretches taken in one row of labels: left -> right, none touching.
class Row {
 public:
  // Taken stretches do not overlap, so looking at the two neighbours is enough: the first that
  // starts at or after `left`, and the one before it. Ends may meet: with 10 to 50 taken, 50 to 80
  // is free and 40 to 60 is not.
  bool isFree(double left, double right) const {
    auto next = taken_.lower_bound(left);
    if (next != taken_.end() && next->first < right) return false;
    if (next == taken_.begin()) return true;
    return std::prev(next)->second <= left;
  }
  // Call after isFree has agreed; a stretch with the same left end would be overwritten.
  void take(double left, double right) { taken_[left] = right; }

 private:
  std::map<double, double> taken_;
};

// Puts a text of `width` starting at `left` (moved left to end by
// maxRight) in the first row with room, `gap` clear of its neighbours.
LabelSlot Place(std::vector<Row>& rows, double left, double width, double minLeft, double maxRight, double gap) {
  // Besides refusing what cannot fit, this keeps the bounds of the clamp below in order, which
  // std::clamp requires.
  if (width > maxRight - minLeft) return {};
  left = std::clamp(left, minLeft, maxRight - width);
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].isFree(left - gap, left + width + gap)) {
      // Stored without the gap, which the next search adds again; storing it would double the
      // distance between neighbours.
      rows[r].take(left, left + width);
      return LabelSlot{static_cast<int>(r), left};
    }
  return {};
}

}  // namespace

std::vector<StepLabelPlan> PlaceStepLabels(const std::vector<StepLabelSpan>& spans, double minLeft, double maxRight,
                                           int rows, double gap) {
  // Both passes share these rows. Labels are placed first, in step order, so earlier steps have
  // first choice and a number cannot take a label's room.
  std::vector<Row> taken(static_cast<size_t>(std::max(1, rows)));
  std::vector<StepLabelPlan> plans(spans.size());
  for (size_t k = 0; k < spans.size(); ++k)
    plans[k].label = Place(taken, spans[k].left, spans[k].labelWidth, minLeft, maxRight, gap);
  for (size_t k = 0; k < spans.size(); ++k)
    if (plans[k].inKey()) {
      // Numbers are centred on the bracket: for a step from 100 to 140 and a number 8 wide, it
      // starts at 116.
      const double centre = (spans[k].left + spans[k].right) / 2;
      plans[k].number = Place(taken, centre - spans[k].numberWidth / 2, spans[k].numberWidth, minLeft, maxRight, gap);
    }
  return plans;
}

// With a widest entry of 90, a gap of 10, a width of 390 and 2 rows, there are 4 columns and 8
// cells. Ten entries then show 7 and leave the eighth cell for the count of the rest, provided
// that text is no wider than 90.
KeyGrid LayoutKey(const std::vector<double>& entryWidths, double moreWidth, double width, int maxRows, double gap) {
  KeyGrid grid;
  if (entryWidths.empty() || maxRows < 1) return grid;
  // Sets the grid's columns as well as answering the number of cells, so the last call decides.
  // The width gets one gap added because the last column needs none after it, and there is at
  // least one column however wide the entry.
  auto columnsOf = [&](double widest) {
    grid.columnWidth = widest + gap;
    grid.columns = std::max(1, static_cast<int>(std::floor((width + gap) / grid.columnWidth)));
    return static_cast<size_t>(grid.columns) * static_cast<size_t>(maxRows);
  };
  const double widest = *std::max_element(entryWidths.begin(), entryWidths.end());
  size_t cells = columnsOf(widest);
  // The count of the rest must fit a cell too, which can widen the columns and leave fewer cells.
  if (entryWidths.size() > cells) cells = columnsOf(std::max(widest, moreWidth));
  // There is at least one cell here, so the subtraction cannot wrap; with a single cell no entry
  // is shown, just the count.
  grid.shown = entryWidths.size() <= cells ? entryWidths.size() : cells - 1;
  const size_t used = grid.shown + (grid.shown < entryWidths.size() ? 1 : 0);
  // Division rounded up: 5 used cells in 4 columns take 2 rows.
  grid.rows = static_cast<int>((used + static_cast<size_t>(grid.columns) - 1) / static_cast<size_t>(grid.columns));
  return grid;
}

std::vector<std::string> WrapPieces(const std::vector<std::string>& pieces, const std::string& separator, double width,
                                    const std::function<double(const std::string&)>& measure) {
  // A piece too wide alone is broken into words, which join with spaces.
  struct Part {
    std::string text;
    bool joinsWithSpace;
  };
  std::vector<Part> parts;
  for (const std::string& piece : pieces) {
    if (measure(piece) <= width) {
      parts.push_back({piece, false});
      continue;
    }
    size_t at = 0;
    bool first = true;
    while (at <= piece.size()) {
      size_t space = piece.find(' ', at);
      if (space == std::string::npos) space = piece.size();
      // Runs of spaces yield no empty words. The first word joins with the separator, as the start
      // of its piece, and the following ones with a space.
      if (space > at) parts.push_back({piece.substr(at, space - at), !first});
      first = false;
      at = space + 1;
    }
  }
  std::vector<std::string> lines;
  std::string line;
  for (const Part& p : parts) {
    const std::string joined = line.empty() ? p.text : line + (p.joinsWithSpace ? " " : separator) + p.text;
    // An empty line takes its part whatever the width, so a single word that is too wide stands
    // uncut on a line of its own.
    if (line.empty() || measure(joined) <= width) {
      line = joined;
      continue;
    }
    // A line that breaks between pieces keeps the separator without its trailing spaces, so "; "
    // ends it with ";". A break inside a piece adds nothing.
    lines.push_back(line + (p.joinsWithSpace ? "" : separator.substr(0, separator.find_last_not_of(' ') + 1)));
    line = p.text;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace vxhost
