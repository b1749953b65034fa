// The one clipping normaliser: every drawing call hands its shape, in local
// coordinates, to these functions, which limit it to the port's clip region
// and bounds and bring it to pixel coordinates of the port's canvas.
#ifndef TOOLBOX_QUICKDRAW_CLIPPING_H
#define TOOLBOX_QUICKDRAW_CLIPPING_H

#include <pixman.h>

#include "quickdraw/port.h"

namespace tb {

// shape: local coordinates in, canvas pixel coordinates out, clipped.
void ClipShapeToPort(const OpaqueGrafPtr* port, pixman_region32_t* shape);
// The drawable part of the port (clip and bounds) in canvas pixels.
void PortDrawableArea(const OpaqueGrafPtr* port, pixman_region32_t* out);
// The drawable part in local coordinates, as a box: the area a shape
// builder needs to consider (anything outside is clipped anyway).
pixman_box32_t DrawableLocalExtents(const OpaqueGrafPtr* port);

// How the shapes of the drawing verbs meet the pixels.
enum class Verb { kFrame, kPaint, kErase, kInvert, kFill };

// Draws a shape already built in local coordinates (kFrame and kPaint use
// the pen, kErase the background, kFill `fillPattern`). Consumes `shape`.
void DrawShape(OpaqueGrafPtr* port, Verb verb, pixman_region32_t* shape, const Pattern* fillPattern = nullptr);

}  // namespace tb

#endif
