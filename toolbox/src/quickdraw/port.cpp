// Port life cycle, the current port, local coordinates and the accessors.
#include "quickdraw/port.h"

#include <new>
#include <unordered_set>

#include "hostcontrol/main_thread.h"

#include "regions/region.h"
#include "toolbox/qdoffscreen.h"

namespace tb {
namespace {

// Null when no port is current, so callers of CurrentPort must test for it.
GrafPtr gCurrentPort = nullptr;

// The set is allocated once and never deleted, so it can still be used while static objects are
// destroyed at exit.
std::unordered_set<GrafPtr>& LivePorts() {
  static std::unordered_set<GrafPtr>* ports = new std::unordered_set<GrafPtr>;
  return *ports;
}

constexpr Pattern kBlack = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kWhite = {{0, 0, 0, 0, 0, 0, 0, 0}};

// Must run again whenever `pixels` gets new storage, because the canvas and the pixel map both
// hold raw pointers into it.
void AttachPixels(OpaqueGrafPtr* port, int32_t width, int32_t height) {
  port->canvas.pixels = port->pixels.data();
  port->canvas.width = width;
  port->canvas.height = height;
  port->canvas.stride = width * 4;
  PixMap& pm = port->pixMap;
  pm.baseAddr = reinterpret_cast<Ptr>(port->pixels.data());
  // The high bit marks a pixel map as opposed to a bitmap. The widest port needs 4095 * 4 = 16380
  // bytes a row, which still fits in the 14 bits below 16384.
  pm.rowBytes = SInt16(0x8000 | (width * 4));
  // PortRect reads the origin and the canvas size, so both must be set by now.
  pm.bounds = PortRect(port);
  pm.pmVersion = 0;
  pm.packType = 0;
  pm.packSize = 0;
  pm.hRes = pm.vRes = 72 << 16;
  pm.pixelType = 16;  // direct pixels
  pm.pixelSize = 32;
  pm.cmpCount = 3;
  pm.cmpSize = 8;
  pm.pixelFormat = k32ARGBPixelFormat;
  pm.pmTable = nullptr;
  pm.pmExt = nullptr;
  port->pixMapMaster = &port->pixMap;
}

bool MakeWhitePixels(OpaqueGrafPtr* port, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > kMaxPortWidth || height > kMaxPortHeight) return false;
  try {
    // 0xFF in all four bytes is opaque white.
    port->pixels.assign(size_t(width) * size_t(height) * 4, 0xFF);
  } catch (const std::bad_alloc&) {
    return false;
  }
  AttachPixels(port, width, height);
  return true;
}

}  // namespace

GrafPtr CurrentPort() {
  CheckMainThread("QuickDraw");
  return gCurrentPort;
}

// Looks up the pointer value without following it, so a pointer to a port already destroyed may be
// passed.
bool PortIsLive(GrafPtr port) { return port && LivePorts().count(port) != 0; }

Rect PortRect(const OpaqueGrafPtr* port) {
  // An origin of 32700 with a width of 100 gives a right edge of 32767, so the rectangle can be
  // narrower than the canvas.
  return Rect{Saturate16(port->originV), Saturate16(port->originH), Saturate16(port->originV + port->canvas.height),
              Saturate16(port->originH + port->canvas.width)};
}

void ResetDrawingState(OpaqueGrafPtr* port) {
  port->penLoc = Point{0, 0};
  port->penSize = Point{1, 1};
  port->penMode = patCopy;
  port->penPat = kBlack;
  port->bkPat = kWhite;
  port->fore = RGBColor{0, 0, 0};
  port->back = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  port->txFont = 0;
  port->txSize = 0;
  port->txFace = 0;
  port->txMode = srcOr;
}

bool InitPort(OpaqueGrafPtr* port, const Rect& local, int32_t globalH, int32_t globalV) {
  // The origin comes before the pixels, because AttachPixels derives the pixel map's bounds from
  // it.
  port->originH = local.left;
  port->originV = local.top;
  port->globalH = globalH;
  port->globalV = globalV;
  if (!MakeWhitePixels(port, int32_t(local.right) - local.left, int32_t(local.bottom) - local.top)) return false;
  port->clip = AllocateRegion();
  if (!port->clip) {
    ReleasePort(port);
    return false;
  }
  // The clip starts out wide open, so at first the port's own bounds are what limits drawing.
  SetRectRgn(port->clip, -32767, -32767, 32767, 32767);
  ResetDrawingState(port);
  try {
    // Registered last, so that only a fully built port counts as live.
    LivePorts().insert(port);
  } catch (const std::bad_alloc&) {
    ReleasePort(port);
    return false;
  }
  return true;
}

