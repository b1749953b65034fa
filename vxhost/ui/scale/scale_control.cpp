/*
 * Draws a vertical axis with ticks, labels and a unit caption, and turns a held mouse button into
 * a new range. Drawing works out the mapping and the label plan afresh from bounds, range and
 * units, so a change to any of them shows at the next draw. Dragging instead keeps the mapping it
 * started with and calls draw for each new range.
 */
#include "ui/scale/scale_control.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "toolbox/events.h"
#include "toolbox/fp.h"
#include "ui/drawing/host_drawing.h"

namespace vxhost {

namespace {

constexpr int kTickLength = 4;
constexpr int kMinorTickLength = 2;
constexpr int kLabelGap = 2;       // between a tick's end and its label
constexpr int kDragThreshold = 3;  // pixels of vertical movement that make a drag
constexpr SInt16 kLabelFont = applFont;
constexpr SInt16 kLabelSize = 9;

// Clamped before the cast, so that a value far outside the range stays far off the scale instead
// of wrapping round to a visible row.
int16_t Row(RowMapping m, double value) {
  return static_cast<int16_t>(std::clamp<long>(roundtol(value * m.factor + m.offset), -32000, 32000));
}

// The port's clip, pen, colour and text, restored when the drawing ends.
class PortKeeper {
 public:
  PortKeeper() : clip_(NewRgn()) {
    GetClip(clip_);
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GrafPtr port = nullptr;
    GetPort(&port);
    font_ = GetPortTextFont(port);
    size_ = GetPortTextSize(port);
    face_ = GetPortTextFace(port);
  }
  // These calls act on the current port, so the port must still be the one that was current at
  // construction.
  ~PortKeeper() {
    if (clip_) SetClip(clip_);
    DisposeRgn(clip_);
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    TextFont(font_);
    TextSize(size_);
    TextFace(face_);
  }

 private:
  RgnHandle clip_;
  PenState pen_;
  RGBColor fore_;
  SInt16 font_, size_;
  Style face_;
};

std::string UnitCaption(const ScaleUnits& u) {
  // The suffix of a conversion starts with its own (no-break) space.
  const unsigned char* p = u.UCvtOn ? u.USuffixStr : u.units.unitName;
  // p[0] is the length byte of a Pascal string; at most 25 characters after it are read.
  std::string s(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], 25));
  const size_t first = s.find_first_not_of(" \xCA");
  return first == std::string::npos ? std::string() : s.substr(first);
}

void ToPStr(const std::string& bytes, Str255 out) {
  // The length must fit in one byte, so longer text is cut at 255.
  out[0] = static_cast<unsigned char>(std::min<size_t>(bytes.size(), 255));
  std::copy_n(bytes.begin(), out[0], out + 1);
}

}  // namespace

ScaleControl::ScaleControl(const Rect& b, ScaleRange r, int windowWidth, const ChannelUnits& u) : range(r) {
  units.units = u;
  place(b, windowWidth);
}

void ScaleControl::place(const Rect& b, int windowWidth) {
  bounds = b;
  // A scale from 10 to 60 in a window 500 wide has its middle at 35, left of 250, so its axis goes
  // on the right edge, at column 59.
  edge = (b.left + b.right) / 2 < windowWidth / 2 ? AxisEdge::kRight : AxisEdge::kLeft;
}

bool ScaleControl::contains(Point p) const { return PtInRect(p, &bounds); }

int16_t ScaleControl::axisH() const {
  return edge == AxisEdge::kRight ? static_cast<int16_t>(bounds.right - 1) : bounds.left;
}

