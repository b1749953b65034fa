// The virtual screen: a port the size of a display, on which the windows
// are composed for showing or saving.
#include <string.h>

#include "appearance/theme_look.h"
#include "quickdraw/clipping.h"
#include "regions/region.h"
#include "toolbox/tbhost.h"
#include "windows/window.h"

namespace {

// Composes the visible windows on one screen port that is made on first use. TBRenderScreen paints
// the desktop, then for each window has the theme draw the frame, with DrawTitle as its callback
// for the title, and lets CopyContent put the window's own pixels in place. Windows keep their own
// canvases, which are only read here, and the caller's current port is set again at the end.
constexpr SInt16 kDefaultScreenWidth = 1024;
constexpr SInt16 kDefaultScreenHeight = 768;

// The static initialiser runs once, so every caller gets the same port, and TBSetScreenSize
// resizes that port instead of replacing it.
OpaqueGrafPtr* Screen() {
  static OpaqueGrafPtr* screen = [] {
    auto* port = new OpaqueGrafPtr;
    port->kind = OpaqueGrafPtr::Kind::kScreen;
    tb::InitPort(port, Rect{0, 0, kDefaultScreenHeight, kDefaultScreenWidth}, 0, 0);
    return port;
  }();
  return screen;
}

void DrawTitle(const Rect* bounds, SInt16 depth, Boolean colorDevice, UInt32 userData) {
  const WindowRef window = reinterpret_cast<WindowRef>(uintptr_t(userData));
  TextFont(systemFont);
  TextSize(0);
  TextFace(bold);
  FontInfo info;
  GetFontInfo(&info);
  const int32_t width = StringWidth(window->title);
  const int32_t boxWidth = int32_t(bounds->right) - bounds->left;
  // A title that fits is centred: 80 wide in a bar from 100 to 300 starts at 160. A longer one
  // starts at the left edge, so that its beginning is what stays readable.
  const int32_t h = width < boxWidth ? bounds->left + (boxWidth - width) / 2 : bounds->left;
  const int32_t v = (int32_t(bounds->top) + bounds->bottom + info.ascent - info.descent) / 2;
  // The title is kept to its bar even when it is longer than the bar; out
  // of memory for the saved clip, the title is left out.
  RgnHandle saved = tb::AllocateRegion();
  if (!saved) return;
  GetClip(saved);
  ClipRect(bounds);
  MoveTo(tb::Saturate16(h), tb::Saturate16(v));
  DrawString(window->title);
  SetClip(saved);
  DisposeRgn(saved);
}

// Copies a window's content pixels to the screen at its global place.
void CopyContent(OpaqueGrafPtr* screen, WindowRef window) {
  const tb::Canvas& src = window->port.canvas;
  const tb::Canvas& dst = screen->canvas;
  // The window may hang over any edge of the screen. With x0 = -20 and a width of 100, screen
  // columns 0 to 79 are filled from source column 20 onwards.
  const int32_t x0 = window->port.globalH, y0 = window->port.globalV;
  const int32_t left = x0 < 0 ? 0 : x0, top = y0 < 0 ? 0 : y0;
  const int32_t right = x0 + src.width < dst.width ? x0 + src.width : dst.width;
  const int32_t bottom = y0 + src.height < dst.height ? y0 + src.height : dst.height;
  // A window wholly off to one side would give a negative width, which turns into a huge size_t in
  // memcpy. One wholly above or below needs no test, since the row loop then does not run.
  if (right <= left) return;
  for (int32_t y = top; y < bottom; ++y)
    memcpy(dst.pixels + ptrdiff_t(y) * dst.stride + ptrdiff_t(left) * 4,
           src.pixels + ptrdiff_t(y - y0) * src.stride + ptrdiff_t(left - x0) * 4, size_t(right - left) * 4);
}

}  // namespace

TB_EXTERN_C_BEGIN

CGrafPtr TBGetScreenPort(void) { return Screen(); }

OSStatus TBSetScreenSize(SInt16 width, SInt16 height) {
  if (width < 1 || height < 1 || width > tb::kMaxPortWidth) return paramErr;
  return tb::ResizePortPixels(Screen(), width, height) ? noErr : memFullErr;
}

void TBRenderScreen(void) {
  OpaqueGrafPtr* screen = Screen();
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(screen);
  tb::ResetDrawingState(screen);
  const Rect all = tb::PortRect(screen);
  ClipRect(&all);
  RGBForeColor(&tb::look::kDesktop);
  PaintRect(&all);
  const std::vector<WindowRef>& windows = tb::WindowList();
  // The list runs front to back, so it is walked in reverse and nearer windows paint over those
  // behind them.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    WindowRef w = *it;
    if (!w->visible) continue;
    const Rect content = tb::ContentBounds(w);
    ThemeWindowAttributes attributes = kThemeWindowHasTitleText;
    if (w->closeBox) attributes |= kThemeWindowHasCloseBox;
    DrawThemeWindowFrame(w->flavor, &content, w->hilited ? kThemeStateActive : kThemeStateInactive, nullptr, attributes,
                         DrawTitle, UInt32(uintptr_t(w)));
    // Copied after the frame, so that the content covers whatever the frame drew inside its
    // bounds.
    CopyContent(screen, w);
  }
  tb::ResetDrawingState(screen);
  SetPort(saved);
}

TB_EXTERN_C_END
