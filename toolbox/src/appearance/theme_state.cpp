// Theme drawing state and the theme's colours of text, backgrounds and pens.
#include <new>

#include "appearance/theme_look.h"
#include "hostcontrol/faults.h"
#include "quickdraw/port.h"

// Saves a port's pen, colours, background pattern and text settings in a heap record, puts them
// back, and turns theme colours and brushes into RGB values for the current port. SaveThemeState
// makes the record; SetThemeDrawingState copies it into whichever port is current by then and
// frees it on request, while DisposeThemeDrawingState only frees it. PortStateGuard calls
// SaveThemeState directly, so faults injected into GetThemeDrawingState do not disturb the theme's
// own drawing. A setting added to the record must be both saved and restored.
struct OpaqueThemeDrawingState {
  PenState pen;
  RGBColor fore;
  RGBColor back;
  Pattern bkPat;
  SInt16 txFont;
  SInt16 txSize;
  Style txFace;
  SInt16 txMode;
};

namespace {

using namespace tb::look;

// Answers false and leaves out alone for an unknown colour, which SetThemeTextColor turns into
// paramErr.
bool TextColorOf(ThemeTextColor color, RGBColor* out) {
  switch (color) {
    case kThemeTextColorWhite:
    case kThemeTextColorRootMenuSelected:
    case kThemeTextColorMenuItemSelected:
      *out = kWhite;
      return true;
    case kThemeTextColorBlack:
    case kThemeTextColorDialogActive:
    case kThemeTextColorAlertActive:
    case kThemeTextColorModelessDialogActive:
    case kThemeTextColorWindowHeaderActive:
    case kThemeTextColorPlacardActive:
    case kThemeTextColorPlacardPressed:
    case kThemeTextColorPushButtonActive:
    case kThemeTextColorPushButtonPressed:
    case kThemeTextColorBevelButtonActive:
    case kThemeTextColorBevelButtonPressed:
    case kThemeTextColorPopupButtonActive:
    case kThemeTextColorPopupButtonPressed:
    case kThemeTextColorIconLabel:
    case kThemeTextColorListView:
    case kThemeTextColorDocumentWindowTitleActive:
    case kThemeTextColorMovableModalWindowTitleActive:
    case kThemeTextColorUtilityWindowTitleActive:
    case kThemeTextColorPopupWindowTitleActive:
    case kThemeTextColorRootMenuActive:
    case kThemeTextColorMenuItemActive:
    case kThemeTextColorPopupLabelActive:
      *out = kBlack;
      return true;
    default:
      // This relies on the numeric order of the constants: a value inside the range that has no
      // case above becomes dim text. A new active colour in that range therefore needs its own
      // case.
      if (color >= kThemeTextColorDialogInactive && color <= kThemeTextColorPopupLabelInactive) {
        *out = kTextDim;  // every remaining known colour is an inactive or disabled one
        return true;
      }
      return false;
  }
}

// The active and inactive dialog backgrounds share one colour, so a dialog's surface looks the
// same in both states. Brushes not listed make the callers answer paramErr without touching the
// port.
bool BrushColorOf(ThemeBrush brush, RGBColor* out) {
  switch (brush) {
    case kThemeBrushBlack:
      *out = kBlack;
      return true;
    case kThemeBrushWhite:
      *out = kWhite;
      return true;
    case kThemeBrushFocusHighlight:
      *out = kAccent;
      return true;
    case kThemeBrushDialogBackgroundActive:
    case kThemeBrushDialogBackgroundInactive:
    case kThemeBrushAlertBackgroundActive:
    case kThemeBrushAlertBackgroundInactive:
    case kThemeBrushModelessDialogBackgroundActive:
    case kThemeBrushModelessDialogBackgroundInactive:
      *out = kSurface;
      return true;
    default:
      return false;
  }
}

// A one-bit or monochrome device shows only black and white.
RGBColor ForDevice(RGBColor c, SInt16 depth, Boolean isColorDevice) {
  // Both conditions must hold: a deep device that shows no colour is reduced as well.
  if (depth > 1 && isColorDevice) return c;
  // Only full white stays white, so the dim text grey of 0x8888 comes out black.
  const bool white = c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
  return white ? kWhite : kBlack;
}

}  // namespace

