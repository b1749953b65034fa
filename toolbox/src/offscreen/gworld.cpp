// Offscreen graphics worlds and the current graphics device.
#include <new>

#include "quickdraw/port.h"
#include "toolbox/qdoffscreen.h"

namespace {

// The one device there is: the pixels are always 32-bit direct colour, so a
// device carries no information. Callers only name it.
struct GDevice* gMainDevicePtr = nullptr;
GDHandle MainDevice() { return &gMainDevicePtr; }

}  // namespace

TB_EXTERN_C_BEGIN

QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                GDHandle aGDevice, GWorldFlags flags) {
  if (!offscreenGWorld) return paramErr;
  *offscreenGWorld = nullptr;
  if (pixelDepth != 0 && pixelDepth != 32) return cDepthErr;
  if (!boundsRect || EmptyRect(boundsRect)) return paramErr;
  const int32_t width = int32_t(boundsRect->right) - boundsRect->left;
  const int32_t height = int32_t(boundsRect->bottom) - boundsRect->top;
  if (width > tb::kMaxPortWidth || height > tb::kMaxPortHeight) return paramErr;
  GWorldPtr world = new (std::nothrow) OpaqueGrafPtr;
  if (!world) return memFullErr;
  world->kind = OpaqueGrafPtr::Kind::kOffscreen;
  // A GWorld's pixel (0, 0) is global (0, 0): its bounds are its own plane.
  if (!tb::InitPort(world, *boundsRect, 0, 0)) {
    delete world;
    return memFullErr;
  }
  *offscreenGWorld = world;
  return noErr;
}

void DisposeGWorld(GWorldPtr offscreenGWorld) {
  // Windows and the screen own their ports; only a world made here goes.
  if (!offscreenGWorld || offscreenGWorld->kind != OpaqueGrafPtr::Kind::kOffscreen) return;
  tb::ReleasePort(offscreenGWorld);
  delete offscreenGWorld;
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
  if (port) GetPort(port);
  if (gdh) *gdh = MainDevice();
}

void SetGWorld(CGrafPtr port, GDHandle gdh) { SetPort(port); }

GDHandle GetMainDevice(void) { return MainDevice(); }
GDHandle GetGDevice(void) { return MainDevice(); }

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) { return GetPortPixMap(offscreenGWorld); }

Boolean LockPixels(PixMapHandle pm) { return pm != nullptr; }
void UnlockPixels(PixMapHandle pm) {}

Ptr GetPixBaseAddr(PixMapHandle pm) { return pm && *pm ? (*pm)->baseAddr : nullptr; }

SInt32 GetPixRowBytes(PixMapHandle pm) { return pm && *pm ? (*pm)->rowBytes & 0x3FFF : 0; }

TB_EXTERN_C_END
