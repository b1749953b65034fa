// Dialog creation and disposal, and the dialog's window and port.
#include <algorithm>
#include <new>
#include <vector>

#include "dialogs/dialog.h"

namespace {

// Live dialogs, so that disposing one twice, or one this toolbox never
// made, touches nothing, as for windows.
std::vector<DialogRef>& Dialogs() {
  static std::vector<DialogRef> dialogs;
  return dialogs;
}

}  // namespace

TB_EXTERN_C_BEGIN

DialogRef TBNewDialog(const Rect* bounds, ConstStr255Param title, Boolean visible, SInt32 refCon) {
  DialogRef dialog = new (std::nothrow) OpaqueDialogPtr;
  if (!dialog) return nullptr;
  try {
    Dialogs().push_back(dialog);
  } catch (const std::bad_alloc&) {
    delete dialog;
    return nullptr;
  }
  dialog->window = NewCWindow(nullptr, bounds, title, visible, movableDBoxProc,
                              reinterpret_cast<WindowRef>(-1), false, refCon);
  if (!dialog->window) {
    Dialogs().pop_back();
    delete dialog;
    return nullptr;
  }
  dialog->window->dialog = dialog;
  return dialog;
}

void DisposeDialog(DialogRef theDialog) {
  std::vector<DialogRef>& dialogs = Dialogs();
  auto found = std::find(dialogs.begin(), dialogs.end(), theDialog);
  if (!theDialog || found == dialogs.end()) return;
  dialogs.erase(found);
  // Unlinked first, or DisposeWindow would hand the window back here.
  theDialog->window->dialog = nullptr;
  DisposeWindow(theDialog->window);
  delete theDialog;
}

WindowRef GetDialogWindow(DialogRef dialog) { return dialog ? dialog->window : nullptr; }

DialogRef GetDialogFromWindow(WindowRef window) { return window ? window->dialog : nullptr; }

CGrafPtr GetDialogPort(DialogRef dialog) { return GetWindowPort(GetDialogWindow(dialog)); }

void SetPortDialogPort(DialogRef dialog) { SetPortWindowPort(GetDialogWindow(dialog)); }

TB_EXTERN_C_END
