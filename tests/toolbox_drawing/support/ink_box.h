// The bounding box of a text cell's ink: what reference-image tests compare
// inside text cells, where a font renderer's hinting may vary.
#ifndef TBDRAW_SUPPORT_INK_BOX_H
#define TBDRAW_SUPPORT_INK_BOX_H

#include <algorithm>

#include "support/png_image.h"
#include "toolbox/quickdraw.h"

namespace tbtest {

// {top, left, bottom, right} of the pixels in `cell` that differ from
// `background`; all zero when there are none.
inline Rect InkBox(const RgbImage& image, const Rect& cell, uint32_t background) {
  int top = 1 << 30, left = 1 << 30, bottom = -1, right = -1;
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left; x < cell.right; ++x)
      if (image.At(x, y) != background) {
        top = std::min(top, y), left = std::min(left, x);
        bottom = std::max(bottom, y + 1), right = std::max(right, x + 1);
      }
  if (bottom < 0) return Rect{0, 0, 0, 0};
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

}  // namespace tbtest

#endif
