// Drawing an edit record: background, selection, text and caret, scrolled
// sideways so that the selection's moving end stays in view.
#include <algorithm>

#include "appearance/theme_look.h"
#include "quickdraw/draw_guard.h"
#include "text/text_layout.h"
#include "textedit/text_record.h"

namespace tb {
namespace {

// Lays out and draws the single line of an edit record inside its view rectangle. Redraw first
// lets KeepInView settle the sideways scroll, stored as the distance between destRect and
// viewRect, and Draw then paints from destRect.left, so the order of the two matters.
// OffsetToColumn and ColumnToOffset start from that same left edge and use the same measured
// widths, which makes a click land on the characters as drawn.
FontStrike* StrikeOf(TextRecord* r) { return StrikeFor(r->rec.txFont, r->rec.txSize, r->rec.txFace); }

int32_t WidthTo(TextRecord* r, int32_t offset) {
  FontStrike* strike = StrikeOf(r);
  if (!strike || offset <= 0) return 0;
  return MeasureText(strike, reinterpret_cast<const uint8_t*>(r->text.data()),
                     std::min<int32_t>(offset, int32_t(r->text.size())));
}

void KeepInView(TextRecord* r) {
  const Rect& view = r->rec.viewRect;
  const int32_t width = int32_t(view.right) - view.left;
  int32_t scroll = int32_t(view.left) - r->rec.destRect.left;
  const int32_t caret = WidthTo(r, r->active);
  // The caret needs one column of its own: in a view 100 wide, a caret at 150 with no scroll
  // exceeds 99, so the scroll becomes 51 and the caret sits in the last column.
  if (caret - scroll > width - 1) scroll = caret - width + 1;
  if (caret - scroll < 0) scroll = caret;
  // No empty room on the right once the text is shorter again.
  const int32_t most = std::max<int32_t>(0, WidthTo(r, int32_t(r->text.size())) - width + 1);
  // The limit also leaves that column after the last character: a text 130 wide in a view of 100
  // scrolls by 31 at most, and one that fits does not scroll.
  scroll = std::max<int32_t>(0, std::min(scroll, most));
  r->rec.destRect = view;
  r->rec.destRect.left = Saturate16(int32_t(view.left) - scroll);
  r->rec.destRect.right = Saturate16(int32_t(view.right) - scroll);
}

void Draw(TextRecord* r) {
  GrafPtr port = r->rec.inPort;
  if (!PortIsLive(port)) return;
  const Rect& view = r->rec.viewRect;
  DrawGuard guard(port, &view);
  PenNormal();
  RGBBackColor(&look::kWhite);
  EraseRect(&view);
  FontStrike* strike = StrikeOf(r);
  const FontInfo info = strike ? strike->Metrics() : FontInfo{};
  const int32_t height = int32_t(view.bottom) - view.top;
  // Centres ascent plus descent in the view: top 10, height 20, ascent 9 and descent 3 leave 4
  // rows above the text and put the baseline at 23.
  const int32_t baseline = view.top + (height - info.ascent - info.descent) / 2 + info.ascent;
  const bool showSelection = r->rec.active && r->rec.selStart != r->rec.selEnd;
  const int32_t left = r->rec.destRect.left;
  const int32_t from = left + WidthTo(r, r->rec.selStart);
  const int32_t to = left + WidthTo(r, r->rec.selEnd);
  r->rec.selRect = Rect{view.top, Saturate16(from), view.bottom, Saturate16(std::max(to, from + 1))};
  r->rec.selPoint = Point{Saturate16(baseline), Saturate16(from)};
  r->rec.lineHeight = SInt16(info.ascent + info.descent + info.leading);
  r->rec.fontAscent = info.ascent;
  // Painted before the text, because srcOr adds only the glyphs' own pixels and lets the highlight
  // show around them.
  if (showSelection) {
    RGBForeColor(&look::kSelection);
    const Rect sel{view.top, Saturate16(from), view.bottom, Saturate16(to)};
    PaintRect(&sel);
  }
  RGBForeColor(r->dimmed ? &look::kTextDim : &look::kBlack);
  TextFont(r->rec.txFont);
  TextSize(r->rec.txSize);
  TextFace(r->rec.txFace);
  TextMode(srcOr);
  if (!r->text.empty()) {
    MoveTo(Saturate16(left), Saturate16(baseline));
    DrawText(r->text.data(), 0, SInt16(r->text.size()));
  }
  if (r->rec.active && !showSelection && r->rec.caretState) {
    RGBForeColor(&look::kBlack);
    const Rect caret{Saturate16(int32_t(view.top) + 1), Saturate16(from), Saturate16(int32_t(view.bottom) - 1),
                     Saturate16(from + 1)};
    PaintRect(&caret);
  }
}

}  // namespace

int32_t OffsetToColumn(TextRecord* r, int32_t offset) { return r->rec.destRect.left + WidthTo(r, offset); }

// Walks the gaps from the left until one lies beyond h, then takes the nearer neighbour. With gaps
// at 10 and 18, h = 13 goes before the character and h = 14, a tie, after it; a column past the
// last gap gives the text's length.
SInt16 ColumnToOffset(TextRecord* r, int32_t h) {
  const int32_t n = int32_t(r->text.size());
  int32_t previous = OffsetToColumn(r, 0);
  if (h <= previous) return 0;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t x = OffsetToColumn(r, i);
    // The gap nearer to h: a click on a character's right half goes after it.
    if (h < x) return SInt16(h - previous < x - h ? i - 1 : i);
    previous = x;
  }
  return SInt16(n);
}

void Redraw(TextRecord* r) {
  KeepInView(r);
  Draw(r);
}

}  // namespace tb

TB_EXTERN_C_BEGIN

void TEUpdate(const Rect* rUpdate, TEHandle hTE) {
  if (tb::TextRecord* r = tb::RecordOf(hTE)) tb::Redraw(r);
}

TB_EXTERN_C_END
