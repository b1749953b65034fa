// Font numbers, sizes and faces to FreeType strikes, with each strike's
// rendered glyphs cached. A strike's advances are whole pixels: they are
// both what the text calls measure and how far drawing moves, so widths
// are exact to what is drawn.
#ifndef TOOLBOX_TEXT_FONTS_H
#define TOOLBOX_TEXT_FONTS_H

#include <stdint.h>

#include <vector>

#include "toolbox/quickdraw.h"

namespace tb {

constexpr SInt16 kDefaultTextSize = 12;
// Glyph bitmaps grow with the square of the size; larger sizes are drawn
// at this size so that a wild TextSize cannot exhaust memory.
constexpr SInt16 kMaxTextSize = 512;

struct GlyphImage {
  int32_t advance = 0;  // pixels the pen moves
  int32_t left = 0;     // bitmap's left edge from the pen
  int32_t top = 0;      // bitmap's top edge above the baseline
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> alpha;  // width x rows coverage, pitch = width
};

class FontStrike {
 public:
  virtual ~FontStrike() = default;
  virtual const GlyphImage& Glyph(uint8_t macRomanByte) = 0;
  virtual FontInfo Metrics() const = 0;
  virtual bool Underlined() const = 0;
};

// The strike for a port's text settings; NULL only when no font file loads.
FontStrike* StrikeFor(SInt16 font, SInt16 size, Style face);

}  // namespace tb

#endif