bool ResizePortPixels(OpaqueGrafPtr* port, int32_t width, int32_t height) {
  std::vector<uint8_t> previous;
  // The old pixels are set aside, not copied, so a failed resize can put them back intact. Both
  // buffers exist for a moment when the allocation succeeds.
  previous.swap(port->pixels);
  const Canvas old = port->canvas;
  if (MakeWhitePixels(port, width, height)) return true;
  port->pixels.swap(previous);
  port->canvas = old;
  // Points the canvas and the pixel map at the restored pixels and size.
  AttachPixels(port, old.width, old.height);
  return false;
}

void ReleasePort(OpaqueGrafPtr* port) {
  // Taken out of use before its parts are freed, so the current port never refers to a released
  // one. The structure itself is not deleted here.
  ForgetPort(port);
  LivePorts().erase(port);
  DisposeRgn(port->clip);
  port->clip = nullptr;
  // Swapping with an empty vector frees the memory; clear() would keep the capacity.
  std::vector<uint8_t>().swap(port->pixels);
  port->canvas = Canvas{};
  port->pixMap.baseAddr = nullptr;
}

void ForgetPort(GrafPtr port) {
  if (gCurrentPort == port) gCurrentPort = nullptr;
}

}  // namespace tb

using tb::CurrentPort;

TB_EXTERN_C_BEGIN

void GetPort(GrafPtr* port) {
  if (port) *port = tb::CurrentPort();
}

void SetPort(GrafPtr port) {
  tb::CheckMainThread("QuickDraw");
  // The port is stored without a check that it is live; DrawGuard makes that check before it
  // restores one. Null leaves no port current.
  tb::gCurrentPort = port;
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
  if (rect) *rect = port ? tb::PortRect(port) : Rect{0, 0, 0, 0};
  return rect;
}

SInt16 GetPortTextFont(CGrafPtr port) { return port ? port->txFont : 0; }
SInt16 GetPortTextSize(CGrafPtr port) { return port ? port->txSize : 0; }
Style GetPortTextFace(CGrafPtr port) { return port ? port->txFace : 0; }
SInt16 GetPortTextMode(CGrafPtr port) { return port ? port->txMode : SInt16(srcOr); }
Boolean IsPortColor(CGrafPtr port) { return port != nullptr; }

// The handle is the address of a field inside the port, so it is valid only as long as the port
// is.
PixMapHandle GetPortPixMap(CGrafPtr port) { return port ? &port->pixMapMaster : nullptr; }

RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* color) {
  if (port && color) *color = port->fore;
  return color;
}

RGBColor* GetPortBackColor(CGrafPtr port, RGBColor* color) {
  if (port && color) *color = port->back;
  return color;
}

Point* GetPortPenSize(CGrafPtr port, Point* penSize) {
  if (port && penSize) *penSize = port->penSize;
  return penSize;
}

SInt32 GetPortPenMode(CGrafPtr port) { return port ? SInt32(port->penMode) : SInt32(patCopy); }

Point* GetPortPenLocation(CGrafPtr port, Point* penLocation) {
  if (port && penLocation) *penLocation = port->penLoc;
  return penLocation;
}

RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn) {
  if (port) CopyRgn(port->clip, clipRgn);
  return clipRgn;
}

void SetPortClipRegion(CGrafPtr port, RgnHandle clipRgn) {
  if (port && clipRgn) CopyRgn(clipRgn, port->clip);
}

SInt16 GetPixDepth(PixMapHandle pixMap) { return pixMap && *pixMap ? (*pixMap)->pixelSize : 0; }

Rect* GetPixBounds(PixMapHandle pixMap, Rect* bounds) {
  if (bounds) *bounds = pixMap && *pixMap ? (*pixMap)->bounds : Rect{0, 0, 0, 0};
  return bounds;
}

void SetOrigin(SInt16 h, SInt16 v) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  // Only the numbering changes: pixels stay put, while the clip and the pen keep their local
  // numbers and so fall on other pixels.
  port->originH = h;
  port->originV = v;
  port->pixMap.bounds = tb::PortRect(port);
}

void GlobalToLocal(Point* pt) {
  GrafPtr port = CurrentPort();
  if (!port || !pt) return;
  // With globalH = 100 and originH = 10, global 150 becomes local 60; LocalToGlobal takes 60 back
  // to 150 unless a result was limited.
  pt->h = tb::Saturate16(int32_t(pt->h) - port->globalH + port->originH);
  pt->v = tb::Saturate16(int32_t(pt->v) - port->globalV + port->originV);
}

void LocalToGlobal(Point* pt) {
  GrafPtr port = CurrentPort();
  if (!port || !pt) return;
  pt->h = tb::Saturate16(int32_t(pt->h) - port->originH + port->globalH);
  pt->v = tb::Saturate16(int32_t(pt->v) - port->originV + port->globalV);
}

TB_EXTERN_C_END
