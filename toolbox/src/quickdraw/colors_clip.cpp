// Colours, the standard patterns and the clip region of the current port.
#include "quickdraw/port.h"
#include "regions/region.h"

using tb::CurrentPort;

namespace {

// The classic eight colours, as this toolbox shows them.
RGBColor ClassicColor(SInt32 color) {
  // Components are 16 bits wide, so full intensity is 0xFFFF.
  switch (color) {
    case whiteColor:
      return {0xFFFF, 0xFFFF, 0xFFFF};
    case redColor:
      return {0xFFFF, 0x0000, 0x0000};
    case greenColor:
      return {0x0000, 0xFFFF, 0x0000};
    case blueColor:
      return {0x0000, 0x0000, 0xFFFF};
    case cyanColor:
      return {0x0000, 0xFFFF, 0xFFFF};
    case magentaColor:
      return {0xFFFF, 0x0000, 0xFFFF};
    case yellowColor:
      return {0xFFFF, 0xFFFF, 0x0000};
    default:
      return {0x0000, 0x0000, 0x0000};  // blackColor and unknown values
  }
}

// The array reference accepts exactly eight rows. `out` is returned even when it is null, in which
// case nothing is written.
Pattern* CopyPattern(Pattern* out, const UInt8 (&rows)[8]) {
  if (out)
    for (int i = 0; i < 8; ++i) out->pat[i] = rows[i];
  return out;
}

}  // namespace

TB_EXTERN_C_BEGIN

void ForeColor(SInt32 color) {
  // The port keeps the RGB value; DrawShape turns it into a pixel when it draws, so a change
  // affects later drawing only. Without a current port the call does nothing.
  if (GrafPtr port = CurrentPort()) port->fore = ClassicColor(color);
}

void BackColor(SInt32 color) {
  if (GrafPtr port = CurrentPort()) port->back = ClassicColor(color);
}

void RGBForeColor(const RGBColor* color) {
  GrafPtr port = CurrentPort();
  if (port && color) port->fore = *color;
}

void RGBBackColor(const RGBColor* color) {
  GrafPtr port = CurrentPort();
  if (port && color) port->back = *color;
}

void GetForeColor(RGBColor* color) {
  GrafPtr port = CurrentPort();
  // Without a current port the caller's variable keeps its old value.
  if (port && color) *color = port->fore;
}

void GetBackColor(RGBColor* color) {
  GrafPtr port = CurrentPort();
  if (port && color) *color = port->back;
}

// FillBoxes paints rows of 0xFF or 0x00 in one go through FillRow; the mixed rows of the grey
// patterns are painted pixel by pixel.
Pattern* GetQDGlobalsBlack(Pattern* p) { return CopyPattern(p, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); }
Pattern* GetQDGlobalsWhite(Pattern* p) { return CopyPattern(p, {0, 0, 0, 0, 0, 0, 0, 0}); }
Pattern* GetQDGlobalsGray(Pattern* p) { return CopyPattern(p, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}); }
Pattern* GetQDGlobalsLightGray(Pattern* p) { return CopyPattern(p, {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}); }
Pattern* GetQDGlobalsDarkGray(Pattern* p) { return CopyPattern(p, {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}); }

void ClipRect(const Rect* r) {
  GrafPtr port = CurrentPort();
  // Replaces the clip rather than narrowing it. The rectangle is in local coordinates, since
  // clipping happens before the origin is subtracted.
  if (port && r) RectRgn(port->clip, r);
}

void GetClip(RgnHandle rgn) {
  GrafPtr port = CurrentPort();
  // Copies the contents into the caller's region, so later changes to that region do not reach the
  // port.
  if (port && rgn) CopyRgn(port->clip, rgn);
}

void SetClip(RgnHandle rgn) {
  GrafPtr port = CurrentPort();
  // Source and destination are the other way round from GetClip. The port keeps its own handle,
  // which ReleasePort disposes of, and the caller still owns `rgn`.
  if (port && rgn) CopyRgn(rgn, port->clip);
}

TB_EXTERN_C_END
