// Tracking pressed controls and a numeric control's arrows.
#include "dialogs/dialog_tracking.h"

#include "events/input_state.h"
#include "toolbox/events.h"

namespace tb {
namespace {

// Keeps what a tracking loop shows pressed, and takes it back on the way
// out, also when an exception leaves the loop.
class PressedShown {
 public:
  PressedShown(DialogItem& item, TBDialogItemPart part) : dialog_(item.dialog), item_(item) { Show(true, part); }
  ~PressedShown() {
    try {
      Show(false, kTBPartWhole);
    } catch (...) {
      // Only redrawing failed; the state is back all the same.
    }
  }
  PressedShown(const PressedShown&) = delete;
  PressedShown& operator=(const PressedShown&) = delete;

  void Show(bool pressed, TBDialogItemPart part) {
    // The dialog is checked before item_ is touched, since disposing it frees its items and would
    // leave item_ dangling.
    if (!LiveDialog(dialog_) || ItemOf(dialog_, item_.number) != &item_) return;
    const DialogItemIndex want = pressed ? item_.number : 0;
    if (dialog_->pressedItem == want && dialog_->pressedPart == part) return;
    dialog_->pressedItem = want;
    dialog_->pressedPart = part;
    DrawItem(item_);
  }

 private:
  DialogRef dialog_;
  DialogItem& item_;
};

// In ticks of about a sixtieth of a second: a third of a second before the first repeat, then at
// most some 15 steps a second.
constexpr UInt32 kFirstRepeatTicks = 20;
constexpr UInt32 kRepeatTicks = 4;

}  // namespace

Point MouseInDialog(DialogRef dialog) {
  Point p = GlobalMouse();
  const Rect content = ContentBounds(dialog->window);
  p.h = Saturate16(int32_t(p.h) - content.left);
  p.v = Saturate16(int32_t(p.v) - content.top);
  return p;
}

bool TrackPress(DialogItem& item) {
  DialogRef d = item.dialog;
  bool inside = PtInRect(MouseInDialog(d), &item.rect);
  PressedShown shown(item, kTBPartWhole);
  while (StillDown()) {
    inside = PtInRect(MouseInDialog(d), &item.rect);
    shown.Show(inside, kTBPartWhole);
  }
  // The place of the release decides, polled afresh after the loop.
  return PtInRect(MouseInDialog(d), &item.rect);
}

bool TrackArrows(DialogItem& item, Point where) {
  TBDialogItemPart part = kTBPartWhole;
  for (TBDialogItemPart p : {kTBPartUpArrow, kTBPartDownArrow}) {
    const Rect r = PartBounds(item, p);
    if (PtInRect(where, &r)) part = p;
  }
  if (part == kTBPartWhole) return false;
  DialogRef d = item.dialog;
  const Rect arrow = PartBounds(item, part);
  const SInt32 step = part == kTBPartUpArrow ? 1 : -1;
  // The first step comes with the press, so even a short click counts once. At 32767 the SInt32
  // sum is 32768, which SetValue clamps to the maximum.
  SetValue(item, SInt32(item.value) + step);
  UInt32 next = TickCount() + kFirstRepeatTicks;
  PressedShown shown(item, part);
  while (StillDown()) {
    // The dialog can go while the arrow is held, and the item with it.
    if (!LiveDialog(d)) return true;
    const bool inside = PtInRect(MouseInDialog(d), &arrow);
    shown.Show(inside, part);
    // The signed difference copes with the tick counter wrapping: with next at 5 and the count
    // still at 4294967294 it is -7, so the loop keeps waiting.
    if (inside && SInt32(TickCount() - next) >= 0) {
      SetValue(item, SInt32(item.value) + step);
      // Counted from now, not from the last due time, so a slow pass is not followed by a burst of
      // steps.
      next = TickCount() + kRepeatTicks;
    }
  }
  return true;
}

}  // namespace tb
