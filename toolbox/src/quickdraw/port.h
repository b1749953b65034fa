// The structure behind GrafPtr/CGrafPtr, shared by the managers that make
// ports (windows, offscreen worlds, the virtual screen) and those that draw.
#ifndef TOOLBOX_QUICKDRAW_PORT_H
#define TOOLBOX_QUICKDRAW_PORT_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "quickdraw/canvas.h"
#include "toolbox/quickdraw.h"

struct OpaqueGrafPtr {
  enum class Kind { kOffscreen, kWindow, kScreen };
  Kind kind = Kind::kOffscreen;

  std::vector<uint8_t> pixels;  // owned; the canvas and pixMap point into it
  tb::Canvas canvas;
  PixMap pixMap{};
  PixMapPtr pixMapMaster = nullptr;  // &pixMap, so that &pixMapMaster is a handle

  // Local coordinates of pixel (0, 0): the top-left corner of portRect.
  int32_t originH = 0, originV = 0;
  // Global coordinates of pixel (0, 0): where the port sits on the screen.
  int32_t globalH = 0, globalV = 0;

  RgnHandle clip = nullptr;  // owned, never NULL once the port exists

  Point penLoc{0, 0};
  Point penSize{1, 1};
  SInt16 penMode = patCopy;
  Pattern penPat{};
  Pattern bkPat{};
  RGBColor fore{};
  RGBColor back{};
  SInt16 txFont = 0;
  SInt16 txSize = 0;
  Style txFace = 0;
  SInt16 txMode = srcOr;

  WindowRef window = nullptr;  // the owning window when kind is kWindow
};

namespace tb {

// Largest port: rowBytes must fit the pixel map's 14-bit field.
constexpr int32_t kMaxPortWidth = 4095;
constexpr int32_t kMaxPortHeight = 32767;

// Makes the pixels (white, opaque) and the default drawing state of a port
// whose top-left pixel has local coordinates (local.left, local.top). False
// when the size is outside the limits or memory is short; the port is then
// left without pixels.
bool InitPort(OpaqueGrafPtr* port, const Rect& local, int32_t globalH, int32_t globalV);
// Gives back what InitPort took; the port must not be used for drawing after.
void ReleasePort(OpaqueGrafPtr* port);
// A port that is going away stops being current.
void ForgetPort(GrafPtr port);
// New pixel size for an existing port (the virtual screen); pixels white.
bool ResizePortPixels(OpaqueGrafPtr* port, int32_t width, int32_t height);

GrafPtr CurrentPort();
// Whether the port exists still (made and not yet released), so that a
// port saved before a callback can be restored only when it survived it.
bool PortIsLive(GrafPtr port);
void ResetDrawingState(OpaqueGrafPtr* port);

// The port's rectangle in its own local coordinates.
Rect PortRect(const OpaqueGrafPtr* port);

inline int16_t Saturate16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace tb

#endif
