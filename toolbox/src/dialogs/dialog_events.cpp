// The standard handling of events for dialogs, and the modal loop.
#include <algorithm>
#include <exception>

#include "dialogs/dialog_tracking.h"
#include "hostcontrol/misuse.h"
#include "textedit/text_record.h"
#include "toolbox/resources.h"
#include "toolbox/tbhost.h"

namespace tb {
namespace {

// Routes events to the dialog they concern and turns clicks and keys into item hits. DialogOfEvent
// picks the dialog, then Handle passes the event to Click or Key, which answer true only when an
// item was hit. DialogSelect does this for one event the caller already has; ModalDialog fetches
// events itself, shows each to a filter first, and loops until the filter or Handle reports an
// end.
constexpr UInt32 kModalSleepTicks = 1;

// The number of ModalDialog loops now running, one inside another; only ModalScope changes it.
SInt32 gModalDepth = 0;

// The window an update or activate event names, when it is one.
WindowRef EventWindow(const EventRecord& ev) {
  // The message is compared with the known windows and not dereferenced, so a value left from a
  // closed window yields NULL.
  const WindowRef named = reinterpret_cast<WindowRef>(uintptr_t(ev.message));
  for (WindowRef w : WindowList())
    if (w == named) return w;
  return nullptr;
}

// The dialog an event is for, or NULL.
DialogRef DialogOfEvent(const EventRecord& ev) {
  // Clicks go by position, update and activate events by the window they name. Everything else,
  // null events included, belongs to the frontmost window.
  switch (ev.what) {
    case mouseDown: {
      WindowRef w = nullptr;
      FindWindow(ev.where, &w);
      return GetDialogFromWindow(w);
    }
    case updateEvt:
    case activateEvt:
      return GetDialogFromWindow(EventWindow(ev));
    default:
      return GetDialogFromWindow(FrontWindow());
  }
}

// The first match in list order wins, so where items overlap the lower number takes the click,
// even if it is disabled.
DialogItem* ItemAt(DialogRef d, Point local) {
  for (const std::unique_ptr<DialogItem>& item : d->items)
    if (PtInRect(local, &item->rect)) return item.get();
  return nullptr;
}

DialogItemIndex PreviousFocusable(DialogRef d, DialogItemIndex before) {
  const SInt32 n = SInt32(d->items.size());
  const SInt32 start = before >= 1 && before <= n ? before : 1;
  for (SInt32 k = 1; k <= n; ++k) {
    // Steps backwards round the end, adding n because % can give a negative result. With n = 5 and
    // before = 2 the order is 1, 5, 4, 3, 2, and the last is ruled out as before itself. With
    // before = 0 the search begins at item 5.
    const SInt32 i = ((start - 1 - k) % n + n) % n + 1;
    const DialogItem& item = *d->items[size_t(i) - 1];
    if (item.kind == kTBItemEditText && item.enabled && i != before) return DialogItemIndex(i);
  }
  return 0;
}

bool Click(DialogRef d, const EventRecord& ev, DialogItemIndex* hit) {
  WindowRef w = nullptr;
  if (FindWindow(ev.where, &w) != inContent || w != d->window) return false;
  const Rect content = ContentBounds(d->window);
  const Point local{Saturate16(int32_t(ev.where.v) - content.top), Saturate16(int32_t(ev.where.h) - content.left)};
  DialogItem* item = ItemAt(d, local);
  if (!item || !item->enabled) return false;
  // Copied before tracking, so the hit can be reported later without reading the item again.
  const DialogItemIndex number = item->number;
  bool counts = true;
  switch (item->kind) {
    case kTBItemPushButton:
      counts = TrackPress(*item);
      break;
    case kTBItemCheckBox:
      counts = TrackPress(*item);
      if (counts) SetValue(*item, item->value ? 0 : 1);
      break;
    case kTBItemRadioButton:
      counts = TrackPress(*item);
      if (counts) SetValue(*item, 1);
      break;
    case kTBItemPopupMenu: {
      const SInt16 chosen = TrackPopupMenu(*item);
      // Zero means nothing was chosen. The dialog must also still be live before SetValue touches
      // the item.
      counts = chosen != 0 && LiveDialog(d);
      if (counts) SetValue(*item, chosen);
      break;
    }
    case kTBItemNumeric:
      counts = TrackArrows(*item, local);
      break;
    case kTBItemEditText:
      // The focus moves first, so the click then places the selection in a text that already has
      // it.
      SetFocus(d, number);
      if (TextRecord* r = RecordOf(item->te)) tb::Click(r, local, (ev.modifiers & shiftKey) != 0, TBIsDoubleClick(&ev));
      break;
    default:
      break;  // static texts, user items, icons, separators
  }
  if (!counts || !LiveDialog(d)) return false;
  *hit = number;
  return true;
}

bool Key(DialogRef d, const EventRecord& ev, DialogItemIndex* hit) {
  const UInt8 c = UInt8(ev.message & charCodeMask);
  // Tab moves the focus and selects the whole of the next text, but is not reported as a hit.
  if (c == kTabCharCode) {
    const DialogItemIndex next =
        (ev.modifiers & shiftKey) ? PreviousFocusable(d, d->focus) : NextFocusable(d, d->focus);
    if (next) SelectDialogItemText(d, next, 0, 32767);
    return false;
  }
  // Return and Enter are not typed into the text; in a modal loop the filter has already seen
  // them.
  if (c == kReturnCharCode || c == kEnterCharCode) return false;
  DialogItem* focused = ItemOf(d, d->focus);
  if (!focused || !focused->enabled) return false;
  // A key the text did not take is no hit.
  if (!TBTEKeyWithModifiers(c, ev.modifiers, focused->te)) return false;
  *hit = focused->number;
  return true;
}

bool Handle(DialogRef d, const EventRecord& ev, DialogItemIndex* hit) {
  switch (ev.what) {
    case mouseDown:
      return Click(d, ev, hit);
    case keyDown:
    case autoKey:
      return Key(d, ev, hit);
    case updateEvt:
      if (EventWindow(ev) == d->window) DrawDialog(d);
      return false;
    case nullEvent:
      if (DialogItem* focused = ItemOf(d, d->focus)) TEIdle(focused->te);
      return false;
    default:
      return false;
  }
}

// What a modal loop must give back however it ends: the modal depth
// always; the port and the current resource file when an exception
// leaves, since the code that would have put them back is skipped.
class ModalScope {
 public:
  // The exception count is kept so that the destructor can compare. A loop run during unwinding
  // enters and leaves with the same count, so it is treated as a normal end.
  ModalScope() : port_(CurrentPort()), resFile_(CurResFile()), exceptions_(std::uncaught_exceptions()) {
    ++gModalDepth;
  }
  ~ModalScope() {
    --gModalDepth;
    if (std::uncaught_exceptions() > exceptions_) {
      // The saved port may have been disposed during the loop, in which case none is set.
      SetPort(PortIsLive(port_) ? port_ : nullptr);
      UseResFile(resFile_);
    }
  }
  // A copy would lower the depth a second time.
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  GrafPtr port_;
  SInt16 resFile_;
  int exceptions_;
};

}  // namespace
}  // namespace tb

