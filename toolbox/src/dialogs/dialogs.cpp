// Dialog creation from descriptions and by hand, disposal, and the
// dialog's window and port.
#include <algorithm>
#include <new>
#include <vector>

#include "dialogs/dialog.h"
#include "hostcontrol/faults.h"
#include "hostcontrol/main_thread.h"
#include "resources/resource_file.h"
#include "textedit/text_record.h"

namespace {

// Live dialogs, so that disposing one twice, or one this toolbox never
// made, touches nothing, as for windows.
std::vector<DialogRef>& Dialogs() {
  tb::CheckMainThread("Dialog Manager");
  static std::vector<DialogRef> dialogs;
  return dialogs;
}

TBDialogDisposedProc gDisposedProc = nullptr;
void* gDisposedContext = nullptr;

// A window that goes again unless the dialog being built keeps it.
class PendingWindow {
 public:
  explicit PendingWindow(WindowRef w) : w_(w) {}
  ~PendingWindow() {
    if (w_) DisposeWindow(w_);
  }
  PendingWindow(const PendingWindow&) = delete;
  PendingWindow& operator=(const PendingWindow&) = delete;
  WindowRef get() const { return w_; }
  WindowRef Keep() {
    WindowRef w = w_;
    w_ = nullptr;
    return w;
  }

 private:
  WindowRef w_;
};

std::unique_ptr<tb::DialogItem> MakeItem(DialogRef dialog, DialogItemIndex number,
                                         const toolbox_res::ItemDescription& d) {
  tb::AllocationPoint(kTBFailDialogMemory);
  auto item = std::make_unique<tb::DialogItem>();
  item->dialog = dialog;
  item->number = number;
  item->kind = d.kind;
  item->rect = d.rect;
  item->enabled = d.enabled;
  item->value = d.value;
  item->minimum = d.minimum;
  item->maximum = d.maximum;
  item->group = d.group;
  item->iconId = d.iconId;
  tb::AllocationPoint(kTBFailDialogMemory);
  item->menu = d.menu;
  if (d.kind == kTBItemEditText) {
    tb::AllocationPoint(kTBFailDialogMemory);
    item->te = tb::NewTextRecord(GetWindowPort(dialog->window), d.rect, tb::kItemFont, tb::kItemSize);
    if (!item->te) throw std::bad_alloc();
    TESetText(d.text.data(), SInt32(d.text.size()), item->te);
  } else {
    item->text = d.text;
  }
  return item;
}

}  // namespace

namespace tb {

DialogRef LiveDialog(DialogRef dialog) {
  if (!dialog) return nullptr;
  const std::vector<DialogRef>& all = Dialogs();
  return std::find(all.begin(), all.end(), dialog) != all.end() ? dialog : nullptr;
}

DialogItem* ItemOf(DialogRef dialog, DialogItemIndex item) {
  if (!LiveDialog(dialog) || item < 1 || size_t(item) > dialog->items.size()) return nullptr;
  return dialog->items[size_t(item) - 1].get();
}

DialogItem* ItemOfHandle(Handle handle) {
  if (!handle) return nullptr;
  for (DialogRef d : Dialogs())
    for (const std::unique_ptr<DialogItem>& item : d->items)
      if (item->AsHandle() == handle) return item.get();
  return nullptr;
}

}  // namespace tb

namespace {

// Registers a dialog whose window and items are complete; throws when
// there is no room in the list, leaving the caller to unwind.
void Register(DialogRef dialog) {
  tb::AllocationPoint(kTBFailDialogMemory);
  Dialogs().push_back(dialog);
}

// Dialog windows show the dialog background wherever an item erases.
void SetDialogBackground(WindowRef window) {
  GrafPtr saved;
  GetPort(&saved);
  SetPortWindowPort(window);
  SetThemeBackground(kThemeBrushDialogBackgroundActive, 32, true);
  SetPort(saved);
}

}  // namespace

TB_EXTERN_C_BEGIN

