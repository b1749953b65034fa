/*
 * Draws two scrolling traces, one above the other, and a status strip into an offscreen 32-bit
 * world whose pixels the caller can read. ViewTrace reduces samples to one ViewColumn per pixel
 * column, keeping extremes and end values, so drawing cost depends on the width and not on the
 * sample rate. draw() makes the offscreen world the current port, which the small drawing helpers
 * rely on, and restores the previous one afterwards. Both panels share one newest column, so equal
 * times line up vertically.
 */
#include "window/live_view_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "toolbox/quickdraw.h"

namespace vxhost {

namespace {

// Drawing and hit testing share these edges, so a change moves both. drawPanel also recognises the
// lower panel by kComputedBottom, for its colour and time labels.
constexpr int kSourceTop = 28, kSourceBottom = 238, kComputedTop = 272, kComputedBottom = 470;
constexpr int kStatusTop = 500, kStatusBottom = 530;
constexpr int kButtonLeft = ViewCanvas::kWidth - 150;

const RGBColor kBlack{0, 0, 0}, kGrid{0xD8D8, 0xD8D8, 0xD8D8}, kAxis{0x6000, 0x6000, 0x6000};
const RGBColor kSourceTrace{0x1F1F, 0x4F4F, 0x9F9F}, kComputedTrace{0xB0B0, 0x4A4A, 0x0000};
const RGBColor kSelection{0xB3B3, 0xD7D7, 0xFFFF}, kButton{0xE8E8, 0xE8E8, 0xE8E8}, kWhite{0xFFFF, 0xFFFF, 0xFFFF};

void Text(int h, int v, const std::string& s) {
  Str255 p;
  // A Pascal string holds its length in the first byte, so text is cut at 255 bytes. Width cuts
  // the same way and so measures what is drawn.
  p[0] = static_cast<unsigned char>(std::min<size_t>(s.size(), 255));
  std::memcpy(p + 1, s.data(), p[0]);
  MoveTo(static_cast<SInt16>(h), static_cast<SInt16>(v));
  DrawString(p);
}

int Width(const std::string& s) {
  Str255 p;
  p[0] = static_cast<unsigned char>(std::min<size_t>(s.size(), 255));
  std::memcpy(p + 1, s.data(), p[0]);
  return StringWidth(p);
}

void Line(int h0, int v0, int h1, int v1) {
  MoveTo(static_cast<SInt16>(h0), static_cast<SInt16>(v0));
  LineTo(static_cast<SInt16>(h1), static_cast<SInt16>(v1));
}

void Fill(int left, int top, int right, int bottom, const RGBColor& color) {
  // The colour stays set as the foreground after the call, so callers choose their own again
  // before drawing lines or text.
  RGBForeColor(&color);
  const Rect r{static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(bottom),
               static_cast<SInt16>(right)};
  PaintRect(&r);
}

// The smallest of 1, 2, 5 x 10^n that cuts `span` into at most `count` steps.
double NiceStep(double span, int count) {
  // The span must be above zero for the logarithm; drawPanel widens flat ranges first. A span of
  // 1.1 in 5 gives 0.22, the power is 0.1, and 0.5 is the first multiple large enough.
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

std::string Label(double v, double step) {
  // Just enough decimals to tell steps apart: 0.5 gives one, 20 gives none. The small addition
  // keeps a power of ten from falling to the next lower exponent through rounding.
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  char text[40];
  // A grid value meant to be zero can carry a tiny rounding error; anything within half a step
  // prints as plain 0, without a minus sign.
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(v) < step / 2 ? 0.0 : v);
  return text;
}

}  // namespace

void ViewColumn::add(double v) {
  if (!any) {
    min = max = first = v;
    any = true;
  }
  min = std::min(min, v);
  max = std::max(max, v);
  last = v;
}

void ViewTrace::add(double t, double v) {
  // floor, not a cast, so that times below zero do not share column 0 with those just above it.
  const int64_t index = static_cast<int64_t>(std::floor(t / columnSeconds_));
  if (kept_.empty() || index > kept_.back().index) {
    ViewColumn c;
    c.index = index;
    kept_.push_back(c);
    newest_ = std::max(newest_, index);
    while (!kept_.empty() && kept_.front().index <= newest_ - columns_) kept_.pop_front();
  }
  // A NaN has still opened its column, which stays without a value and shows as a gap. A sample
  // older than the newest column is dropped, since columns are only added at the end.
  if (std::isnan(v) || kept_.empty() || index != kept_.back().index) return;
  kept_.back().add(v);
}

ViewCanvas::ViewCanvas() {
  const Rect bounds{0, 0, kHeight, kWidth};
  NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0);
}

ViewCanvas::~ViewCanvas() { DisposeGWorld(world_); }

const void* ViewCanvas::pixels() const { return GetPixBaseAddr(GetGWorldPixMap(world_)); }
int ViewCanvas::rowBytes() const { return static_cast<int>(GetPixRowBytes(GetGWorldPixMap(world_))); }

// The reverse of the x mapping in drawPanel: kRight - 1 gives the start of the newest column and
// kRight its end. Positions outside the plot are held to its edges.
double ViewCanvas::secondAt(int x, int64_t newest) const {
  return static_cast<double>(newest + 1 - (kRight - std::clamp(x, kLeft, kRight))) * columnSeconds();
}

bool ViewCanvas::inPanels(int x, int y) const {
  return x >= kLeft && x < kRight &&
         ((y >= kSourceTop && y < kSourceBottom) || (y >= kComputedTop && y < kComputedBottom));
}

