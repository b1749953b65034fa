// Modal filter wrappers. A wrapper is never freed: once disposed it stays
// marked so, and its address is never handed out again, so that a stale
// reference is recognised instead of calling whatever took its place.
#include <memory>
#include <new>
#include <vector>

#include "hostcontrol/main_thread.h"
#include "hostcontrol/misuse.h"
#include "toolbox/dialogs.h"

// Wraps a host's modal filter routine so that calls through it can be checked, and supplies the
// standard filter for keys. NewModalFilterUPP adds a wrapper to one list; disposing or invoking
// looks the pointer up there first, and one that is unknown or already disposed is reported and
// not called. The standard filter sits in the same list, wrapped on the first valid call of
// GetStdFilterProc. It turns Return, Enter, Escape and Command-period into hits on the dialog's
// default or cancel item.
struct OpaqueModalFilterUPP {
  ModalFilterProcPtr proc;
  bool disposed;
};

namespace {

// The list itself is never destroyed, so it is still there while static destructors run at exit.
std::vector<std::unique_ptr<OpaqueModalFilterUPP>>& Wrappers() {
  tb::CheckMainThread("Dialog Manager");
  static auto* wrappers = new std::vector<std::unique_ptr<OpaqueModalFilterUPP>>;
  return *wrappers;
}

// Compares addresses only, so a pointer that is not in the list is never read through.
OpaqueModalFilterUPP* Known(ModalFilterUPP upp) {
  for (const auto& w : Wrappers())
    if (w.get() == upp) return w.get();
  return nullptr;
}

Boolean StandardFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit);

}  // namespace

TB_EXTERN_C_BEGIN

ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr userRoutine) {
  if (!userRoutine) return nullptr;
  try {
    // Each call makes a new wrapper, even for a routine wrapped before, so disposing one leaves
    // the others in use.
    Wrappers().push_back(std::make_unique<OpaqueModalFilterUPP>(OpaqueModalFilterUPP{userRoutine, false}));
    return Wrappers().back().get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void DisposeModalFilterUPP(ModalFilterUPP userUPP) {
  if (!userUPP) return;
  OpaqueModalFilterUPP* w = Known(userUPP);
  if (!w) {
    tb::ReportMisuse("DisposeModalFilterUPP", "not a wrapper made by NewModalFilterUPP");
  } else if (w->disposed) {
    tb::ReportMisuse("DisposeModalFilterUPP", "the wrapper was disposed already");
  } else if (w->proc == StandardFilter) {
    tb::ReportMisuse("DisposeModalFilterUPP", "the standard filter of GetStdFilterProc is never disposed");
  } else {
    w->disposed = true;
  }
}

Boolean InvokeModalFilterUPP(DialogRef theDialog, EventRecord* theEvent, DialogItemIndex* itemHit,
                             ModalFilterUPP userUPP) {
  if (!userUPP) return false;
  OpaqueModalFilterUPP* w = Known(userUPP);
  if (!w) {
    tb::ReportMisuse("InvokeModalFilterUPP", "not a wrapper made by NewModalFilterUPP");
    return false;
  }
  if (w->disposed) {
    tb::ReportMisuse("InvokeModalFilterUPP", "the wrapper was disposed; nothing was called");
    return false;
  }
  return w->proc(theDialog, theEvent, itemHit);
}

OSErr GetStdFilterProc(ModalFilterUPP* theProc) {
  if (!theProc) return paramErr;
  static ModalFilterUPP standard = NewModalFilterUPP(StandardFilter);
  *theProc = standard;
  return standard ? OSErr(noErr) : OSErr(memFullErr);
}

TB_EXTERN_C_END

namespace {

// For item 0 or a disabled item it answers false and leaves itemHit untouched, so the key counts
// as not handled.
bool HitIfEnabled(DialogRef dialog, DialogItemIndex item, DialogItemIndex* itemHit) {
  if (item == 0 || !TBIsDialogItemEnabled(dialog, item)) return false;
  TBFlashDialogItem(dialog, item);
  if (itemHit) *itemHit = item;
  return true;
}

Boolean StandardFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  // autoKey counts as well, so a key held down is treated like a fresh press.
  if (!event || (event->what != keyDown && event->what != autoKey)) return false;
  const UInt8 c = UInt8(event->message & charCodeMask);
  if (c == kReturnCharCode || c == kEnterCharCode) return HitIfEnabled(dialog, GetDialogDefaultItem(dialog), itemHit);
  if (c == kEscapeCharCode || (c == '.' && (event->modifiers & cmdKey)))
    return HitIfEnabled(dialog, GetDialogCancelItem(dialog), itemHit);
  return false;
}

}  // namespace
