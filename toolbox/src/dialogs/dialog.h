// The structure behind DialogRef, for the parts of the Dialog Manager that
// build on it.
#ifndef TOOLBOX_DIALOGS_DIALOG_H
#define TOOLBOX_DIALOGS_DIALOG_H

#include "toolbox/dialogs.h"
#include "windows/window.h"

struct OpaqueDialogPtr {
  // A window of its own, made as NewCWindow makes any other, rather than one
  // sharing the dialog's address: code that treats a DialogRef as its
  // WindowRef, instead of asking GetDialogWindow, then fails at once.
  WindowRef window = nullptr;
};

#endif
