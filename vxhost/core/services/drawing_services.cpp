// Entries of the host's drawing conventions (drawing/host_drawing.h): pen
// colours, the selection highlight, frames, indicator icons and text, all
// in the current port.
#include "core/services/entry_call.h"
#include "toolbox/textedit.h"
#include "ui/dialogs/dialog_host.h"

namespace vxhost {

namespace {

constexpr int16_t kMarkerIconSet = 8008;

Justification JustificationOf(const EntryCall& call, SInt16 just) {
  switch (just) {
    case 0:
      return Justification::kLeft;
    case 1:
      return Justification::kCentre;
    case -1:
      return Justification::kRight;
    default:
      call.report("justification " + std::to_string(just) +
                  " is none of 0 (left), 1 (centre), -1 (right); "
                  "drew it left-justified");
      return Justification::kLeft;
  }
}

}  // namespace

namespace entries {

void HostSetPenColor(const EntryCall& call, SInt16 colour) {
  const std::optional<RGBColor> rgb = PenColour(colour);
  if (!rgb) {
    call.report("colour " + std::to_string(colour) +
                " is not in the host's table (100 the grid, 101 .. 132 the "
                "channels); the pen is black");
    ForeColor(blackColor);
    return;
  }
  RGBForeColor(&*rgb);
}

void HostHiliteRect(const EntryCall& call, const Rect* rect) {
  if (call.given(rect, "the rectangle")) HighlightRect(*rect);
}

void HostHiliteRegion(const EntryCall& call, RgnHandle region) {
  // A null region is what a failed NewRgn gives; as the region calls do,
  // it highlights nothing.
  HighlightRegion(region);
}

void HostDrawInsetFrame(const EntryCall& call, const Rect* rect, SInt16 inset, Boolean sunken) {
  if (call.given(rect, "the rectangle")) DrawInsetFrame(*rect, inset, sunken != 0);
}

void HostDrawIndicator(const EntryCall& call, SInt16 iconSet, SInt16 index, SInt16 h, SInt16 v, SInt16) {
  if (iconSet != kMarkerIconSet) {
    call.report("icon set " + std::to_string(iconSet) + " is not one of the host's (" + std::to_string(kMarkerIconSet) +
                "); nothing drawn");
    return;
  }
  const IconSet* set = call.host.dialogs().iconSet(iconSet);
  if (!set) return;  // the host's own file is at fault; said once in the diagnostics
  if (index < 1 || index > static_cast<int>(set->icons.size())) {
    call.report("icon " + std::to_string(index) + " is not in set " + std::to_string(iconSet) + " (1 to " +
                std::to_string(set->icons.size()) + "); nothing drawn");
    return;
  }
  DrawIcon(set->icons[static_cast<size_t>(index - 1)], h, v);
}

void HostDrawStringAt(const EntryCall& call, ConstStr255Param text, SInt16 h, SInt16 v, SInt16 just) {
  if (!call.given(text, "the text")) return;
  DrawStringAt(text, h, v, JustificationOf(call, just));
}

void HostDrawStringInRect(const EntryCall& call, ConstStr255Param text, const Rect* rect, SInt16 just) {
  if (!call.given(text, "the text") || !call.given(rect, "the rectangle")) return;
  call.host.dialogs().boxedText = PStrToUtf8(text);
  TETextBox(text + 1, text[0], rect, static_cast<SInt16>(JustificationOf(call, just)));
}

}  // namespace entries
}  // namespace vxhost
