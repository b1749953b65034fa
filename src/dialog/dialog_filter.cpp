/*
 * SetupDialogFilter sends each dialog event to an idle, key or mouse branch, and what a branch
 * does not handle goes on to the host's standard filter. The branches share the SetupDialogState
 * attached to the dialog. A drag in the plot turns its rectangle into a range of preview indices,
 * has the statistics recomputed from that range and redraws markers and readouts while the button
 * is down. A branch that returns true has set the item the dialog is to report, or has fully dealt
 * with the event.
 */
#include "dialog/dialog_filter.h"

#include <cstdint>

#include "compute/range_statistics.h"
#include "dialog/preview_scale.h"
#include "host/host_calls.h"
#include "render/item_drawing.h"
#include "settings/pstr.h"
#include "toolbox/events.h"
#include "toolbox/fp.h"
#include "toolbox/textedit.h"
#include "toolbox/toolutils.h"

namespace {

enum { kInfoStandardFilter = 201 };
enum { kIdleTicks = 120 };
enum { kUpArrow = 0x1E, kDownArrow = 0x1F, kCharacterMask = 0xFF };
enum { kFocusStep = 4 };
enum { kPlotCursor = 2 };
enum { kWholeTextEnd = 32767 };
constexpr double kTrackMouseArgument = -1.0;
constexpr long kIndexLimit = 32000;

// A region for the time of a drag, released on every way out.
class ScratchRegion {
 public:
  ScratchRegion() : region_(NewRgn()) {}
  ~ScratchRegion() { Release(); }
  ScratchRegion(const ScratchRegion&) = delete;
  ScratchRegion& operator=(const ScratchRegion&) = delete;
  RgnHandle get() const { return region_; }
  // Clearing the member lets the destructor run after an explicit release without disposing of the
  // region twice.
  void Release() {
    if (region_ != nullptr) DisposeRgn(region_);
    region_ = nullptr;
  }