TB_EXTERN_C_BEGIN

Boolean IsDialogEvent(const EventRecord* theEvent) { return theEvent && tb::DialogOfEvent(*theEvent) != nullptr; }

// theDialog is filled in as soon as the event is matched to a dialog, even when the result is
// false; itemHit is written only with true.
Boolean DialogSelect(const EventRecord* theEvent, DialogRef* theDialog, DialogItemIndex* itemHit) {
  if (!theEvent) return false;
  DialogRef d = tb::DialogOfEvent(*theEvent);
  if (!d) return false;
  if (theDialog) *theDialog = d;
  DialogItemIndex hit = 0;
  if (!tb::Handle(d, *theEvent, &hit)) return false;
  if (itemHit) *itemHit = hit;
  return true;
}

void ModalDialog(ModalFilterUPP filterProc, DialogItemIndex* itemHit) {
  DialogItemIndex scratch = 0;
  DialogItemIndex* hit = itemHit ? itemHit : &scratch;
  DialogRef d = GetDialogFromWindow(FrontWindow());
  if (!d) {
    tb::ReportMisuse("ModalDialog", "the frontmost window is not a dialog's; nothing was run");
    *hit = 0;
    return;
  }
  ModalFilterUPP filter = filterProc;
  if (!filter) GetStdFilterProc(&filter);
  // Set up after the early return, so a refused call does not count as a modal loop.
  tb::ModalScope scope;
  for (;;) {
    EventRecord ev;
    WaitNextEvent(everyEvent, &ev, tb::kModalSleepTicks, nullptr);
    // Repeated on every pass, since code run by the last event may have changed the port.
    SetPortDialogPort(d);
    // When the filter answers true, what it wrote to hit stands. This comes before the live check,
    // so a filter may dispose the dialog and end the loop without a misuse report.
    if (InvokeModalFilterUPP(d, &ev, hit, filter)) return;
    if (!tb::LiveDialog(d)) {
      tb::ReportMisuse("ModalDialog", "the dialog was disposed while its modal loop ran");
      return;
    }
    // Only this dialog's events: a click in another window is refused.
    if (tb::DialogOfEvent(ev) != d) continue;
    DialogItemIndex item = 0;
    if (tb::Handle(d, ev, &item)) {
      *hit = item;
      return;
    }
  }
}

SInt32 TBGetModalDepth(void) { return tb::gModalDepth; }

TB_EXTERN_C_END
