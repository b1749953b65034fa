#include "sinks/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "recordings/file_recording.h"
#include "base/host_text.h"
#include "toolbox/qdoffscreen.h"
#include "toolbox/tbhost.h"

namespace vxhost {

// ---- The trace --------------------------------------------------------------

PlotTrace::PlotTrace(int columns, double endSeconds)
    : columns_(static_cast<size_t>(std::max(1, columns))), endSeconds_(endSeconds > 0 ? endSeconds : 1) {}

void PlotTrace::add(int32_t group, double startSeconds, double rate, const double* values, size_t n) {
  const double perSecond = static_cast<double>(columns_.size()) / endSeconds_;
  const int64_t last = static_cast<int64_t>(columns_.size()) - 1;
  if (group != lastGroup_) lastValued_ = false;
  lastGroup_ = group;
  for (size_t i = 0; i < n; ++i) {
    const double t = startSeconds + static_cast<double>(i) / rate;
    const int64_t c = std::clamp<int64_t>(static_cast<int64_t>(std::floor(t * perSecond)), 0, last);
    PlotColumn& col = columns_[static_cast<size_t>(c)];
    ++col.samples;
    const double v = values[i];
    if (std::isnan(v)) {
      ++col.withoutValue;
      lastValued_ = false;
      continue;
    }
    const float f = static_cast<float>(v);
    if (col.samples - col.withoutValue == 1) {
      col.min = col.max = col.first = f;
      col.joinsPrevious = lastValued_;
    } else {
      col.min = std::min(col.min, f);
      col.max = std::max(col.max, f);
    }
    col.last = f;
    lastValued_ = true;
  }
}

bool PlotTrace::range(double* low, double* high) const {
  bool any = false;
  for (const PlotColumn& c : columns_) {
    if (c.samples == c.withoutValue) continue;
    *low = any ? std::min<double>(*low, c.min) : c.min;
    *high = any ? std::max<double>(*high, c.max) : c.max;
    any = true;
  }
  return any;
}

// ---- Axes -------------------------------------------------------------------

Ticks NiceTicks(double low, double high, int most) {
  most = std::max(2, most);
  if (!(high > low)) {
    const double pad = std::max(std::fabs(low) * 0.1, 0.5);
    low -= pad;
    high += pad;
  }
  const double raw = (high - low) / (most - 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  Ticks t;
  for (double m : {1.0, 2.0, 5.0, 10.0, 20.0}) {
    t.step = m * magnitude;
    t.first = std::floor(low / t.step + 1e-9) * t.step;
    const double last = std::ceil(high / t.step - 1e-9) * t.step;
    t.count = static_cast<int>(std::lround((last - t.first) / t.step)) + 1;
    if (t.count <= most) break;
  }
  t.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(t.step) + 1e-9)));
  return t;
}

