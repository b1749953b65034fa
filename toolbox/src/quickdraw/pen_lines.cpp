// The pen: its state and the lines it draws.
#include <string.h>

#include "quickdraw/clipping.h"
#include "quickdraw/shapes.h"
#include "regions/region.h"

using tb::CurrentPort;
using tb::Saturate16;

namespace {

constexpr Pattern kBlack = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// Common end of LineTo and Line; `port` must not be null.
void DrawLineTo(GrafPtr port, Point to) {
  tb::ScratchRegion shape;
  // The drawable extents tell the shape builder which area matters, so a long line needs no work
  // far outside the port.
  tb::LineShape(shape.get(), port->penLoc, to, port->penSize, tb::DrawableLocalExtents(port));
  tb::DrawShape(port, tb::Verb::kPaint, shape.get());
  // The pen moves only after the shape is built, because the old location is the line's start. It
  // moves even when the whole line is clipped away.
  port->penLoc = to;
}

}  // namespace

TB_EXTERN_C_BEGIN

void PenSize(SInt16 width, SInt16 height) {
  // Point holds v before h, so the height comes first: PenSize(3, 1) stores v = 1, h = 3.
  if (GrafPtr port = CurrentPort()) port->penSize = Point{height, width};
}

void PenMode(SInt16 mode) {
  if (GrafPtr port = CurrentPort()) port->penMode = mode;
}

void PenPat(const Pattern* pat) {
  GrafPtr port = CurrentPort();
  if (port && pat) port->penPat = *pat;
}

void BackPat(const Pattern* pat) {
  GrafPtr port = CurrentPort();
  if (port && pat) port->bkPat = *pat;
}

// Resets size, mode and pattern; the pen location and the colours stay.
void PenNormal(void) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  port->penSize = Point{1, 1};
  port->penMode = patCopy;
  port->penPat = kBlack;
}

void GetPen(Point* pt) {
  GrafPtr port = CurrentPort();
  if (port && pt) *pt = port->penLoc;
}

void GetPenState(PenState* pnState) {
  GrafPtr port = CurrentPort();
  if (!port || !pnState) return;
  pnState->pnLoc = port->penLoc;
  pnState->pnSize = port->penSize;
  pnState->pnMode = port->penMode;
  pnState->pnPat = port->penPat;
}

void SetPenState(const PenState* pnState) {
  GrafPtr port = CurrentPort();
  if (!port || !pnState) return;
  // The location is restored too, so the next LineTo starts from the saved point. Colours and the
  // background pattern are not part of this state.
  port->penLoc = pnState->pnLoc;
  port->penSize = pnState->pnSize;
  port->penMode = pnState->pnMode;
  port->penPat = pnState->pnPat;
}

void MoveTo(SInt16 h, SInt16 v) {
  if (GrafPtr port = CurrentPort()) port->penLoc = Point{v, h};
}

void Move(SInt16 dh, SInt16 dv) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  // The sum is made in 32 bits and then limited: 32760 + 10 gives 32767 instead of wrapping to a
  // negative coordinate.
  port->penLoc.h = Saturate16(int32_t(port->penLoc.h) + dh);
  port->penLoc.v = Saturate16(int32_t(port->penLoc.v) + dv);
}

void LineTo(SInt16 h, SInt16 v) {
  if (GrafPtr port = CurrentPort()) DrawLineTo(port, Point{v, h});
}

void Line(SInt16 dh, SInt16 dv) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  // The end point is limited like in Move, and again v comes first.
  DrawLineTo(port, Point{Saturate16(int32_t(port->penLoc.v) + dv), Saturate16(int32_t(port->penLoc.h) + dh)});
}

TB_EXTERN_C_END