 private:
  RgnHandle region_;
};

SInt32 Clamp(long v, long low, long high) {
  if (v > high) return static_cast<SInt32>(high);
  if (v >= low) return static_cast<SInt32>(v);
  return static_cast<SInt32>(low);
}

// An index within +-32000, then inside the preview: the mapping may not be
// the one the points were laid out with, and the statistics must not read
// outside the arrays.
SInt32 PreviewIndex(double position, SInt32 previewCount) {
  // With 500 preview points, position 612.3 rounds to 612 and ends as 499, and -3.2 ends as 0. An
  // empty preview also gives 0.
  const SInt32 index = Clamp(roundtol(position), -kIndexLimit, kIndexLimit);
  return Clamp(index, 0, previewCount > 0 ? previewCount - 1 : 0);
}

Point Pinned(const Rect& r, Point p) {
  // The packed result holds v in its high word and h in its low word. PinRect keeps the point at
  // most at right - 1 and bottom - 1, so the column added in RangeDrag stays within the plot.
  const SInt32 packed = PinRect(&r, p);
  return Point{HiWord(packed), LoWord(packed)};
}

// Changes the highlight only where the old and the new rectangle differ.
void Rehighlight(RgnHandle a, RgnHandle b, const Rect& now, const Rect& before) {
  RectRgn(a, &now);
  RectRgn(b, &before);
  // The exclusive-or leaves the area covered by just one rectangle: going from columns 10..50 to
  // 10..60 touches only 50..60, and the shared part keeps its highlight.
  XorRgn(a, b, a);
  HostHiliteRegion(a);
}

void RefreshReferenceField(DialogRef dialog, SInt16 item, const unsigned char* entry) {
  const Str255Value shown = HostGetItemText(dialog, item);
  // Without this test each refresh would select the whole text again and the user would lose the
  // caret position.
  if (PStrCompare(shown.text, entry) == 0) return;
  HostSetItemText(dialog, item, entry);
  SelectDialogItemText(dialog, item, 0, kWholeTextEnd);
}

Boolean IdleBranch(DialogRef dialog, SetupDialogState* state, EventRecord* event, DialogItemIndex* itemHit) {
  // GetMouse answers in the current port's coordinates, so the dialog's port has to be set first.
  SetPortDialogPort(dialog);
  Point p;
  GetMouse(&p);
  SInt16 kind = 0;
  if (state->scale != nullptr) kind = HostScaleCursor(p, state->scale);
  if (kind == 0) kind = state->previewRaw != nullptr && PtInRect(p, &state->plotRect) ? kPlotCursor : 0;

  // SetupDialogFilter pushes this deadline back on every event other than a null event, so the
  // fields are refreshed only after 120 ticks, about two seconds, without such an event.
  if (TickCount() > state->nextIdleTick) {
    state->nextIdleTick = TickCount() + kIdleTicks;
    const LocalDataType* copy = WorkingCopy(state);
    RefreshReferenceField(dialog, kItemZeroReading, copy->conversion.TextEntry[0]);
    RefreshReferenceField(dialog, kItemFullReading, copy->conversion.TextEntry[2]);
  }
  if (kind != 0) {
    // Over the scale or the plot the event ends here with item 0, and the standard filter does not
    // see it.
    HostSetCursorKind(kind);
    *itemHit = 0;
    return true;
  }
  return ForwardToStandardFilter(dialog, event, itemHit);
}

// Up and down both move the focus to the other reference field, keeping
// the caret's character position.
Boolean KeyBranch(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  const SInt32 c = BitAnd(static_cast<SInt32>(event->message), kCharacterMask);
  const SInt16 focus = GetDialogKeyboardFocusItem(dialog);
  TEHandle te = GetDialogTextEditHandle(dialog);
  // The start of the selection serves as both ends in the next field, so nothing is selected
  // there.
  const SInt16 caret = te != nullptr ? (**te).selStart : 0;
  SInt16 next;
  if (c == kUpArrow) {
    // This relies on the two reference fields being kFocusStep item numbers apart; a step beyond
    // either one wraps to the other. Renumbering the dialog's items can break it.
    next = static_cast<SInt16>(focus - kFocusStep);
    if (next <= kItemZeroFromRange) next = kItemFullReading;
  } else if (c == kDownArrow) {
    next = static_cast<SInt16>(focus + kFocusStep);
    if (next > kItemFullReading) next = kItemZeroReading;
  } else {
    return ForwardToStandardFilter(dialog, event, itemHit);
  }
  SelectDialogItemText(dialog, next, caret, caret);
  return true;
}

Boolean RangeDrag(DialogRef dialog, SetupDialogState* state, EventRecord* event, Point anchor,
                  DialogItemIndex* itemHit) {
  DrawingStateScope drawing;
  Rect rect{anchor.v, anchor.h, anchor.v, anchor.h};
  Rect old = state->dragRect;
  ScratchRegion a, b;
  SInt16 lastH = anchor.h;
  bool first = true;
  // The first pass always updates, so a click without movement still selects a range.
  do {
    Point m;
    HostTrackMouse(kTrackMouseArgument, &m);
    m = Pinned(state->plotRect, m);
    // Only a new column changes the range; the mouse's column is inside it.
    if (m.h != lastH || first) {
      // Pt2Rect orders the corners, so dragging to the left works too. With the anchor at 40 and
      // the mouse at 30 the rectangle is 30..40, and the added column makes its exclusive right
      // edge 41.
      Pt2Rect(m, anchor, &rect);
      rect.top = state->plotRect.top;
      rect.bottom = state->plotRect.bottom;
      rect.right = static_cast<SInt16>(rect.right + 1);
      Rehighlight(a.get(), b.get(), rect, old);
      old = rect;
      drawing.Restore();
      // The order matters: the statistics are computed from the range set here, and the drawing
      // follows both.
      SetRangeFromRect(state, rect);
      UpdateRangeStatistics(state);
      DrawRangeMarkers(dialog, kItemMarkers);
      DrawRangeReadout(dialog, kItemSourceReadout);
      DrawRangeReadout(dialog, kItemOutputReadout);
      drawing.Save();
      first = false;
    }
    lastH = m.h;
  } while (StillDown());

  SetRangeFromRect(state, rect);
  // A drag of several pixels can still cover a single point. At 10 pixels per point and offset 0,
  // columns 41 to 44 all map to index 4, and the highlight shrinks to column 41.
  if (state->rangeLast <= state->rangeFirst) {
    rect.right = static_cast<SInt16>(rect.left + 1);
    rect.top = state->plotRect.top;
    rect.bottom = state->plotRect.bottom;
  }
  const bool empty = EmptyRect(&rect);
  state->dragRect = rect;
  Rehighlight(a.get(), b.get(), rect, old);
  // Both regions go before the event is forwarded or the button flashes, not at the end of the
  // function.
  a.Release();
  b.Release();
  drawing.Restore();

  if (empty) return ForwardToStandardFilter(dialog, event, itemHit);
  if (HostIsDoubleClick(event)) {
    *itemHit = state->defaultItem;
    HostFlashButton(dialog, state->defaultItem);
    return true;
  }
  *itemHit = kItemPlot;
  return true;
}

Boolean MouseBranch(DialogRef dialog, SetupDialogState* state, EventRecord* event, DialogItemIndex* itemHit) {
  SetPortDialogPort(dialog);
  Point p = event->where;
  GlobalToLocal(&p);
  // The scale gets the click first. A click it takes is reported as kItemScale only if the mapping
  // now differs from the offset and factor kept in the state.
  if (state->scale != nullptr && HostScaleClick(state->scale, event) != 0) {
    if (ScaleMappingChanged(state->scale, state->yOffset, state->yScale)) {
      *itemHit = kItemScale;
      return true;
    }
    return ForwardToStandardFilter(dialog, event, itemHit);
  }
  if (state->previewRaw == nullptr) return ForwardToStandardFilter(dialog, event, itemHit);
  // With a range selected, a click on the markers counts as the default button, like a double
  // click in the plot.
  if (PtInRect(p, &state->markerRect) && state->rangeFirst >= 0) {
    *itemHit = state->defaultItem;
    HostFlashButton(dialog, state->defaultItem);
    return true;
  }
  if (PtInRect(p, &state->plotRect) && state->status == kPreviewShown)
    return RangeDrag(dialog, state, event, p, itemHit);
  return ForwardToStandardFilter(dialog, event, itemHit);
}

}  // namespace

