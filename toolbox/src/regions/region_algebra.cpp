// Region life cycle and algebra on pixman. Every call takes NULL for "no
// region" (what a failed NewRgn answers) and then does nothing.
#include <new>

#include "hostcontrol/faults.h"
#include "quickdraw/port.h"
#include "regions/region.h"
#include "toolbox/tbhost.h"

namespace tb {

void SetRegionToRect(pixman_region32_t* region, const Rect& r) {
  // The old contents are released before the init calls below overwrite the structure, so the
  // region passed in must already be initialised.
  pixman_region32_fini(region);
  // Inverted rectangles must go this way: a right of 10 and a left of 20 would give a width of
  // -10, which turns into a huge number once it is unsigned.
  if (r.bottom <= r.top || r.right <= r.left)
    pixman_region32_init(region);
  else
    pixman_region32_init_rect(region, r.left, r.top, uint32_t(int32_t(r.right) - r.left),
                              uint32_t(int32_t(r.bottom) - r.top));
}

namespace {

// One step of erosion (a pixel stays when it and both neighbours along the
// axis are inside) or of dilation (a pixel joins when a neighbour is
// inside). Repeated steps erode or dilate by a box, since a box is the sum
// of unit segments.
void MorphStep(pixman_region32_t* region, int32_t dx, int32_t dy, bool erode) {
  // Both shifted copies are taken before region changes, so the two sides are judged on the same
  // original. With dx = 1 a run from 0 to 10 gives copies at 1 to 11 and -1 to 9: eroding leaves 1
  // to 9, dilating gives -1 to 11.
  ScratchRegion plus, minus;
  pixman_region32_copy(plus.get(), region);
  pixman_region32_translate(plus.get(), dx, dy);
  pixman_region32_copy(minus.get(), region);
  pixman_region32_translate(minus.get(), -dx, -dy);
  const auto combine = erode ? pixman_region32_intersect : pixman_region32_union;
  combine(region, region, plus.get());
  combine(region, region, minus.get());
}

// Works along one axis: (dx, dy) is the unit step, (1, 0) or (0, 1), and d is positive to erode
// and negative to dilate.
void InsetAxis(pixman_region32_t* region, int32_t d, int32_t dx, int32_t dy) {
  if (d == 0 || !pixman_region32_not_empty(region)) return;
  const pixman_box32_t* e = pixman_region32_extents(region);
  const int32_t extent = dx ? e->x2 - e->x1 : e->y2 - e->y1;
  if (d > 0) {
    // Nothing survives an erosion by half the extent; stop there rather
    // than loop up to 32767 times.
    if (2 * d >= extent) {
      // Each step takes one pixel from both ends, so an extent of 10 is gone at d = 5, while d = 4
      // can still leave 2.
      pixman_region32_clear(region);
      return;
    }
    for (int32_t i = 0; i < d; ++i) MorphStep(region, dx, dy, true);
  } else if (pixman_region32_n_rects(region) == 1) {
    // The box is copied because e points into the region, which is released and built anew below.
    // As d is negative, adding it moves the near side out: 10 to 20 with d = -3 becomes 7 to 23.
    pixman_box32_t b = *e;
    if (dx)
      b.x1 += d, b.x2 -= d;
    else
      b.y1 += d, b.y2 -= d;
    pixman_region32_fini(region);
    pixman_region32_init_rect(region, b.x1, b.y1, uint32_t(b.x2 - b.x1), uint32_t(b.y2 - b.y1));
  } else {
    // Several rectangles can meet or close a gap as they grow, so they go step by step through the
    // union.
    for (int32_t i = 0; i < -d; ++i) MorphStep(region, dx, dy, false);
  }
}

}  // namespace

RgnHandle AllocateRegion() {
  // The nothrow form answers null when memory runs out, and callers have to allow for that.
  RgnHandle rgn = new (std::nothrow) OpaqueRgnHandle;
  if (rgn) pixman_region32_init(&rgn->region);
  return rgn;
}

// The second axis works on the result of the first, and returns at once if that left nothing. A 10
// x 10 square with dh = 3 and dv = -2 ends up 4 wide and 14 high.
void InsetRegion(pixman_region32_t* region, int32_t dh, int32_t dv) {
  InsetAxis(region, dh, 1, 0);
  InsetAxis(region, dv, 0, 1);
}

}  // namespace tb

using tb::Saturate16;

TB_EXTERN_C_BEGIN

