// Text settings of the port, drawing of MacRoman text at the pen, and its
// measurement with the same advances.
#include "quickdraw/clipping.h"
#include "quickdraw/shapes.h"
#include "regions/region.h"
#include "text/fonts.h"
#include "text/text_layout.h"

using tb::CurrentPort;

namespace tb {

// Draws and measures runs of single-byte text with a glyph strike looked up from the port's font,
// size and face. The C calls work on the current port: they check their arguments, then reach
// DrawTextAt through DrawBytes, or MeasureText with the strike from CurrentStrike. Drawing and
// measuring sum the same glyph advances in 32 bits, so a measured width is the distance the pen
// moves, until either is saturated to 16 bits. The setters only store a value in the port; the
// strike is looked up at each call, so a new setting counts from the next one.
FontStrike* PortStrike(const OpaqueGrafPtr* port) { return StrikeFor(port->txFont, port->txSize, port->txFace); }

int32_t MeasureText(FontStrike* strike, const uint8_t* bytes, int32_t count) {
  if (!strike || !bytes) return 0;
  int32_t width = 0;
  for (int32_t i = 0; i < count; ++i) width += strike->Glyph(bytes[i]).advance;
  return width;
}

int32_t DrawTextAt(OpaqueGrafPtr* port, const uint8_t* bytes, int32_t count, int32_t h, int32_t v) {
  FontStrike* strike = PortStrike(port);
  if (!strike || !bytes || count <= 0) return 0;
  const int32_t width = MeasureText(strike, bytes, count);
  const FontInfo info = strike->Metrics();
  const PixelValue fore = PixelOf(port->fore), back = PixelOf(port->back);
  // Only the low two bits are compared: with srcCopy as 0, mode 8 also paints the cell and srcOr,
  // which is 1, does not.
  if ((port->txMode & 3) == srcCopy) {
    // Copy mode paints the text's cell in the background colour first.
    ScratchRegion cell;
    // The cell runs from the ascent above the baseline to the descent below it, without leading: v
    // = 20, ascent 9 and descent 3 give rows 11 up to, not including, 23.
    RectShape(cell.get(),
              Rect{Saturate16(v - info.ascent), Saturate16(h), Saturate16(v + info.descent), Saturate16(h + width)});
    PatternFill blank;
    blank.back = back;
    blank.mode = patCopy;
    ClipShapeToPort(port, cell.get());
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(cell.get(), &n);
    FillBoxes(port->canvas, boxes, n, blank);
  }
  ScratchRegion area;
  PortDrawableArea(port, area.get());
  int clipCount = 0;
  const pixman_box32_t* clipBoxes = pixman_region32_rectangles(area.get(), &clipCount);
  // Pixel coordinates of the pen; 32 bits so that text near +-32767 clips
  // rather than wraps.
  int32_t x = h - port->originH;
  const int32_t baseline = v - port->originV;
  // With nothing drawable the loop never starts, but the width was measured beforehand and is
  // still returned, so the pen moves past clipped text too.
  for (int32_t i = 0; i < count && clipCount > 0; ++i) {
    const GlyphImage& g = strike->Glyph(bytes[i]);
    if (g.width > 0) {
      Coverage coverage{g.alpha.data(), g.width, g.rows, g.width};
      BlendCoverage(port->canvas, clipBoxes, clipCount, coverage, x + g.left, baseline - g.top, port->txMode, fore,
                    back);
    }
    x += g.advance;
  }
  if (strike->Underlined() && width > 0) {
    ScratchRegion line;
    // A single row just below the baseline (row 21 for v = 20), drawn across the whole width so
    // that gaps between words are underlined too.
    RectShape(line.get(), Rect{Saturate16(v + 1), Saturate16(h), Saturate16(v + 2), Saturate16(h + width)});
    ClipShapeToPort(port, line.get());
    PatternFill ink;
    ink.fore = fore;
    for (int r = 0; r < 8; ++r) ink.pattern.pat[r] = 0xFF;
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(line.get(), &n);
    FillBoxes(port->canvas, boxes, n, ink);
  }
  return width;
}

}  // namespace tb

namespace {

// DrawTextAt leaves the pen alone; it is moved here, added in 32 bits and then saturated, so that
// 32760 plus a width of 20 stops at 32767 instead of wrapping to a negative column.
void DrawBytes(const uint8_t* bytes, int32_t count) {
  GrafPtr port = CurrentPort();
  if (!port || !bytes || count <= 0) return;
  const int32_t width = tb::DrawTextAt(port, bytes, count, port->penLoc.h, port->penLoc.v);
  port->penLoc.h = tb::Saturate16(int32_t(port->penLoc.h) + width);
}

// Without a current port this is NULL, which MeasureText turns into a width of 0 and GetFontInfo
// into all zeros.
tb::FontStrike* CurrentStrike() {
  GrafPtr port = CurrentPort();
  return port ? tb::PortStrike(port) : nullptr;
}

SInt16 Width16(int32_t w) { return tb::Saturate16(w); }

}  // namespace

TB_EXTERN_C_BEGIN

void TextFont(SInt16 font) {
  if (GrafPtr port = CurrentPort()) port->txFont = font;
}

void TextFace(StyleParameter face) {
  if (GrafPtr port = CurrentPort()) port->txFace = Style(face);
}

void TextMode(SInt16 mode) {
  if (GrafPtr port = CurrentPort()) port->txMode = mode;
}

void TextSize(SInt16 size) {
  if (GrafPtr port = CurrentPort()) port->txSize = size;
}

void DrawChar(SInt16 ch) {
  const uint8_t byte = uint8_t(ch);
  DrawBytes(&byte, 1);
}

void DrawString(ConstStr255Param s) {
  if (s) DrawBytes(s + 1, s[0]);
}

void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount) {
  if (textBuf && firstByte >= 0) DrawBytes(static_cast<const uint8_t*>(textBuf) + firstByte, byteCount);
}

SInt16 CharWidth(SInt16 ch) {
  const uint8_t byte = uint8_t(ch);
  return Width16(tb::MeasureText(CurrentStrike(), &byte, 1));
}

SInt16 StringWidth(ConstStr255Param s) { return s ? Width16(tb::MeasureText(CurrentStrike(), s + 1, s[0])) : 0; }

SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount) {
  if (!textBuf || firstByte < 0 || byteCount <= 0) return 0;
  return Width16(tb::MeasureText(CurrentStrike(), static_cast<const uint8_t*>(textBuf) + firstByte, byteCount));
}

void GetFontInfo(FontInfo* info) {
  if (!info) return;
  tb::FontStrike* strike = CurrentStrike();
  *info = strike ? strike->Metrics() : FontInfo{0, 0, 0, 0};
}

TB_EXTERN_C_END
