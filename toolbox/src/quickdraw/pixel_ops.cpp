/*
 * Writes patterns, inversions and glyph coverage into a canvas of four-byte pixels stored as
 * alpha, red, green, blue. FillBoxes turns the mode into one action for set pattern bits and one
 * for clear bits, then sends uniform rows to FillRow and other rows pixel by pixel to Apply.
 * InvertBoxes and BlendCoverage walk their boxes in the same row order. The boxes must already lie
 * inside the canvas, since only assertions check this.
 */
#include <assert.h>
#include <string.h>

#include "quickdraw/canvas.h"

namespace tb {
namespace {

// The factors are widened before multiplying so that the offset is not limited to 32 bits on
// 64-bit platforms. With a stride of 40, pixel (3, 2) is at byte 2 * 40 + 3 * 4 = 92.
inline uint8_t* PixelAt(const Canvas& canvas, int32_t x, int32_t y) {
  return canvas.pixels + ptrdiff_t(y) * canvas.stride + ptrdiff_t(x) * 4;
}

// Bytes are written one at a time, so the order in memory does not depend on the machine's byte
// order.
inline void Store(uint8_t* p, PixelValue v) {
  p[0] = v.a;
  p[1] = v.r;
  p[2] = v.g;
  p[3] = v.b;
}

// Alpha in p[0] is left alone, and inverting twice brings the old colour back.
inline void Invert(uint8_t* p) {
  p[1] = uint8_t(~p[1]);
  p[2] = uint8_t(~p[2]);
  p[3] = uint8_t(~p[3]);
}

// Only the assertions use it.
[[maybe_unused]] inline bool InCanvas(const Canvas& canvas, const pixman_box32_t& b) {
  return b.x1 >= 0 && b.y1 >= 0 && b.x2 <= canvas.width && b.y2 <= canvas.height;
}

// What one pattern bit does in a pattern mode.
enum class BitAction { kFore, kBack, kInvert, kKeep };

struct ModeActions {
  BitAction one;
  BitAction zero;
};

ModeActions ActionsOf(SInt16 mode) {
  // Only the low three bits count, so a source mode acts like the pattern mode with the same low
  // bits.
  switch (mode & 7) {
    case patCopy & 7:
      return {BitAction::kFore, BitAction::kBack};
    case patOr & 7:
      return {BitAction::kFore, BitAction::kKeep};
    case patXor & 7:
      return {BitAction::kInvert, BitAction::kKeep};
    case patBic & 7:
      return {BitAction::kBack, BitAction::kKeep};
    case notPatCopy & 7:
      return {BitAction::kBack, BitAction::kFore};
    case notPatOr & 7:
      return {BitAction::kKeep, BitAction::kFore};
    case notPatXor & 7:
      return {BitAction::kKeep, BitAction::kInvert};
    default:
      return {BitAction::kKeep, BitAction::kBack};  // notPatBic
  }
}

inline void Apply(uint8_t* p, BitAction action, const PatternFill& fill) {
  switch (action) {
    case BitAction::kFore:
      Store(p, fill.fore);
      break;
    case BitAction::kBack:
      Store(p, fill.back);
      break;
    case BitAction::kInvert:
      Invert(p);
      break;
    case BitAction::kKeep:
      break;
  }
}

void FillRow(uint8_t* p, int32_t count, BitAction action, const PatternFill& fill) {
  if (action == BitAction::kKeep) return;
  if (action == BitAction::kInvert) {
    for (int32_t x = 0; x < count; ++x, p += 4) Invert(p);
    return;
  }
  // Keep and invert have returned above, so only the two colours remain.
  const PixelValue v = action == BitAction::kFore ? fill.fore : fill.back;
  // Four pixels a store: an erase covers whole boxes, row after row.
  uint8_t block[16];
  for (int i = 0; i < 16; i += 4) {
    block[i] = v.a, block[i + 1] = v.r, block[i + 2] = v.g, block[i + 3] = v.b;
  }
  int32_t x = 0;
  // A run of 10 pixels takes two blocks of four here and two single pixels in the next loop.
  for (; x + 4 <= count; x += 4, p += 16) memcpy(p, block, sizeof block);
  for (; x < count; ++x, p += 4) memcpy(p, block, 4);
}

}  // namespace

void FillBoxes(const Canvas& canvas, const pixman_box32_t* boxes, int count, const PatternFill& fill) {
  const ModeActions actions = ActionsOf(fill.mode);
  for (int i = 0; i < count; ++i) {
    const pixman_box32_t& b = boxes[i];
    assert(InCanvas(canvas, b));
    for (int32_t y = b.y1; y < b.y2; ++y) {
      // Adding the origin gives the local row, so the pattern stays fixed to local coordinates.
      // The mask also works for negative rows: y = 2 with originV = -5 gives -3, and -3 & 7 is 5.
      const uint8_t row = fill.pattern.pat[(y + fill.originV) & 7];
      uint8_t* p = PixelAt(canvas, b.x1, y);
      if (row == 0x00 || row == 0xFF) {
        // A row of one bit (a solid pattern, an erase): one action for
        // every pixel, a colour stored as one word.
        FillRow(p, b.x2 - b.x1, row ? actions.one : actions.zero, fill);
        continue;
      }
      for (int32_t x = b.x1; x < b.x2; ++x, p += 4) {
        // The high bit is the leftmost pixel. Local column 10 is pattern column 2, so the row is
        // shifted right by 5.
        const bool bit = (row >> (7 - ((x + fill.originH) & 7))) & 1;
        Apply(p, bit ? actions.one : actions.zero, fill);
      }
    }
  }
}

// A pixel covered by two boxes would be inverted twice and look untouched, so the boxes must not
// overlap; the rectangles of a pixman region do not.
void InvertBoxes(const Canvas& canvas, const pixman_box32_t* boxes, int count) {
  for (int i = 0; i < count; ++i) {
    const pixman_box32_t& b = boxes[i];
    assert(InCanvas(canvas, b));
    for (int32_t y = b.y1; y < b.y2; ++y) {
      uint8_t* p = PixelAt(canvas, b.x1, y);
      for (int32_t x = b.x1; x < b.x2; ++x, p += 4) Invert(p);
    }
  }
}

namespace {

inline uint8_t Mix(uint8_t from, uint8_t to, uint32_t coverage) {
  // Adding 127 rounds to the nearest value. From 0 to 10 at coverage 200, (2000 + 127) / 255 gives
  // 8, where plain division would give 7.
  return uint8_t((from * (255 - coverage) + to * coverage + 127) / 255);
}

inline void BlendToward(uint8_t* p, PixelValue colour, uint32_t coverage) {
  // Leaves the pixel as it is, alpha included; any other coverage makes it opaque.
  if (coverage == 0) return;
  p[0] = 0xFF;
  p[1] = Mix(p[1], colour.r, coverage);
  p[2] = Mix(p[2], colour.g, coverage);
  p[3] = Mix(p[3], colour.b, coverage);
}

// The glyph's pixels inside one clip box, each pixel given with its
// coverage to `blend`.
template <typename Blend>
void BlendInBox(const Canvas& canvas, const pixman_box32_t& c, const Coverage& glyph, int32_t x, int32_t y,
                Blend&& blend) {
  const int32_t gx2 = x + glyph.width;
  const int32_t gy2 = y + glyph.rows;
  // Overlap of glyph and clip box. A glyph at x = 10, 8 wide, in a clip of 12..15 is drawn from 12
  // up to but not including 15; without overlap the loops do not run.
  const int32_t x1 = x > c.x1 ? x : c.x1, x2 = gx2 < c.x2 ? gx2 : c.x2;
  const int32_t y1 = y > c.y1 ? y : c.y1, y2 = gy2 < c.y2 ? gy2 : c.y2;
  for (int32_t py = y1; py < y2; ++py) {
    // The source row counts from the glyph's top, not from the clipped top, so rows cut off above
    // are skipped.
    const uint8_t* src = glyph.alpha + ptrdiff_t(py - y) * glyph.pitch;
    uint8_t* p = PixelAt(canvas, x1, py);
    for (int32_t px = x1; px < x2; ++px, p += 4) blend(p, uint32_t(src[px - x]));
  }
}

}  // namespace

void BlendCoverage(const Canvas& canvas, const pixman_box32_t* clipBoxes, int clipCount, const Coverage& glyph,
                   int32_t x, int32_t y, SInt16 textMode, PixelValue fore, PixelValue back) {
  for (int i = 0; i < clipCount; ++i) {
    const pixman_box32_t& c = clipBoxes[i];
    assert(InCanvas(canvas, c));
    // The mode is chosen once per box, not once per pixel: readouts redraw
    // their text on every step of a drag.
    switch (textMode & 3) {
      case srcXor:
        BlendInBox(canvas, c, glyph, x, y, [](uint8_t* p, uint32_t coverage) {
          // An inversion cannot be partial, so coverage is cut at the half: 127 leaves the pixel,
          // 128 inverts it.
          if (coverage >= 128) Invert(p);
        });
        break;
      case srcBic:
        BlendInBox(canvas, c, glyph, x, y, [back](uint8_t* p, uint32_t coverage) { BlendToward(p, back, coverage); });
        break;
      // Both modes blend the foreground only; pixels the glyph does not cover keep their colour,
      // in srcCopy too.
      default:  // srcOr, srcCopy
        BlendInBox(canvas, c, glyph, x, y, [fore](uint8_t* p, uint32_t coverage) { BlendToward(p, fore, coverage); });
        break;
    }
  }
}

}  // namespace tb
