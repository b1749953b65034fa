// Rectangle and point arithmetic. Sums saturate at the 16-bit limits so that
// a rectangle near +-32767 never wraps to the other side of the plane.
#include "quickdraw/port.h"

using tb::Saturate16;

namespace {

// Right and bottom edges are exclusive, so equal edges are empty as well as crossed ones.
inline bool IsEmpty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }
inline SInt16 Min16(SInt16 a, SInt16 b) { return a < b ? a : b; }
inline SInt16 Max16(SInt16 a, SInt16 b) { return a > b ? a : b; }

}  // namespace

TB_EXTERN_C_BEGIN

void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  // Rect holds top before left, hence the changed order.
  if (r) *r = Rect{top, left, bottom, right};
}

void OffsetRect(Rect* r, SInt16 dh, SInt16 dv) {
  if (!r) return;
  // Each edge is limited on its own, so a rectangle pushed against the limit shrinks: 32760..32765
  // moved by 10 ends as 32767..32767, which is empty.
  r->left = Saturate16(int32_t(r->left) + dh);
  r->right = Saturate16(int32_t(r->right) + dh);
  r->top = Saturate16(int32_t(r->top) + dv);
  r->bottom = Saturate16(int32_t(r->bottom) + dv);
}

void InsetRect(Rect* r, SInt16 dh, SInt16 dv) {
  if (!r) return;
  // Negative amounts grow the rectangle. An inset that uses it up gives all zeros: 0..10 inset by
  // 5 is 5..5, hence empty.
  Rect out{Saturate16(int32_t(r->top) + dv), Saturate16(int32_t(r->left) + dh), Saturate16(int32_t(r->bottom) - dv),
           Saturate16(int32_t(r->right) - dh)};
  *r = IsEmpty(out) ? Rect{0, 0, 0, 0} : out;
}

Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect) {
  if (!src1 || !src2) {
    if (dstRect) *dstRect = Rect{0, 0, 0, 0};
    return false;
  }
  // The result is complete before `dstRect` is written, so it may be one of the sources.
  // Rectangles that only touch, such as 0..10 and 10..20, do not overlap.
  const Rect out{Max16(src1->top, src2->top), Max16(src1->left, src2->left), Min16(src1->bottom, src2->bottom),
                 Min16(src1->right, src2->right)};
  const bool overlap = !IsEmpty(out);
  if (dstRect) *dstRect = overlap ? out : Rect{0, 0, 0, 0};
  return overlap;
}

void UnionRect(const Rect* src1, const Rect* src2, Rect* dstRect) {
  // Empty sources get no special treatment: a rectangle of all zeros still stretches the union to
  // the origin.
  if (!src1 || !src2 || !dstRect) return;
  *dstRect = Rect{Min16(src1->top, src2->top), Min16(src1->left, src2->left), Max16(src1->bottom, src2->bottom),
                  Max16(src1->right, src2->right)};
}

Boolean EqualRect(const Rect* a, const Rect* b) {
  // Compares coordinates, so two empty rectangles at different places are not equal, and a null
  // argument gives false.
  return a && b && a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

// A missing rectangle counts as empty.
Boolean EmptyRect(const Rect* r) { return !r || IsEmpty(*r); }

Boolean PtInRect(Point pt, const Rect* r) {
  return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

SInt32 PinRect(const Rect* theRect, Point thePt) {
  Point p = thePt;
  if (theRect) {
    // Points at or past the right edge go to the last column inside: a right edge of 10 gives 9. A
    // null rectangle leaves the point unchanged.
    if (p.h < theRect->left)
      p.h = theRect->left;
    else if (p.h >= theRect->right)
      p.h = Saturate16(int32_t(theRect->right) - 1);
    if (p.v < theRect->top)
      p.v = theRect->top;
    else if (p.v >= theRect->bottom)
      p.v = Saturate16(int32_t(theRect->bottom) - 1);
  }
  // v goes in the high half and h in the low half. The 16-bit cast keeps the sign of h out of v: v
  // = 1, h = -1 gives 0x0001FFFF.
  return SInt32((uint32_t(uint16_t(p.v)) << 16) | uint16_t(p.h));
}

void Pt2Rect(Point pt1, Point pt2, Rect* dstRect) {
  // The points may be any two opposite corners; the larger coordinates become the exclusive edges.
  if (!dstRect) return;
  *dstRect = Rect{Min16(pt1.v, pt2.v), Min16(pt1.h, pt2.h), Max16(pt1.v, pt2.v), Max16(pt1.h, pt2.h)};
}

void SetPt(Point* pt, SInt16 h, SInt16 v) {
  if (pt) *pt = Point{v, h};
}

Boolean EqualPt(Point a, Point b) { return a.h == b.h && a.v == b.v; }

void AddPt(Point src, Point* dst) {
  if (!dst) return;
  dst->h = Saturate16(int32_t(dst->h) + src.h);
  dst->v = Saturate16(int32_t(dst->v) + src.v);
}

void SubPt(Point src, Point* dst) {
  if (!dst) return;
  // Takes `src` away from `dst`, in place: 10 in `dst` and 3 in `src` leave 7.
  dst->h = Saturate16(int32_t(dst->h) - src.h);
  dst->v = Saturate16(int32_t(dst->v) - src.v);
}

TB_EXTERN_C_END
