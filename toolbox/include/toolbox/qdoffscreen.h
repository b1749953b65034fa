/* Offscreen graphics worlds: ports whose pixels belong to the caller's
 * program rather than to a window. Only 32 bits per pixel exist here.
 * Calls are for the main thread only. */
#ifndef TOOLBOX_QDOFFSCREEN_H
#define TOOLBOX_QDOFFSCREEN_H

#include "toolbox/quickdraw.h"

TB_EXTERN_C_BEGIN

typedef struct GDevice GDevice; /* never complete: a device is only named */
typedef GDevice* GDPtr;
typedef GDPtr* GDHandle;
typedef Handle CTabHandle;
typedef UInt32 GWorldFlags;

enum { cDepthErr = -157 };
enum { pixPurge = 1, noNewDevice = 2, useTempMem = 4, keepLocal = 8, pixelsLocked = 128 };

/* A new offscreen port whose local coordinates are boundsRect and whose
 * pixels are white, bytes A, R, G, B. pixelDepth must be 0, 32 or
 * k32ARGBPixelFormat (else cDepthErr); boundsRect must not be empty and at
 * most 4095 pixels wide and 32767 high (else paramErr). The GWorld is the
 * caller's until DisposeGWorld; it is a port, to be passed as it is to
 * SetGWorld, SetPort, GetPortBounds and the other port calls. */
TB_API QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                       GDHandle aGDevice, GWorldFlags flags);
/* Accepts NULL, and leaves alone a port that is not an offscreen world (a
 * window's, the screen's). When the GWorld is the current port, no port is
 * current afterwards. */
TB_API void DisposeGWorld(GWorldPtr offscreenGWorld);
TB_API void GetGWorld(CGrafPtr* port, GDHandle* gdh);
TB_API void SetGWorld(CGrafPtr port, GDHandle gdh);
TB_API GDHandle GetMainDevice(void);
TB_API GDHandle GetGDevice(void);
TB_API PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);
/* Pixels never move here: locking always succeeds. */
TB_API Boolean LockPixels(PixMapHandle pm);
TB_API void UnlockPixels(PixMapHandle pm);
TB_API Ptr GetPixBaseAddr(PixMapHandle pm);
TB_API SInt32 GetPixRowBytes(PixMapHandle pm);

TB_EXTERN_C_END

#endif