RgnHandle NewRgn(void) {
  // The fault is consumed here and not in AllocateRegion, so regions the toolbox makes for itself
  // do not use it up.
  if (tb::ConsumeFault(kTBFailNewRgn)) return nullptr;
  return tb::AllocateRegion();
}

void DisposeRgn(RgnHandle rgn) {
  if (!rgn) return;
  // pixman's structure has no destructor, so its storage must be released before the handle is
  // deleted.
  pixman_region32_fini(&rgn->region);
  delete rgn;
}

void RectRgn(RgnHandle rgn, const Rect* r) {
  if (rgn && r) tb::SetRegionToRect(&rgn->region, *r);
}

void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  // The parameters start with left, but a Rect is laid out top, left, bottom, right.
  if (rgn) tb::SetRegionToRect(&rgn->region, Rect{top, left, bottom, right});
}

void SetEmptyRgn(RgnHandle rgn) {
  if (rgn) pixman_region32_clear(&rgn->region);
}

void CopyRgn(RgnHandle srcRgn, RgnHandle dstRgn) {
  if (srcRgn && dstRgn && srcRgn != dstRgn) pixman_region32_copy(&dstRgn->region, &srcRgn->region);
}

void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  if (rgn) pixman_region32_translate(&rgn->region, dh, dv);
}

void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  if (rgn) tb::InsetRegion(&rgn->region, dh, dv);
}

// pixman allows the destination to be either source.
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) pixman_region32_union(&dst->region, &a->region, &b->region);
}

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) pixman_region32_intersect(&dst->region, &a->region, &b->region);
}

void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) pixman_region32_subtract(&dst->region, &a->region, &b->region);
}

void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (!a || !b || !dst) return;
  // dst may be a or b, so both differences are built in scratch regions; writing the first into
  // dst could change an operand of the second.
  tb::ScratchRegion aOnly, bOnly;
  pixman_region32_subtract(aOnly.get(), &a->region, &b->region);
  pixman_region32_subtract(bOnly.get(), &b->region, &a->region);
  pixman_region32_union(&dst->region, aOnly.get(), bOnly.get());
}

Boolean EmptyRgn(RgnHandle rgn) { return !rgn || !pixman_region32_not_empty(&rgn->region); }

Boolean EqualRgn(RgnHandle a, RgnHandle b) {
  // A null handle counts as empty here, so it equals another null or any empty region.
  if (!a || !b) return EmptyRgn(a) && EmptyRgn(b);
  return pixman_region32_equal(&a->region, &b->region) != 0;
}

Boolean PtInRgn(Point pt, RgnHandle rgn) {
  return rgn && pixman_region32_contains_point(&rgn->region, pt.h, pt.v, nullptr);
}

Boolean RectInRgn(const Rect* r, RgnHandle rgn) {
  if (!r || !rgn || r->bottom <= r->top || r->right <= r->left) return false;
  pixman_box32_t box{r->left, r->top, r->right, r->bottom};
  // A partial overlap counts as well: the answer is false only when the rectangle lies wholly
  // outside.
  return pixman_region32_contains_rectangle(&rgn->region, &box) != PIXMAN_REGION_OUT;
}

// An empty region has no rectangles and so answers true, while a null handle answers false.
Boolean IsRegionRectangular(RgnHandle rgn) { return rgn && pixman_region32_n_rects(&rgn->region) <= 1; }

Rect* GetRegionBounds(RgnHandle region, Rect* bounds) {
  if (!bounds) return bounds;
  // EmptyRgn is also true for a null handle, so region can be dereferenced after this test.
  if (EmptyRgn(region)) {
    *bounds = Rect{0, 0, 0, 0};
    return bounds;
  }
  const pixman_box32_t* e = pixman_region32_extents(&region->region);
  *bounds = Rect{Saturate16(e->y1), Saturate16(e->x1), Saturate16(e->y2), Saturate16(e->x2)};
  return bounds;
}

// Returns the full number of rectangles even when fewer fit, so a caller can pass null rects to
// learn the size, then call again with enough room. Coordinates beyond 16 bits are clamped in the
// copies only.
SInt32 TBGetRegionRects(RgnHandle rgn, Rect* rects, SInt32 capacity) {
  if (!rgn) return 0;
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&rgn->region, &count);
  for (int i = 0; i < count && i < capacity && rects; ++i)
    rects[i] = Rect{Saturate16(boxes[i].y1), Saturate16(boxes[i].x1), Saturate16(boxes[i].y2), Saturate16(boxes[i].x2)};
  return count;
}

TB_EXTERN_C_END
