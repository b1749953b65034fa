// Builders of the shapes that drawing calls fill, as pixman regions in local
// coordinates. Builders that work row by row consider only the rows inside
// `limit` (the drawable extents), so huge shapes cost what is visible.
#ifndef TOOLBOX_QUICKDRAW_SHAPES_H
#define TOOLBOX_QUICKDRAW_SHAPES_H

#include <pixman.h>

#include "toolbox/quickdraw.h"

namespace tb {

void RectShape(pixman_region32_t* out, const Rect& r);
// Rectangle minus the rectangle inset by the pen; the whole rectangle when
// the pen is as wide or high as half of it.
void RectFrameShape(pixman_region32_t* out, const Rect& r, Point penSize);
// Rounded rectangle with corner ellipses ovalWidth x ovalHeight (an oval
// when they equal the rectangle's size; a rectangle when either is <= 0).
void RoundRectShape(pixman_region32_t* out, const Rect& r, int32_t ovalWidth, int32_t ovalHeight,
                    const pixman_box32_t& limit);
void RoundRectFrameShape(pixman_region32_t* out, const Rect& r, int32_t ovalWidth, int32_t ovalHeight, Point penSize,
                         const pixman_box32_t& limit);
// The pen dragged along the line from `from` to `to`, both end points in.
void LineShape(pixman_region32_t* out, Point from, Point to, Point penSize, const pixman_box32_t& limit);

}  // namespace tb

#endif
