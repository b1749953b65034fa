// Window frames: border and title bar around a content rectangle.
#include "appearance/theme_look.h"
#include "quickdraw/port.h"

namespace {

using namespace tb::look;

// Works out the outer rectangle of a window from its content rectangle and draws the frame that
// fills the space between them. Structure adds the border on all sides and the title bar on top;
// measuring and drawing both use it, so the reported bounds match the painted ones.
// DrawThemeWindowFrame goes from the outside in: border, title bar, dividing line, close box, and
// last the caller's title proc, all under one PortStateGuard.
bool HasTitleBar(ThemeWindowType flavor) {
  return flavor == kThemeDocumentWindow || flavor == kThemeMovableDialogWindow || flavor == kThemeMovableAlertWindow ||
         flavor == kThemeUtilityWindow;
}

// Only plain dialogs and alerts, which have no title bar, get the thick border; other flavours get
// one pixel.
int16_t BorderOf(ThemeWindowType flavor) {
  return flavor == kThemeDialogWindow || flavor == kThemeAlertWindow ? kDialogBorder : 1;
}

// A caller's height counts only for flavours that have a title bar, and only when it is positive;
// otherwise the bar is 22 pixels high.
int16_t TitleHeightOf(ThemeWindowType flavor, const ThemeWindowMetrics* metrics) {
  if (!HasTitleBar(flavor)) return 0;
  if (metrics && metrics->titleHeight > 0) return metrics->titleHeight;
  return kTitleBarHeight;
}

// A document window with content from top 100, left 50 to bottom 300, right 400 gets top 100 - 1 -
// 22 = 77, left 49, bottom 301 and right 401.
Rect Structure(ThemeWindowType flavor, const Rect& content, const ThemeWindowMetrics* metrics) {
  const int16_t border = BorderOf(flavor);
  const int16_t title = TitleHeightOf(flavor, metrics);
  return Rect{tb::Saturate16(int32_t(content.top) - border - title), tb::Saturate16(int32_t(content.left) - border),
              tb::Saturate16(int32_t(content.bottom) + border), tb::Saturate16(int32_t(content.right) + border)};
}

}  // namespace

TB_EXTERN_C_BEGIN

OSStatus GetThemeWindowStructureBounds(ThemeWindowType flavor, const Rect* inContRect,
                                       const ThemeWindowMetrics* metrics, Rect* outBounds) {
  if (!inContRect || !outBounds) return paramErr;
  *outBounds = Structure(flavor, *inContRect, metrics);
  return noErr;
}

OSStatus DrawThemeWindowFrame(ThemeWindowType flavor, const Rect* inContRect, ThemeDrawState state,
                              const ThemeWindowMetrics* metrics, ThemeWindowAttributes attributes,
                              WindowTitleDrawingUPP titleProc, UInt32 titleData) {
  if (!inContRect) return paramErr;
  tb::PortStateGuard guard;
  if (!guard.ok()) return paramErr;
  const bool active = !IsDimmed(state);
  const Rect outer = Structure(flavor, *inContRect, metrics);
  const int16_t border = BorderOf(flavor);
  const int16_t titleHeight = TitleHeightOf(flavor, metrics);
  PenNormal();
  // FrameRect draws inside its rectangle, so a pen as thick as the border reaches just to the
  // content at the sides and bottom.
  PenSize(border, border);
  RGBForeColor(active ? &kBorderStrong : &kBorder);
  FrameRect(&outer);
  PenNormal();
  if (titleHeight == 0) return noErr;

  // In the example above the bar runs from 78 to 99. Its bottom stops one row short of the
  // content, and the dividing line takes that row, 99.
  const Rect bar{tb::Saturate16(int32_t(outer.top) + border), tb::Saturate16(int32_t(outer.left) + border),
                 tb::Saturate16(int32_t(inContRect->top) - 1), tb::Saturate16(int32_t(outer.right) - border)};
  RGBForeColor(active ? &kTitleBarActive : &kTitleBarInactive);
  PaintRect(&bar);
  RGBForeColor(active ? &kBorder : &kBorderDim);
  MoveTo(bar.left, bar.bottom);
  // LineTo paints its end pixel, so the line must stop at right - 1 to stay off the border.
  LineTo(tb::Saturate16(int32_t(bar.right) - 1), bar.bottom);
  if (attributes & kThemeWindowHasCloseBox) {
    const int32_t top = (int32_t(bar.top) + bar.bottom - kMarkSize) / 2;
    const Rect box{tb::Saturate16(top), tb::Saturate16(int32_t(bar.left) + 8), tb::Saturate16(top + kMarkSize),
                   tb::Saturate16(int32_t(bar.left) + 8 + kMarkSize)};
    // In an inactive window the box is filled with the bar's own colour, so only its outline
    // shows.
    RGBForeColor(active ? &kButtonFace : &kTitleBarInactive);
    PaintOval(&box);
    RGBForeColor(active ? &kBorderStrong : &kBorderDim);
    FrameOval(&box);
  }
  if (titleProc && (attributes & kThemeWindowHasTitleText)) {
    // The close box ends 20 pixels in, so 28 leaves a gap of 8. The right side gives up the same
    // amount, which keeps a centred title in the middle of the bar.
    const Rect text{bar.top, tb::Saturate16(int32_t(bar.left) + 28), bar.bottom,
                    tb::Saturate16(int32_t(bar.right) - 28)};
    const ThemeTextColor color =
        active ? kThemeTextColorDocumentWindowTitleActive : kThemeTextColorDocumentWindowTitleInactive;
    // Set before the call so that the proc can simply draw; whatever it changes in the saved
    // settings is undone by the guard.
    SetThemeTextColor(color, 32, true);
    titleProc(&text, 32, true, titleData);
  }
  return noErr;
}

TB_EXTERN_C_END