void ScaleControl::draw(bool erase) const {
  PortKeeper keep;
  ClipRect(&bounds);
  if (erase) EraseRect(&bounds);
  PenNormal();
  ForeColor(blackColor);
  const int16_t x = axisH();
  const int toward = edge == AxisEdge::kRight ? -1 : 1;  // from the axis towards the labels
  MoveTo(x, bounds.top);
  LineTo(x, static_cast<int16_t>(bounds.bottom - 1));

  const RowMapping m = mapping();
  const ShownValues shown = ShownValuesOf(units);
  const LabelPlan plan = labels();
  TextFont(kLabelFont);
  TextSize(kLabelSize);
  TextFace(normal);
  FontInfo font;
  GetFontInfo(&font);
  // The unit goes once, at the top, on the labels' side; labels that
  // would run into it, or out of the scale, are left out.
  int16_t freeTop = bounds.top;
  const std::string caption = UnitCaption(units);
  const int16_t textH = static_cast<int16_t>(x + toward * (kTickLength + kLabelGap));
  const Justification just = edge == AxisEdge::kRight ? Justification::kRight : Justification::kLeft;
  if ((options & kScaleLabels) && !caption.empty()) {
    Str255 text;
    ToPStr(caption, text);
    DrawStringAt(text, textH, static_cast<int16_t>(bounds.top + font.ascent), just);
    freeTop = static_cast<int16_t>(bounds.top + font.ascent + font.descent + 1);
  }
  // Short ticks halfway between labels, the one below the first included.
  for (int k = -1; k < plan.count; ++k) {
    // With no label in the range, firstStored lies a whole interval above upper, so the one tick
    // drawn here, for k = -1, falls above the top and is clipped away.
    MoveTo(x, Row(m, plan.firstStored + (k + 0.5) * plan.intervalStored));
    Line(static_cast<int16_t>(toward * (kMinorTickLength - 1)), 0);
  }
  for (int k = 0; k < plan.count; ++k) {
    const double stored = plan.firstStored + k * plan.intervalStored;
    const int16_t row = Row(m, stored);
    MoveTo(x, row);
    // The pen also marks its starting pixel, hence the 1 taken off the length.
    Line(static_cast<int16_t>(toward * (kTickLength - 1)), 0);
    if (!(options & kScaleLabels)) continue;
    // Centres the text on the tick: with ascent 9 and descent 2 the baseline is row + 3, and the
    // text runs from row - 6 to row + 5.
    const int16_t baseline = static_cast<int16_t>(row + (font.ascent - font.descent) / 2);
    if (baseline - font.ascent < freeTop || baseline + font.descent > bounds.bottom) continue;
    Str255 text;
    ToPStr(LabelText(LabelShown(plan, shown, k), plan.decimals), text);
    DrawStringAt(text, textH, baseline, just);
  }
}

int16_t ScaleControl::cursorAt(Point p) const {
  if (!contains(p) || (options & kScaleLocked)) return 0;
  if (!(options & (kScaleZoomOnClick | kScaleShiftOnDrag))) return 0;
  // The same test as in track, so the cursor foretells which way a click will zoom.
  return 2 * p.v < bounds.top + bounds.bottom ? kZoomInCursor : kZoomOutCursor;
}

void ScaleControl::track(Point start, const std::function<void(int16_t)>& setCursor) {
  if (options & kScaleLocked) return;
  // Each shift is worked out from this range and mapping, not from the last step, so rounding does
  // not build up and returning to the starting row restores the original range.
  const ScaleRange original = range;
  const RowMapping grabbed = mapping();
  bool dragging = false;
  while (StillDown()) {
    Point m;
    GetMouse(&m);
    // Once set, dragging stays set: moving back within the threshold goes on shifting, and the
    // release does not zoom.
    if (!dragging && (options & kScaleShiftOnDrag) && std::abs(m.v - start.v) >= kDragThreshold) {
      dragging = true;
      if (setCursor) setCursor(kShiftCursor);
    }
    if (!dragging) continue;
    const ScaleRange moved = Shifted(original, grabbed, m.v - start.v);
    // Redraws only when the range really changes, since the loop also runs while the mouse rests.
    if (UsableRange(moved) && (moved.upper != range.upper || moved.lower != range.lower)) {
      range = moved;
      draw(true);
    }
  }
  // The half is judged by where the button went down, not where it came up. Unlike a drag, a zoom
  // is not drawn here.
  if (!dragging && (options & kScaleZoomOnClick)) range = Zoomed(original, 2 * start.v < bounds.top + bounds.bottom);
}

}  // namespace vxhost
