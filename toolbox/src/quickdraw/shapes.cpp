#include "quickdraw/shapes.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "regions/region.h"

namespace tb {
namespace {

bool IsEmpty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

void FromBoxes(pixman_region32_t* out, const std::vector<pixman_box32_t>& boxes) {
  pixman_region32_fini(out);
  if (boxes.empty())
    pixman_region32_init(out);
  else
    pixman_region32_init_rects(out, boxes.data(), int(boxes.size()));
}

bool Intersects(const pixman_box32_t& a, const pixman_box32_t& b) {
  return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// Adds a box, merging it into the previous one when the two continue each
// other (a run of a line), so lines stay a handful of boxes.
void AddBox(std::vector<pixman_box32_t>& boxes, const pixman_box32_t& b) {
  if (!boxes.empty()) {
    pixman_box32_t& last = boxes.back();
    if (last.y1 == b.y1 && last.y2 == b.y2 && b.x1 <= last.x2 && b.x2 >= last.x1) {
      if (b.x1 < last.x1) last.x1 = b.x1;
      if (b.x2 > last.x2) last.x2 = b.x2;
      return;
    }
    if (last.x1 == b.x1 && last.x2 == b.x2 && b.y1 <= last.y2 && b.y2 >= last.y1) {
      if (b.y1 < last.y1) last.y1 = b.y1;
      if (b.y2 > last.y2) last.y2 = b.y2;
      return;
    }
  }
  boxes.push_back(b);
}

}  // namespace

void RectShape(pixman_region32_t* out, const Rect& r) { SetRegionToRect(out, r); }

void RectFrameShape(pixman_region32_t* out, const Rect& r, Point penSize) {
  SetRegionToRect(out, r);
  if (penSize.h <= 0 || penSize.v <= 0) {
    pixman_region32_clear(out);
    return;
  }
  const int32_t innerTop = int32_t(r.top) + penSize.v, innerBottom = int32_t(r.bottom) - penSize.v;
  const int32_t innerLeft = int32_t(r.left) + penSize.h, innerRight = int32_t(r.right) - penSize.h;
  if (innerBottom <= innerTop || innerRight <= innerLeft) return;
  ScratchRegion inner;
  pixman_region32_init_rect(inner.get(), innerLeft, innerTop, uint32_t(innerRight - innerLeft),
                            uint32_t(innerBottom - innerTop));
  pixman_region32_subtract(out, out, inner.get());
}

namespace {

// Rows of a rounded rectangle in 32-bit coordinates. The corner ellipse is
// sampled at each row's centre line, and the inset rounded once and applied
// to both sides so that the shape is symmetric.
void RoundRectRows(std::vector<pixman_box32_t>& boxes, int32_t top, int32_t left, int32_t bottom, int32_t right,
                   int32_t ovalWidth, int32_t ovalHeight, const pixman_box32_t& limit) {
  if (bottom <= top || right <= left) return;
  const double width = double(right) - left, height = double(bottom) - top;
  const double rx = (ovalWidth < width ? ovalWidth : width) / 2.0;
  const double ry = (ovalHeight < height ? ovalHeight : height) / 2.0;
  const int32_t y1 = top > limit.y1 ? top : limit.y1;
  const int32_t y2 = bottom < limit.y2 ? bottom : limit.y2;
  for (int32_t y = y1; y < y2; ++y) {
    const double yc = y + 0.5;
    double d = 0;
    if (yc < top + ry)
      d = top + ry - yc;
    else if (yc > bottom - ry)
      d = yc - (bottom - ry);
    int32_t inset = 0;
    if (d > 0 && ry > 0) {
      const double t = d / ry;
      inset = int32_t(lround(rx - rx * sqrt(t >= 1 ? 0 : 1 - t * t)));
    }
    const pixman_box32_t row{left + inset, y, right - inset, y + 1};
    if (row.x2 <= row.x1) continue;
    if (!boxes.empty() && boxes.back().x1 == row.x1 && boxes.back().x2 == row.x2 && boxes.back().y2 == y)
      boxes.back().y2 = y + 1;
    else
      boxes.push_back(row);
  }
}

}  // namespace

void RoundRectShape(pixman_region32_t* out, const Rect& r, int32_t ovalWidth, int32_t ovalHeight,
                    const pixman_box32_t& limit) {
  if (IsEmpty(r) || ovalWidth <= 0 || ovalHeight <= 0) {
    SetRegionToRect(out, r);
    return;
  }
  std::vector<pixman_box32_t> boxes;
  RoundRectRows(boxes, r.top, r.left, r.bottom, r.right, ovalWidth, ovalHeight, limit);
  FromBoxes(out, boxes);
}

void RoundRectFrameShape(pixman_region32_t* out, const Rect& r, int32_t ovalWidth, int32_t ovalHeight, Point penSize,
                         const pixman_box32_t& limit) {
  if (penSize.h <= 0 || penSize.v <= 0 || IsEmpty(r)) {
    pixman_region32_clear(out);
    return;
  }
  RoundRectShape(out, r, ovalWidth, ovalHeight, limit);
  std::vector<pixman_box32_t> inner;
  const int32_t innerOvalW = ovalWidth - 2 * penSize.h, innerOvalH = ovalHeight - 2 * penSize.v;
  const int32_t top = int32_t(r.top) + penSize.v, bottom = int32_t(r.bottom) - penSize.v;
  const int32_t left = int32_t(r.left) + penSize.h, right = int32_t(r.right) - penSize.h;
  if (ovalWidth > 0 && ovalHeight > 0 && innerOvalW > 0 && innerOvalH > 0)
    RoundRectRows(inner, top, left, bottom, right, innerOvalW, innerOvalH, limit);
  else if (bottom > top && right > left)
    inner.push_back(pixman_box32_t{left, top, right, bottom});
  ScratchRegion hole;
  FromBoxes(hole.get(), inner);
  pixman_region32_subtract(out, out, hole.get());
}

void LineShape(pixman_region32_t* out, Point from, Point to, Point penSize, const pixman_box32_t& limit) {
  std::vector<pixman_box32_t> boxes;
  if (penSize.h > 0 && penSize.v > 0) {
    int32_t x = from.h, y = from.v;
    const int32_t x1 = to.h, y1 = to.v;
    const int32_t dx = abs(x1 - x), dy = -abs(y1 - y);
    const int32_t sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
    int32_t err = dx + dy;
    // The walk below steps the major axis at every turn, and after k turns
    // has stepped the minor one m = round(k x minor / major) times, halves
    // up, with err moved by k x minor - m x major (steep) or its negative
    // (shallow). A line that starts far off the limit on the side it comes
    // from (the preview's points without a value are 32000 pixels up) jumps
    // so to the first turn whose pen can reach the limit along its major
    // axis; the pixels are the same.
    const int64_t major = std::max(dx, -dy), minor = std::min(dx, -dy);
    int64_t k = 0;
    if (-dy >= dx) {
      if (sy < 0 && y >= limit.y2) k = int64_t(y) - limit.y2 + 1;
      if (sy > 0 && int64_t(y) + penSize.v <= limit.y1) k = int64_t(limit.y1) - penSize.v - y + 1;
    } else {
      if (sx < 0 && x >= limit.x2) k = int64_t(x) - limit.x2 + 1;
      if (sx > 0 && int64_t(x) + penSize.h <= limit.x1) k = int64_t(limit.x1) - penSize.h - x + 1;
    }
    k = std::min(k, major);
    if (k > 0) {
      const int64_t m = (2 * minor * k + major) / (2 * major);
      if (-dy >= dx) {
        y += int32_t(sy * k);
        x += int32_t(sx * m);
        err = int32_t(err + k * minor - m * major);
      } else {
        x += int32_t(sx * k);
        y += int32_t(sy * m);
        err = int32_t(err - k * minor + m * major);
      }
    }
    for (;;) {
      const pixman_box32_t pen{x, y, x + penSize.h, y + penSize.v};
      if (Intersects(pen, limit)) {
        AddBox(boxes, pen);
      } else if ((sx > 0 ? pen.x1 >= limit.x2 : pen.x2 <= limit.x1) ||
                 (sy > 0 ? pen.y1 >= limit.y2 : pen.y2 <= limit.y1)) {
        // Past the limit on a side the line moves away from (or never
        // moves along): x and y only ever step one way, so no later pen
        // meets the limit, and a line thousands of pixels long off the
        // port ends here instead of being walked to its end.
        break;
      }
      if (x == x1 && y == y1) break;
      const int32_t e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }
  FromBoxes(out, boxes);
}

}  // namespace tb
