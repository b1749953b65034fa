// Rectangles, ovals and rounded rectangles under the five drawing verbs.
#include "quickdraw/clipping.h"
#include "quickdraw/shapes.h"
#include "regions/region.h"

using tb::CurrentPort;
using tb::Verb;

namespace {

// Builds the outline for kFrame and the full rectangle for the other verbs, then leaves clipping,
// colours and pattern to DrawShape. Without a port or rectangle nothing is drawn.
void DrawRect(const Rect* r, Verb verb, const Pattern* pat = nullptr) {
  GrafPtr port = CurrentPort();
  if (!port || !r) return;
  tb::ScratchRegion shape;
  if (verb == Verb::kFrame)
    tb::RectFrameShape(shape.get(), *r, port->penSize);
  else
    tb::RectShape(shape.get(), *r);
  tb::DrawShape(port, verb, shape.get(), pat);
}

void DrawRoundRect(const Rect* r, int32_t ovalWidth, int32_t ovalHeight, Verb verb, const Pattern* pat = nullptr) {
  GrafPtr port = CurrentPort();
  if (!port || !r) return;
  tb::ScratchRegion shape;
  // Unlike plain rectangles, curved shapes are built against the drawable extents, in the same
  // local coordinates as `r`.
  const pixman_box32_t limit = tb::DrawableLocalExtents(port);
  if (verb == Verb::kFrame)
    tb::RoundRectFrameShape(shape.get(), *r, ovalWidth, ovalHeight, port->penSize, limit);
  else
    tb::RoundRectShape(shape.get(), *r, ovalWidth, ovalHeight, limit);
  tb::DrawShape(port, verb, shape.get(), pat);
}

void DrawOval(const Rect* r, Verb verb, const Pattern* pat = nullptr) {
  // Tested here as well, because the next line reads the rectangle before DrawRoundRect can check
  // it.
  if (!r) return;
  // An oval is a rounded rectangle whose corner ovals are as large as the rectangle itself. The
  // sizes are 32-bit because -20000..20000 is 40000 wide, too much for 16 bits.
  DrawRoundRect(r, int32_t(r->right) - r->left, int32_t(r->bottom) - r->top, verb, pat);
}

}  // namespace

TB_EXTERN_C_BEGIN

void FrameRect(const Rect* r) { DrawRect(r, Verb::kFrame); }
void PaintRect(const Rect* r) { DrawRect(r, Verb::kPaint); }
void EraseRect(const Rect* r) { DrawRect(r, Verb::kErase); }
// Inverting ignores the pen's pattern and mode as well as the port's colours.
void InvertRect(const Rect* r) { DrawRect(r, Verb::kInvert); }
void FillRect(const Rect* r, const Pattern* pat) {
  // Without this test a null pattern would make DrawShape fill with the pen's pattern; here it
  // draws nothing.
  if (pat) DrawRect(r, Verb::kFill, pat);
}

void FrameOval(const Rect* r) { DrawOval(r, Verb::kFrame); }
void PaintOval(const Rect* r) { DrawOval(r, Verb::kPaint); }
void EraseOval(const Rect* r) { DrawOval(r, Verb::kErase); }
void InvertOval(const Rect* r) { DrawOval(r, Verb::kInvert); }
void FillOval(const Rect* r, const Pattern* pat) {
  if (pat) DrawOval(r, Verb::kFill, pat);
}

// `w` and `h` are the full width and height of the corner ovals, not radii, as DrawOval's use of
// the same parameters shows.
void FrameRoundRect(const Rect* r, SInt16 w, SInt16 h) { DrawRoundRect(r, w, h, Verb::kFrame); }
void PaintRoundRect(const Rect* r, SInt16 w, SInt16 h) { DrawRoundRect(r, w, h, Verb::kPaint); }
void EraseRoundRect(const Rect* r, SInt16 w, SInt16 h) { DrawRoundRect(r, w, h, Verb::kErase); }
void InvertRoundRect(const Rect* r, SInt16 w, SInt16 h) { DrawRoundRect(r, w, h, Verb::kInvert); }
void FillRoundRect(const Rect* r, SInt16 w, SInt16 h, const Pattern* pat) {
  // As in FillRect, a null pattern draws nothing.
  if (pat) DrawRoundRect(r, w, h, Verb::kFill, pat);
}

TB_EXTERN_C_END