namespace {

// ---- Drawing ----------------------------------------------------------------

constexpr uint32_t kBackground = 0xFFFFFF;
constexpr uint32_t kNoValueShade = 0xF6D5D1;
constexpr uint32_t kGrid = 0xE6E6E6;
constexpr uint32_t kBoundary = 0x7F7F7F;
constexpr uint32_t kTraceColour = 0x1F4FA0;
constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kStepColour = 0x4D4D4D;
constexpr int kTextSize = 10;

void Colour(uint32_t rgb) {
  const RGBColor c{static_cast<UInt16>((rgb >> 16 & 0xFF) * 257), static_cast<UInt16>((rgb >> 8 & 0xFF) * 257),
                   static_cast<UInt16>((rgb & 0xFF) * 257)};
  RGBForeColor(&c);
}

void Fill(const Rect& r, uint32_t rgb) {
  Colour(rgb);
  PaintRect(&r);
}

void Line(int h0, int v0, int h1, int v1, uint32_t rgb) {
  Colour(rgb);
  MoveTo(static_cast<SInt16>(h0), static_cast<SInt16>(v0));
  LineTo(static_cast<SInt16>(h1), static_cast<SInt16>(v1));
}

Rect MakeRect(int top, int left, int bottom, int right) {
  return Rect{static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(bottom),
              static_cast<SInt16>(right)};
}

std::string Number(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

enum class Align { kLeft, kCentre, kRight };

class TextCells {
 public:
  explicit TextCells(std::vector<PlotText>* texts) : texts_(texts) {}

  // Draws text (UTF-8) in its cell, cut with an ellipsis to the cell's
  // width; draws nothing when not even one character fits.
  void draw(const Rect& cell, const std::string& utf8, Align align, uint32_t background, uint32_t ink) {
    if (!TBFontsAvailable() || cell.right - cell.left < 4 || utf8.empty()) return;
    Str255 text;
    Utf8ToPStr(utf8, text, sizeof text);
    const int width = cell.right - cell.left - 2;
    if (StringWidth(text) > width) {
      const unsigned char kEllipsis = 0xC9;  // MacRoman
      while (text[0] > 1) {
        --text[0];
        while (text[0] > 0 && text[text[0]] == ' ') --text[0];
        text[text[0] + 1] = kEllipsis;
        ++text[0];
        if (StringWidth(text) <= width) break;
        --text[0];
      }
      if (StringWidth(text) > width) return;
    }
    Fill(cell, background);
    RgnHandle saved = NewRgn();
    GetClip(saved);
    ClipRect(&cell);
    FontInfo info;
    GetFontInfo(&info);
    const int w = StringWidth(text);
    const int h = align == Align::kLeft ? cell.left + 1
                  : align == Align::kRight ? cell.right - 1 - w
                                           : (cell.left + cell.right - w) / 2;
    const int v = cell.top + (cell.bottom - cell.top + info.ascent - info.descent) / 2;
    Colour(ink);
    MoveTo(static_cast<SInt16>(h), static_cast<SInt16>(v));
    DrawString(text);
    SetClip(saved);
    DisposeRgn(saved);
    if (texts_) texts_->push_back(PlotText{cell, background});
  }

 private:
  std::vector<PlotText>* texts_;
};

// Seconds, minutes or hours, whichever keeps the axis's numbers short.
struct TimeUnit {
  double seconds;
  const char* name;
};
TimeUnit TimeUnitFor(double endSeconds) {
  if (endSeconds <= 600) return {1, "s"};
  if (endSeconds <= 600 * 60) return {60, "min"};
  return {3600, "h"};
}

// Value to row and time to column, within the plot area.
class Mapping {
 public:
  Mapping(double low, double high, double endSeconds) : low_(low), high_(high), end_(endSeconds) {}
  int row(double v) const {
    const double f = (v - low_) / (high_ - low_);
    const int h = kPlotArea.bottom - kPlotArea.top - 1;
    return std::clamp(kPlotArea.bottom - 1 - static_cast<int>(std::lround(f * h)), kPlotArea.top - 1,
                      static_cast<int>(kPlotArea.bottom));
  }
  int column(double seconds) const {
    const double f = seconds / end_;
    return kPlotArea.left + std::clamp(static_cast<int>(std::lround(f * kPlotColumns)), 0, kPlotColumns);
  }

 private:
  double low_, high_, end_;
};

void DrawDotted(int h, int top, int bottom, uint32_t rgb) {
  // Two pixels on, two off, down the column.
  const Pattern dashes = {{0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}};
  PenPat(&dashes);
  PenMode(patOr);
  Line(h, top, h, bottom - 1, rgb);
  PenNormal();
}

// The y range to label: the one given, or the values' with a margin.
// Answers whether any sample has a value.
bool YRange(const PlotTrace& trace, const PlotDescription& d, double* low, double* high) {
  const bool anyValue = trace.range(low, high);
  const double pad = (*high - *low) * 0.04;
  *low -= pad;
  *high += pad;
  if (d.yRange) std::tie(*low, *high) = *d.yRange;
  return anyValue;
}

}  // namespace

void DrawPlot(const PlotTrace& trace, const PlotDescription& d, std::vector<PlotText>* texts) {
  TextCells cells(texts);
  PenNormal();
  TextFont(applFont);
  TextSize(kTextSize);
  TextFace(normal);
  TextMode(srcOr);
  Fill(MakeRect(0, 0, kPlotHeight, kPlotWidth), kBackground);

  double low = 0, high = 1;
  const bool anyValue = YRange(trace, d, &low, &high);
  const Ticks yTicks = NiceTicks(low, high, 8);
  const double yLow = yTicks.first, yHigh = yTicks.first + (yTicks.count - 1) * yTicks.step;
  const Mapping map(yLow, yHigh, trace.endSeconds());

  // Stretches without a value, under everything else.
  for (int c = 0; c < trace.columns() && c < kPlotColumns; ++c)
    if (trace.column(c).withoutValue > 0)
      Fill(MakeRect(kPlotArea.top, kPlotArea.left + c, kPlotArea.bottom, kPlotArea.left + c + 1), kNoValueShade);

  for (int k = 0; k < yTicks.count; ++k) {
    const double v = yTicks.first + k * yTicks.step;
    const int y = map.row(v);
    if (y > kPlotArea.top && y < kPlotArea.bottom - 1) Line(kPlotArea.left, y, kPlotArea.right - 1, y, kGrid);
    Line(kPlotArea.left - 5, y, kPlotArea.left - 1, y, kInk);
    cells.draw(MakeRect(y - 7, 2, y + 7, kPlotArea.left - 7), Number(v, yTicks.decimals), Align::kRight, kBackground,
               kInk);
  }
  cells.draw(MakeRect(kPlotArea.top - 30, 2, kPlotArea.top - 16, kPlotArea.left - 7), d.unit, Align::kRight,
             kBackground, kInk);

  for (size_t g = 0; g < d.groups.size(); ++g) {
    const int start = map.column(d.groups[g].startSeconds), end = map.column(d.groups[g].endSeconds);
    if (start > kPlotArea.left) DrawDotted(start, kPlotArea.top, kPlotArea.bottom, kBoundary);
    if (end < kPlotArea.right) DrawDotted(end, kPlotArea.top, kPlotArea.bottom, kBoundary);
  }

  {
    RgnHandle saved = NewRgn();
    GetClip(saved);
    ClipRect(&kPlotArea);
    int previous = -1;
    for (int c = 0; c < trace.columns() && c < kPlotColumns; ++c) {
      const PlotColumn& col = trace.column(c);
      if (col.samples == col.withoutValue) continue;
      const int h = kPlotArea.left + c;
      if (col.joinsPrevious && previous >= 0)
        Line(kPlotArea.left + previous, map.row(trace.column(previous).last), h, map.row(col.first), kTraceColour);
      Line(h, map.row(col.max), h, map.row(col.min), kTraceColour);
      previous = c;
    }
    SetClip(saved);
    DisposeRgn(saved);
  }

  Colour(kInk);
  FrameRect(&kPlotArea);
  const TimeUnit unit = TimeUnitFor(trace.endSeconds());
  const Ticks xTicks = NiceTicks(0, trace.endSeconds() / unit.seconds, 11);
  for (int k = 0; k < xTicks.count; ++k) {
    const double t = xTicks.first + k * xTicks.step;
    if (t * unit.seconds > trace.endSeconds() * (1 + 1e-9)) break;
    const int x = map.column(t * unit.seconds);
    Line(x, kPlotArea.bottom, x, kPlotArea.bottom + 4, kInk);
    cells.draw(MakeRect(kPlotArea.bottom + 6, x - 30, kPlotArea.bottom + 20, x + 30), Number(t, xTicks.decimals),
               Align::kCentre, kBackground, kInk);
  }
  cells.draw(MakeRect(kPlotHeight - 24, kPlotArea.left, kPlotHeight - 8, kPlotArea.left + 320),
             std::string("recording time (") + unit.name + "), gaps included", Align::kLeft, kBackground, kInk);
  const Rect swatch = MakeRect(kPlotHeight - 20, kPlotArea.right - 330, kPlotHeight - 12, kPlotArea.right - 318);
  Fill(swatch, kNoValueShade);
  cells.draw(MakeRect(kPlotHeight - 24, kPlotArea.right - 314, kPlotHeight - 8, kPlotArea.right),
             "no value (%T \xE2\x89\xA4 0)    dotted: block-group boundaries", Align::kLeft, kBackground, kInk);
  if (!anyValue)
    cells.draw(MakeRect(kPlotArea.top + 20, kPlotArea.left + 20, kPlotArea.top + 36, kPlotArea.right - 20),
               "no sample has a value", Align::kCentre, kBackground, kInk);

  // Each step as a bar with end marks above the plot, its label above that,
  // running on into the room before the next step where it needs it.
  for (size_t k = 0; k < d.steps.size(); ++k) {
    const Stretch& s = d.steps[k];
    const int x0 = map.column(s.startSeconds), x1 = std::max(x0 + 1, map.column(s.endSeconds));
    const int y = kPlotArea.top - 5;
    Line(x0, y, x1 - 1, y, kStepColour);
    Line(x0, y - 2, x0, y + 2, kStepColour);
    Line(x1 - 1, y - 2, x1 - 1, y + 2, kStepColour);
    int room = kPlotArea.right;
    for (size_t j = k + 1; j < d.steps.size(); ++j)
      if (d.steps[j].startSeconds > s.startSeconds) {
        room = map.column(d.steps[j].startSeconds) - 1;
        break;
      }
    const int right = std::max(x0 + 1, room);
    cells.draw(MakeRect(kPlotArea.top - 21, x0, kPlotArea.top - 8, right), s.label, Align::kLeft, kBackground,
               kStepColour);
  }
  cells.draw(MakeRect(4, kPlotArea.left, 22, kPlotArea.right), d.title, Align::kLeft, kBackground, kInk);
}

void SavePlot(const std::string& path, const PlotTrace& trace, const PlotDescription& description) {
  GWorldPtr world = nullptr;
  const Rect bounds = MakeRect(0, 0, kPlotHeight, kPlotWidth);
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world)
    throw RecordingError(path + ": out of memory drawing the plot");
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  DrawPlot(trace, description, nullptr);
  SetGWorld(savedPort, savedDevice);
  const OSStatus saved = TBSavePortPNG(world, path.c_str());
  DisposeGWorld(world);
  if (saved != noErr) throw RecordingError(path + ": the plot cannot be written; check the folder exists and may be written to");
}

}  // namespace vxhost