DialogRef GetNewDialog(SInt16 dialogID, void* dStorage, WindowRef behind) {
  if (dStorage) return nullptr;
  const std::shared_ptr<const toolbox_res::DialogDescription> desc = toolbox_res::FindDialogDescription(dialogID);
  if (!desc) return nullptr;  // ResError says why
  DialogRef made = nullptr;
  try {
    tb::AllocationPoint(kTBFailDialogMemory);
    auto dialog = std::make_unique<OpaqueDialogPtr>();
    tb::AllocationPoint(kTBFailDialogMemory);
    Str255 title;
    title[0] = UInt8(desc->title.size());
    std::copy(desc->title.begin(), desc->title.end(), title + 1);
    // Shown only once it is whole, so that a failure leaves no trace on
    // the screen or in the window order's hilite.
    PendingWindow window(NewCWindow(nullptr, &desc->bounds, title, false, movableDBoxProc, behind, false, 0));
    if (!window.get()) throw std::bad_alloc();
    dialog->window = window.get();
    dialog->items.reserve(desc->items.size());
    for (size_t i = 0; i < desc->items.size(); ++i)
      dialog->items.push_back(MakeItem(dialog.get(), DialogItemIndex(i + 1), desc->items[i]));
    dialog->defaultItem = desc->defaultItem;
    dialog->cancelItem = desc->cancelItem;
    Register(dialog.get());
    made = dialog.release();
    made->window = window.Keep();
  } catch (const std::bad_alloc&) {
    toolbox_res::SetResError(memFullErr);
    return nullptr;
  }
  made->window->dialog = made;
  SetDialogBackground(made->window);
  for (const std::unique_ptr<tb::DialogItem>& item : made->items)
    if (item->kind == kTBItemEditText && item->enabled) {
      tb::SetFocus(made, item->number);
      TESetSelect(0, 32767, item->te);
      break;
    }
  if (desc->visible) ShowWindow(made->window);
  toolbox_res::SetResError(noErr);
  return made;
}

DialogRef TBNewDialog(const Rect* bounds, ConstStr255Param title, Boolean visible, SInt32 refCon) {
  DialogRef made = nullptr;
  try {
    auto dialog = std::make_unique<OpaqueDialogPtr>();
    PendingWindow window(
        NewCWindow(nullptr, bounds, title, false, movableDBoxProc, reinterpret_cast<WindowRef>(-1), false, refCon));
    if (!window.get()) return nullptr;
    Dialogs().push_back(dialog.get());
    made = dialog.release();
    made->window = window.Keep();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  made->window->dialog = made;
  SetDialogBackground(made->window);
  if (visible) ShowWindow(made->window);
  return made;
}

void DisposeDialog(DialogRef theDialog) {
  if (!tb::LiveDialog(theDialog) || theDialog->disposing) return;
  theDialog->disposing = true;
  if (gDisposedProc) gDisposedProc(theDialog, gDisposedContext);
  std::vector<DialogRef>& dialogs = Dialogs();
  dialogs.erase(std::find(dialogs.begin(), dialogs.end(), theDialog));
  theDialog->items.clear();  // their text records go with them
  // Unlinked first, or DisposeWindow would hand the window back here.
  theDialog->window->dialog = nullptr;
  DisposeWindow(theDialog->window);
  delete theDialog;
}

void TBSetDialogDisposedProc(TBDialogDisposedProc proc, void* context) {
  gDisposedProc = proc;
  gDisposedContext = proc ? context : nullptr;
}

WindowRef GetDialogWindow(DialogRef dialog) { return dialog ? dialog->window : nullptr; }

DialogRef GetDialogFromWindow(WindowRef window) { return window ? window->dialog : nullptr; }

CGrafPtr GetDialogPort(DialogRef dialog) { return GetWindowPort(GetDialogWindow(dialog)); }

void SetPortDialogPort(DialogRef dialog) { SetPortWindowPort(GetDialogWindow(dialog)); }

TB_EXTERN_C_END