namespace tb {

OSStatus SaveThemeState(ThemeDrawingState* outState) {
  if (!outState) return paramErr;
  *outState = nullptr;
  // The result is already null here, so a caller that ignores the error holds no stray pointer.
  GrafPtr port = tb::CurrentPort();
  if (!port) return paramErr;
  // An allocation failure becomes an error code, since an exception must not cross the C
  // interface. On success the record belongs to the caller.
  ThemeDrawingState state = new (std::nothrow) OpaqueThemeDrawingState;
  if (!state) return memFullErr;
  state->pen = PenState{port->penLoc, port->penSize, port->penMode, port->penPat};
  state->fore = port->fore;
  state->back = port->back;
  state->bkPat = port->bkPat;
  state->txFont = port->txFont;
  state->txSize = port->txSize;
  state->txFace = port->txFace;
  state->txMode = port->txMode;
  *outState = state;
  return noErr;
}

}  // namespace tb

TB_EXTERN_C_BEGIN

OSStatus GetThemeDrawingState(ThemeDrawingState* outState) {
  // With a null outState the fault is not consulted, and SaveThemeState answers paramErr.
  if (outState && tb::ConsumeFault(kTBFailGetThemeDrawingState)) {
    *outState = nullptr;
    return memFullErr;
  }
  return tb::SaveThemeState(outState);
}

// The state goes to the port that is current now, which need not be the one it was saved from.
// With inDisposeNow false the record stays valid and can be applied again.
OSStatus SetThemeDrawingState(ThemeDrawingState inState, Boolean inDisposeNow) {
  if (!inState) return paramErr;
  GrafPtr port = tb::CurrentPort();
  if (port) {
    port->penLoc = inState->pen.pnLoc;
    port->penSize = inState->pen.pnSize;
    port->penMode = inState->pen.pnMode;
    port->penPat = inState->pen.pnPat;
    port->fore = inState->fore;
    port->back = inState->back;
    port->bkPat = inState->bkPat;
    port->txFont = inState->txFont;
    port->txSize = inState->txSize;
    port->txFace = inState->txFace;
    port->txMode = inState->txMode;
  }
  // The caller handed the state over: it goes even when no port could take
  // it, so that a dispose request never leaks.
  if (inDisposeNow) delete inState;
  // paramErr here means that nothing was restored, but a requested dispose has still happened, so
  // the caller must not free the record again.
  return port ? noErr : paramErr;
}

OSStatus DisposeThemeDrawingState(ThemeDrawingState inState) {
  if (!inState) return paramErr;
  delete inState;
  return noErr;
}

OSStatus NormalizeThemeDrawingState(void) {
  if (tb::ConsumeFault(kTBFailNormalizeThemeDrawingState)) return memFullErr;
  GrafPtr port = tb::CurrentPort();
  if (!port) return paramErr;
  // Resets the pen's size, mode and pattern but not its position. Font, size and face also stay as
  // they are.
  PenNormal();
  port->fore = kBlack;
  port->back = kWhite;
  GetQDGlobalsWhite(&port->bkPat);
  port->txMode = srcOr;
  return noErr;
}

OSStatus SetThemeTextColor(ThemeTextColor inColor, SInt16 inDepth, Boolean inIsColorDevice) {
  GrafPtr port = tb::CurrentPort();
  RGBColor c;
  // The colour is looked up before anything is written, so a failed call leaves the port
  // unchanged.
  if (!port || !TextColorOf(inColor, &c)) return paramErr;
  port->fore = ForDevice(c, inDepth, inIsColorDevice);
  return noErr;
}

OSStatus SetThemeBackground(ThemeBrush inBrush, SInt16 inDepth, Boolean inIsColorDevice) {
  GrafPtr port = tb::CurrentPort();
  RGBColor c;
  if (!port || !BrushColorOf(inBrush, &c)) return paramErr;
  port->back = ForDevice(c, inDepth, inIsColorDevice);
  // A white pattern shows only the background colour, so erasing fills evenly with the new one
  // instead of mixing in an earlier pattern.
  GetQDGlobalsWhite(&port->bkPat);
  return noErr;
}

OSStatus SetThemePen(ThemeBrush inBrush, SInt16 inDepth, Boolean inIsColorDevice) {
  GrafPtr port = tb::CurrentPort();
  RGBColor c;
  if (!port || !BrushColorOf(inBrush, &c)) return paramErr;
  port->fore = ForDevice(c, inDepth, inIsColorDevice);
  // A black pattern shows only the foreground colour, so the pen draws solid. Its size and mode
  // are left alone.
  GetQDGlobalsBlack(&port->penPat);
  return noErr;
}

TB_EXTERN_C_END
