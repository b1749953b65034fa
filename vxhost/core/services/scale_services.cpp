// Entries of the host's vertical scale control (scale/scale_control.h): a
// scale is made over a rectangle of the current port, which is the dialog's
// while the extension sets its dialog up, and answered by reference.
#include <cmath>
#include <cstring>

#include "core/services/entry_call.h"
#include "ui/dialogs/dialog_host.h"

namespace vxhost {

namespace {

// Turns a reference into its control, or reports it and gives null. Each entry below that takes a
// reference passes through here first and does nothing more to a scale when the answer is null.
ScaleControl* Given(const EntryCall& call, VXScaleRef ref) {
  if (!ref) {
    call.report("the scale is null");
    return nullptr;
  }
  // The reference is looked up among the dialogs' scales, not followed, so an unknown one ends in
  // a report.
  ScaleControl* scale = call.host.dialogs().scale(ref);
  if (!scale) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(ref));
    call.report(std::string("scale ") + text + " was never made by the host, or is disposed");
  }
  return scale;
}

// Depends on the port that is current at the moment of the call; without a port the empty
// rectangle gives a width of 0.
int CurrentPortWidth() {
  GrafPtr port = nullptr;
  GetPort(&port);
  Rect r{0, 0, 0, 0};
  if (port) GetPortBounds(port, &r);
  return r.right - r.left;
}

// %g keeps reports short: 0.5 reads "0.5", where std::to_string would give "0.500000".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A rectangle is empty when its bottom is not below its top or its right not beyond its left: {10,
// 20, 10, 80} is refused for having no height.
bool UsableBounds(const EntryCall& call, const Rect* rect) {
  if (!call.given(rect, "the rectangle")) return false;
  if (EmptyRect(rect)) {
    call.report("the rectangle {" + std::to_string(rect->top) + ", " + std::to_string(rect->left) + ", " +
                std::to_string(rect->bottom) + ", " + std::to_string(rect->right) + "} is empty");
    return false;
  }
  return true;
}

bool UsableRangeOf(const EntryCall& call, double upper, double lower) {
  if (UsableRange(ScaleRange{upper, lower})) return true;
  call.report("the range " + Number(upper) + " (top) .. " + Number(lower) +
              " (bottom) is not a range: the top must be above the bottom, both finite");
  return false;
}

}  // namespace

namespace entries {

// The rectangle is judged first, and a bad one ends the test, so a call gets at most one report.
// On null, no scale has been added.
VXScaleRef HostNewScale(const EntryCall& call, const Rect* rect, double top, double bottom, Boolean, Boolean) {
  if (!UsableBounds(call, rect) || !UsableRangeOf(call, top, bottom)) return nullptr;
  return call.host.dialogs().addScale(
      std::make_unique<ScaleControl>(*rect, ScaleRange{top, bottom}, CurrentPortWidth(), DefaultUnits()));
}

// The lookup comes first, so disposing of a reference the host does not know is reported and goes
// no further.
void HostDisposeScale(const EntryCall& call, VXScaleRef ref) {
  if (Given(call, ref)) call.host.dialogs().disposeScale(ref);
}

void HostSetScaleRange(const EntryCall& call, VXScaleRef ref, double upper, double lower) {
  ScaleControl* scale = Given(call, ref);
  // A refused range leaves the scale's earlier one in force.
  if (scale && UsableRangeOf(call, upper, lower)) scale->range = ScaleRange{upper, lower};
}

void HostGetScaleRange(const EntryCall& call, VXScaleRef ref, double* upper, double* lower) {
  ScaleControl* scale = Given(call, ref);
  // Both places are checked before either is written, so one null place leaves the other
  // untouched.
  if (!scale || !call.given(upper, "the upper end's place") || !call.given(lower, "the lower end's place")) return;
  *upper = scale->range.upper;
  *lower = scale->range.lower;
}

void HostSetScaleOption(const EntryCall& call, VXScaleRef ref, SInt32 option, Boolean on) {
  ScaleControl* scale = Given(call, ref);
  if (!scale) return;
  const uint32_t bit = static_cast<uint32_t>(option);
  // A single bit shares nothing with the number below it: 4 & 3 is 0 and passes, 6 & 5 is 4 and is
  // refused. Zero would pass that test, so it has its own.
  if (bit == 0 || (bit & (bit - 1))) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(bit));
    call.report(std::string("option ") + text + " is not a single bit; nothing changed");
    return;
  }
  scale->options = on ? scale->options | bit : scale->options & ~bit;
}

