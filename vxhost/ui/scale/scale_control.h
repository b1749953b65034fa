// The host's vertical scale control: a range of stored values over a
// rectangle of a dialog, labelled in the units it is given, drawn on
// request, and changed by the user: a click on its upper half zooms in
// (half the span), on its lower half zooms out (twice the span), both about
// the middle of the range; a drag of 3 pixels or more up or down shifts the
// range so that the value under the mouse follows it. The arithmetic is in
// scale_mapping.h.
#pragma once

#include <functional>

#include "toolbox/quickdraw.h"
#include "ui/scale/scale_mapping.h"
#include "vxabi/records.h"

namespace vxhost {

// Option bits of HostSetScaleOption. Other single bits are kept and mean
// nothing to this host.
enum ScaleOption : uint32_t {
  kScaleLabels = 4,        // draw the labels (else ticks only)
  kScaleZoomOnClick = 32,  // a click zooms
  kScaleShiftOnDrag = 64,  // a drag shifts
  kScaleLocked = 128,      // clicks and drags change nothing
};
constexpr uint32_t kScaleDefaultOptions = kScaleLabels | kScaleZoomOnClick | kScaleShiftOnDrag;

// Which edge of the scale the plot lies beside: the axis and the ticks are
// on that edge, the labels on the other side of it.
enum class AxisEdge { kLeft, kRight };

class ScaleControl {
 public:
  // bounds in the local coordinates of `windowWidth`'s port; the plot is
  // taken to lie on the side of the window's middle.
  ScaleControl(const Rect& bounds, ScaleRange range, int windowWidth, const ChannelUnits& units);

  Rect bounds;
  ScaleRange range;
  uint32_t options = kScaleDefaultOptions;
  ScaleUnits units{};
  AxisEdge edge = AxisEdge::kRight;
  // What the extension hands over and this host only keeps.
  ChannelInfoRecord channelInfo{};
  bool hasChannelInfo = false;

  void place(const Rect& newBounds, int windowWidth);
  RowMapping mapping() const { return MapToRows(bounds, range); }
  LabelPlan labels() const { return ChooseLabels(range, mapping(), ShownValuesOf(units)); }
  bool contains(Point local) const;
  // The column of the axis: the scale's own column on the plot's side.
  int16_t axisH() const;

  // Draws into the current port, clipped to the bounds; `erase` first
  // erases them to the port's background.
  void draw(bool erase) const;
  // The cursor kind at a local point: zoom in or out, 0 outside or locked.
  int16_t cursorAt(Point local) const;
  // A mouse-down at a local point inside: follows the mouse while the
  // button is down and changes the range as the options allow; a drag
  // shows the shift cursor through setCursor.
  void track(Point start, const std::function<void(int16_t)>& setCursor);
};

}  // namespace vxhost