void SetRangeFromRect(SetupDialogState* state, const Rect& rect) {
  // This inverts column = xOffset + index * xScale, so xScale must not be zero. With offset 50 and
  // scale 2, a rectangle from 90 to 101 gives indices 20 to 25; the right edge is exclusive, hence
  // the -1.
  state->rangeFirst = PreviewIndex((rect.left - state->xOffset) / state->xScale, state->previewCount);
  state->rangeLast = PreviewIndex((rect.right - 1 - state->xOffset) / state->xScale, state->previewCount);
}

Boolean ForwardToStandardFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  // The host hands out the filter's address as an integer. Going through UInt32 keeps a set top
  // bit from being sign-extended in a wider pointer.
  const ModalFilterUPP standard = reinterpret_cast<ModalFilterUPP>(
      static_cast<std::uintptr_t>(static_cast<UInt32>(HostGetInfo(kInfoStandardFilter))));
  // Returning false leaves the event to the Dialog Manager's own handling.
  if (standard == nullptr) return false;
  return InvokeModalFilterUPP(dialog, event, itemHit, standard);
}

Boolean SetupDialogFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  SetupDialogState* state = SetupStateOf(dialog);
  if (event->what != nullEvent) state->nextIdleTick = TickCount() + kIdleTicks;
  switch (event->what) {
    case nullEvent:
    case mouseUp:
      return IdleBranch(dialog, state, event, itemHit);
    case keyDown:
    case autoKey:
      return KeyBranch(dialog, event, itemHit);
    case mouseDown:
      return MouseBranch(dialog, state, event, itemHit);
    default:
      return ForwardToStandardFilter(dialog, event, itemHit);
  }
}