bool ViewCanvas::onButton(int x, int y) const {
  return x >= kButtonLeft && x < kRight && y >= kStatusTop && y < kStatusBottom;
}

void ViewCanvas::drawPanel(const ViewTrace& trace, int top, int bottom, const std::string& title,
                           const std::string& unit, bool selected, double s0, double s1, int64_t newest) {
  const double cs = columnSeconds();
  auto x = [&](double t) { return kRight - static_cast<int>(static_cast<double>(newest + 1) - t / cs); };
  // Painted first so that grid and trace lie on top. The extra pixel keeps a selection within one
  // column visible, and the ends are held to the plot.
  if (selected) Fill(std::max(kLeft, x(s0)), top, std::min(kRight, x(s1) + 1), bottom, kSelection);
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const ViewColumn& c : trace.columns())
    if (c.any) {
      lo = std::min(lo, c.min);
      hi = std::max(hi, c.max);
    }
  // Without any value lo is still above hi, and the panel gets the range 0 to 1.
  if (!(lo <= hi)) lo = 0, hi = 1;
  // A flat trace would make y divide by zero. A constant 3 becomes 2.5 to 3.5, and 2.45 to 3.55
  // with the padding.
  if (hi - lo < 1e-9 * std::max(1.0, std::fabs(hi))) lo -= 0.5, hi += 0.5;
  const double pad = (hi - lo) * 0.05;
  lo -= pad;
  hi += pad;
  auto y = [&](double v) { return bottom - static_cast<int>(std::lround((v - lo) / (hi - lo) * (bottom - top))); };
  // Value grid and labels, then time ticks every second.
  const double step = NiceStep(hi - lo, 5);
  // Set before any Width call, as the measured width depends on the port's current text size.
  TextSize(10);
  for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
    RGBForeColor(&kGrid);
    Line(kLeft, y(v), kRight - 1, y(v));
    RGBForeColor(&kAxis);
    const std::string label = Label(v, step);
    Text(kLeft - 6 - Width(label), y(v) + 4, label);
  }
  const double right = static_cast<double>(newest + 1) * cs;
  for (double t = std::ceil(right - kSeconds); t <= right; t += 1) {
    RGBForeColor(&kGrid);
    Line(x(t), top, x(t), bottom - 1);
    if (bottom == kComputedBottom && static_cast<int64_t>(t) % 2 == 0) {
      RGBForeColor(&kAxis);
      const std::string label = Label(t, 1) + " s";
      Text(x(t) - Width(label) / 2, bottom + 14, label);
    }
  }
  RGBForeColor(&kBlack);
  TextSize(11);
  Text(kLeft, top - 6, title + (unit.empty() ? "" : " (" + unit + ")"));
  RGBForeColor(bottom == kComputedBottom ? &kComputedTrace : &kSourceTrace);
  const ViewColumn* previous = nullptr;
  for (const ViewColumn& c : trace.columns()) {
    if (!c.any) {
      previous = nullptr;
      continue;
    }
    const int cx = kRight - static_cast<int>(newest - c.index) - 1;
    // Joins neighbouring columns only; a column that is empty or was never created breaks the
    // line, so missing data is not bridged.
    if (previous && previous->index + 1 == c.index) Line(cx - 1, y(previous->last), cx, y(c.first));
    // Spans the column's whole range, so a spike shorter than one pixel of time still shows.
    Line(cx, y(c.max), cx, y(c.min));
    previous = &c;
  }
  RGBForeColor(&kAxis);
  const Rect frame{static_cast<SInt16>(top), static_cast<SInt16>(kLeft), static_cast<SInt16>(bottom),
                   static_cast<SInt16>(kRight)};
  FrameRect(&frame);
}

void ViewCanvas::drawStatus(const ViewStatus& s) {
  char text[200];
  std::snprintf(text, sizeof text, "recorded %.1f s    %lld samples    %lld without a value    buffer %.0f %%",
                s.seconds, static_cast<long long>(s.samples), static_cast<long long>(s.noValue), s.fill * 100);
  RGBForeColor(&kBlack);
  TextSize(12);
  Text(16, kStatusTop + 19, text);
  if (!s.note.empty()) {
    TextSize(10);
    Text(16, kStatusTop + 36, s.note);
  }
  Fill(kButtonLeft, kStatusTop, kRight, kStatusBottom, kButton);
  RGBForeColor(&kAxis);
  const Rect button{kStatusTop, kButtonLeft, kStatusBottom, kRight};
  FrameRect(&button);
  RGBForeColor(&kBlack);
  TextSize(12);
  const std::string label = "Set up... (S)";
  Text((kButtonLeft + kRight - Width(label)) / 2, kStatusTop + 19, label);
}

void ViewCanvas::draw(const ViewTrace& source, const ViewTrace& computed, const ViewTitles& titles,
                      const ViewStatus& status, bool selected, double s0, double s1) {
  CGrafPtr savedPort;
  GDHandle savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world_, nullptr);
  Fill(0, 0, kWidth, kHeight, kWhite);
  // The later of the two ends sets the right edge, so a trace that lags behind stops short of it
  // instead of being shifted in time.
  const int64_t newest = std::max(source.newest(), computed.newest());
  drawPanel(source, kSourceTop, kSourceBottom, titles.source, titles.sourceUnit, selected, s0, s1, newest);
  drawPanel(computed, kComputedTop, kComputedBottom, titles.computed, titles.computedUnit, selected, s0, s1, newest);
  drawStatus(status);
  SetGWorld(savedPort, savedDevice);
}

}  // namespace vxhost
