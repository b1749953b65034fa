// TETextBox: word-wrapped, justified static text inside a rectangle, as
// many whole lines as the rectangle holds.
#include <vector>

#include "quickdraw/clipping.h"
#include "regions/region.h"
#include "text/text_layout.h"
#include "toolbox/textedit.h"

namespace {

constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kSpace = 0x20;

struct LineSpan {
  int32_t start;
  int32_t end;  // past the last byte shown; trailing spaces excluded
};

// Breaks after the last space that keeps the line inside `width`; a word
// alone wider than the box breaks between characters, and a line always
// takes at least one character so that layout ends. Spaces may hang past
// the edge, as they are not drawn.
std::vector<LineSpan> WrapLines(tb::FontStrike* strike, const uint8_t* text, int32_t length, int32_t width) {
  std::vector<LineSpan> lines;
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    int32_t lineWidth = 0, lastBreak = -1, end = length;
    bool broke = false;
    while (i < length) {
      const uint8_t c = text[i];
      if (c == kReturn) {
        end = i++;
        broke = true;
        break;
      }
      const int32_t w = strike->Glyph(c).advance;
      if (c != kSpace && lineWidth + w > width) {
        if (lastBreak > start)
          end = i = lastBreak;
        else if (i > start)
          end = i;
        else
          end = ++i;
        broke = true;
        break;
      }
      lineWidth += w;
      ++i;
      if (c == kSpace) lastBreak = i;
    }
    if (!broke) end = length;
    int32_t shown = end;
    while (shown > start && text[shown - 1] == kSpace) --shown;
    lines.push_back(LineSpan{start, shown});
    if (broke && i == length && text[length - 1] == kReturn) lines.push_back(LineSpan{i, i});
  }
  return lines;
}

}  // namespace

TB_EXTERN_C_BEGIN

void TETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just) {
  GrafPtr port = tb::CurrentPort();
  if (!port || !box) return;
  EraseRect(box);
  tb::FontStrike* strike = tb::PortStrike(port);
  if (!text || length <= 0 || !strike || EmptyRect(box)) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(text);
  const int32_t boxWidth = int32_t(box->right) - box->left;
  const FontInfo info = strike->Metrics();
  const int32_t lineHeight = info.ascent + info.descent + info.leading;

  tb::ScratchRegion savedClip;
  pixman_region32_copy(savedClip.get(), &port->clip->region);
  tb::ScratchRegion boxRegion;
  tb::SetRegionToRect(boxRegion.get(), *box);
  pixman_region32_intersect(&port->clip->region, &port->clip->region, boxRegion.get());

  int32_t baseline = int32_t(box->top) + info.ascent;
  bool first = true;
  for (const LineSpan& line : WrapLines(strike, bytes, length, boxWidth)) {
    if (baseline - info.ascent >= box->bottom) break;
    // A later line that the box would cut is left out rather than shown as
    // a row of stray pixels; the first is always drawn, clipped if need be.
    if (!first && baseline + info.descent > box->bottom) break;
    first = false;
    const int32_t count = line.end - line.start;
    const int32_t w = tb::MeasureText(strike, bytes + line.start, count);
    int32_t h = box->left;
    if (just == teJustCenter)
      h = box->left + (boxWidth - w) / 2;
    else if (just == teJustRight)
      h = box->right - w;
    tb::DrawTextAt(port, bytes + line.start, count, h, baseline);
    baseline += lineHeight > 0 ? lineHeight : 1;
  }
  pixman_region32_copy(&port->clip->region, savedClip.get());
}

TB_EXTERN_C_END