void HostSetScaleBounds(const EntryCall& call, VXScaleRef ref, const Rect* rect, Boolean, SInt16) {
  ScaleControl* scale = Given(call, ref);
  // The port's width is read anew here, so the scale's port must be current, as it must when the
  // scale is made.
  if (scale && UsableBounds(call, rect)) scale->place(*rect, CurrentPortWidth());
}

ScaleAxisPoint HostGetScaleAxisPoint(const EntryCall& call, VXScaleRef ref) {
  // Zeroed first, so a bad reference is answered with all zeros.
  ScaleAxisPoint p{};
  if (const ScaleControl* scale = Given(call, ref)) {
    p.top = scale->bounds.top;
    p.left = scale->bounds.left;
    p.bottom = scale->bounds.bottom;
    p.axisH = scale->axisH();
  }
  return p;
}

void HostSetScaleUnits(const EntryCall& call, VXScaleRef ref, const ScaleUnits* units) {
  ScaleControl* scale = Given(call, ref);
  if (!scale || !call.given(units, "the units record")) return;
  // The record is copied, so later changes to the extension's own have no effect on the scale.
  scale->units = *units;
  // Without the conversion its bytes mean nothing; keep them from being read.
  if (!scale->units.UCvtOn) std::memset(&scale->units, 0, offsetof(ScaleUnits, UCvtOn));
}

void HostSetScaleChannelInfo(const EntryCall& call, VXScaleRef ref, const ChannelInfoRecord* info, Boolean) {
  ScaleControl* scale = Given(call, ref);
  if (!scale || !call.given(info, "the channel information")) return;
  scale->channelInfo = *info;
  // Set with the copy above, so the flag marks that the record has been filled.
  scale->hasChannelInfo = true;
}

void HostDrawScale(const EntryCall& call, VXScaleRef ref, Boolean erase) {
  if (const ScaleControl* scale = Given(call, ref)) scale->draw(erase != 0);
}

SInt16 HostScaleClick(const EntryCall& call, VXScaleRef ref, const EventRecord* event) {
  ScaleControl* scale = Given(call, ref);
  if (!scale || !call.given(event, "the event")) return 0;
  // Other events are answered 0 without a report, as are clicks outside the scale; 1 means that
  // the scale took the click.
  if (event->what != mouseDown) return 0;
  Point p = event->where;
  // An event's point is in screen coordinates, while the test and the tracking use the port's. The
  // conversion relies on the scale's port being current.
  GlobalToLocal(&p);
  if (!scale->contains(p)) return 0;
  scale->track(p, [&](int16_t kind) { call.host.dialogs().setCursor(kind); });
  return 1;
}

// Unlike the event's point in HostScaleClick, this point is used as given, without conversion from
// screen coordinates.
SInt16 HostScaleCursor(const EntryCall& call, Point point, VXScaleRef ref) {
  const ScaleControl* scale = Given(call, ref);
  return scale ? scale->cursorAt(point) : 0;
}

void HostGetScaleMapping(const EntryCall& call, VXScaleRef ref, ScaleUnits* units, ScaleLabels* labels, double* offset,
                         double* factor) {
  const ScaleControl* scale = Given(call, ref);
  if (!scale) return;
  const RowMapping m = scale->mapping();
  // Each place is filled on its own, so a null one does not cost the caller the rest.
  if (units) *units = scale->units;
  if (labels) {
    const LabelPlan plan = scale->labels();
    // Cleared first, so whatever the two assignments below do not set is zero.
    std::memset(labels, 0, sizeof *labels);
    labels->firstLabel = plan.firstStored;
    labels->labelInterval = plan.intervalStored;
  }
  if (offset) *offset = m.offset;
  if (factor) *factor = m.factor;
  if (!units || !labels || !offset || !factor)
    call.report("a place for the units, the labels, the offset or the factor is null; the others were written");
}

}  // namespace entries
}  // namespace vxhost
