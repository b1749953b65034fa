// The one pixel-buffer form every drawing loop works on, and those loops.
// Loops take boxes already clipped to the canvas (see clipping.h); they do
// no clipping of their own beyond asserting it.
#ifndef TOOLBOX_QUICKDRAW_CANVAS_H
#define TOOLBOX_QUICKDRAW_CANVAS_H

#include <pixman.h>
#include <stddef.h>
#include <stdint.h>

#include "toolbox/quickdraw.h"

namespace tb {

// 32-bit pixels, bytes A, R, G, B. The canvas borrows the pixels from the
// port that owns them.
struct Canvas {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // bytes per row
};

struct PixelValue {
  uint8_t a, r, g, b;
};

inline PixelValue PixelOf(const RGBColor& c) {
  return PixelValue{0xFF, uint8_t(c.red >> 8), uint8_t(c.green >> 8), uint8_t(c.blue >> 8)};
}

// How a pattern meets the destination: which colour a 1 bit and a 0 bit
// give, in one of the eight pattern modes (patCopy .. notPatBic).
struct PatternFill {
  Pattern pattern{};  // all 0 bits, so a fill that names only `back` paints it
  // Local coordinates of pixel (0, 0): patterns follow local coordinates.
  int32_t originH = 0;
  int32_t originV = 0;
  SInt16 mode = patCopy;
  PixelValue fore{};
  PixelValue back{};
};

void FillBoxes(const Canvas& canvas, const pixman_box32_t* boxes, int count, const PatternFill& fill);
void InvertBoxes(const Canvas& canvas, const pixman_box32_t* boxes, int count);

// An 8-bit coverage bitmap (a rendered glyph) placed with its top-left
// pixel at (x, y), drawn through the boxes of a clip in text mode `mode`.
struct Coverage {
  const uint8_t* alpha = nullptr;
  int32_t width = 0;
  int32_t rows = 0;
  int32_t pitch = 0;
};
void BlendCoverage(const Canvas& canvas, const pixman_box32_t* clipBoxes, int clipCount, const Coverage& glyph,
                   int32_t x, int32_t y, SInt16 textMode, PixelValue fore, PixelValue back);

}  // namespace tb

#endif
