// Regions under the five drawing verbs.
#include "quickdraw/clipping.h"
#include "regions/region.h"

using tb::Verb;

namespace {

void DrawRegion(RgnHandle rgn, Verb verb, const Pattern* pat = nullptr) {
  GrafPtr port = tb::CurrentPort();
  if (!port || !rgn) return;
  tb::ScratchRegion shape;
  pixman_region32_copy(shape.get(), &rgn->region);
  if (verb == Verb::kFrame) {
    if (port->penSize.h <= 0 || port->penSize.v <= 0) return;
    // The frame is what an erosion by the pen removes: the pen's width of
    // the region's inside along every edge.
    tb::ScratchRegion inner;
    pixman_region32_copy(inner.get(), &rgn->region);
    tb::InsetRegion(inner.get(), port->penSize.h, port->penSize.v);
    pixman_region32_subtract(shape.get(), shape.get(), inner.get());
  }
  tb::DrawShape(port, verb, shape.get(), pat);
}

}  // namespace

TB_EXTERN_C_BEGIN

void FrameRgn(RgnHandle rgn) { DrawRegion(rgn, Verb::kFrame); }
void PaintRgn(RgnHandle rgn) { DrawRegion(rgn, Verb::kPaint); }
void EraseRgn(RgnHandle rgn) { DrawRegion(rgn, Verb::kErase); }
void InvertRgn(RgnHandle rgn) { DrawRegion(rgn, Verb::kInvert); }
void FillRgn(RgnHandle rgn, const Pattern* pat) {
  if (pat) DrawRegion(rgn, Verb::kFill, pat);
}

TB_EXTERN_C_END
