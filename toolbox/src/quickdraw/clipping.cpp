/*
 * Limits shapes to the part of a port that can be drawn on, moves them from local to canvas
 * coordinates and paints them. The drawable part is the port's rectangle, placed at its origin,
 * intersected with the clip region. DrawShape passes its region through ClipShapeToPort, which
 * changes it in place, and hands the resulting boxes to InvertBoxes or FillBoxes. A port without a
 * clip region yields an empty area, so nothing is painted.
 */
#include "quickdraw/clipping.h"

#include "regions/region.h"

namespace tb {

void PortDrawableArea(const OpaqueGrafPtr* port, pixman_region32_t* out) {
  // `out` must be an initialised region on entry: its storage is given back here because the init
  // calls below overwrite it without freeing.
  pixman_region32_fini(out);
  if (!port->clip) {  // a port whose pixels could not be made draws nothing
    pixman_region32_init(out);
    return;
  }
  pixman_region32_init_rect(out, port->originH, port->originV, uint32_t(port->canvas.width),
                            uint32_t(port->canvas.height));
  pixman_region32_intersect(out, out, &port->clip->region);
  // The clip is held in local coordinates, so the shift comes after the intersection. With origin
  // (100, 50), local point (100, 50) becomes canvas pixel (0, 0).
  pixman_region32_translate(out, -port->originH, -port->originV);
}

void ClipShapeToPort(const OpaqueGrafPtr* port, pixman_region32_t* shape) {
  if (!port->clip) {
    pixman_region32_clear(shape);
    return;
  }
  ScratchRegion area;
  pixman_region32_init_rect(area.get(), port->originH, port->originV, uint32_t(port->canvas.width),
                            uint32_t(port->canvas.height));
  pixman_region32_intersect(area.get(), area.get(), &port->clip->region);
  pixman_region32_intersect(shape, shape, area.get());
  pixman_region32_translate(shape, -port->originH, -port->originV);
}

pixman_box32_t DrawableLocalExtents(const OpaqueGrafPtr* port) {
  pixman_box32_t box{port->originH, port->originV, port->originH + port->canvas.width,
                     port->originV + port->canvas.height};
  if (!port->clip) return pixman_box32_t{box.x1, box.y1, box.x1, box.y1};
  // Only the bounding box of the clip is used, so the result can cover more than a clip of
  // irregular shape; DrawShape still clips exactly.
  const pixman_box32_t* c = pixman_region32_extents(&port->clip->region);
  if (c->x1 > box.x1) box.x1 = c->x1;
  if (c->y1 > box.y1) box.y1 = c->y1;
  if (c->x2 < box.x2) box.x2 = c->x2;
  if (c->y2 < box.y2) box.y2 = c->y2;
  // A clip that misses the port leaves the edges crossed: port 0..100 and clip 200..300 give x1 =
  // 200, x2 = 100. Pulling x2 up to 200 makes the box empty instead of inverted.
  if (box.x2 < box.x1) box.x2 = box.x1;
  if (box.y2 < box.y1) box.y2 = box.y1;
  return box;
}

void DrawShape(OpaqueGrafPtr* port, Verb verb, pixman_region32_t* shape, const Pattern* fillPattern) {
  ClipShapeToPort(port, shape);
  int count = 0;
  // The boxes belong to `shape`, so it must stay unchanged until they are painted.
  const pixman_box32_t* boxes = pixman_region32_rectangles(shape, &count);
  if (count == 0) return;
  if (verb == Verb::kInvert) {
    InvertBoxes(port->canvas, boxes, count);
    return;
  }
  PatternFill fill;
  // The boxes are now in canvas pixels; FillBoxes adds the origin back to keep the pattern aligned
  // to local coordinates.
  fill.originH = port->originH;
  fill.originV = port->originV;
  fill.fore = PixelOf(port->fore);
  fill.back = PixelOf(port->back);
  switch (verb) {
    case Verb::kFrame:
    case Verb::kPaint:
      fill.pattern = port->penPat;
      fill.mode = port->penMode;
      break;
    case Verb::kErase:
      fill.pattern = port->bkPat;
      fill.mode = patCopy;
      break;
    default:
      // A fill without a pattern falls back on the pen's pattern, but still in patCopy whatever
      // the pen mode is.
      fill.pattern = fillPattern ? *fillPattern : port->penPat;
      fill.mode = patCopy;
      break;
  }
  FillBoxes(port->canvas, boxes, count, fill);
}

}  // namespace tb
