// Items 32, 23 and 19-21: the calibration text, the preview's scale with its
// axis line, and the separators.
#include "host/host_calls.h"
#include "render/item_drawing.h"
#include "settings/extension_strings.h"

namespace {

enum { kLabelFont = applFont, kLabelSize = 9 };
enum { kSeparatorHeight = 3 };

}  // namespace

void DrawCalibrationText(DialogRef dialog, SInt16 item) {
  SetupDialogState* state = SetupStateOf(dialog);
  DialogTextScope text(dialog);
  TextFont(kLabelFont);
  TextSize(kLabelSize);
  Str255Value label;
  // A count byte of 0 makes an empty Pascal string, which is what gets drawn when the status is 0
  // and no list entry is fetched.
  label.text[0] = 0;
  const SInt16 status = WorkingCopy(state)->calibrationStatus;
  if (status != 0) label = GetExtensionString(kFunctionStringList, status);
  const Rect r = HostGetItemRect(dialog, item);
  HostDrawStringInRect(label.text, &r, 0);
  TextFont(systemFont);
  // Size 0 asks QuickDraw for the font's default size.
  TextSize(0);
}

void DrawScaleItem(DialogRef dialog, SInt16 item) {
  SetupDialogState* state = SetupStateOf(dialog);
  if (state->scale == nullptr) return;
  DialogTextScope text(dialog);
  const SInt16 x = HostGetScaleAxisPoint(state->scale).axisH;
  HostDrawScale(state->scale, true);
  MoveTo(x, state->plotRect.top);
  // The pen hangs below its coordinates, so ending at bottom - 1 keeps the line's last pixel
  // inside the plot rectangle.
  LineTo(x, static_cast<SInt16>(state->plotRect.bottom - 1));
}

void DrawSeparator(DialogRef dialog, SInt16 item) {
  if (item == kItemSeparatorThree) return;
  Rect r = HostGetItemRect(dialog, item);
  // The separator's height is measured up from the bottom edge: an item whose bottom is 100 gets a
  // strip from 97 to 100, whatever its own height.
  r.top = static_cast<SInt16>(r.bottom - kSeparatorHeight);
  r.right = static_cast<SInt16>(r.right + 1);
  DrawThemeSeparator(&r, IsWindowHilited(GetDialogWindow(dialog)) ? kThemeStateActive : kThemeStateInactive);
}
