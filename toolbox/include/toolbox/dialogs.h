/* Dialog Manager: every dialog has a window of the Window Manager, so its
 * port is that window's port and every window and drawing call works on it.
 * A DialogRef is not its WindowRef (the two differ in value): ask
 * GetDialogWindow. The toolbox owns every dialog until DisposeDialog. */
#ifndef TOOLBOX_DIALOGS_H
#define TOOLBOX_DIALOGS_H

#include "toolbox/macwindows.h"

TB_EXTERN_C_BEGIN

/* Each answers NULL for NULL; GetDialogFromWindow also for a window that is
 * not a dialog's. */
TB_API WindowRef GetDialogWindow(DialogRef dialog);
TB_API DialogRef GetDialogFromWindow(WindowRef window);
TB_API CGrafPtr GetDialogPort(DialogRef dialog);
/* Makes the dialog's port current; NULL changes nothing. */
TB_API void SetPortDialogPort(DialogRef dialog);
/* Accepts NULL. Goes as its window goes (DisposeWindow): no port is current
 * afterwards when the dialog's was, and the next visible window becomes the
 * active one. DisposeWindow of a dialog's window disposes the dialog. */
TB_API void DisposeDialog(DialogRef theDialog);

/* Not a call of the classic toolbox: how a host makes a dialog without a
 * dialog resource. A movable modal dialog, frontmost, whose content is
 * bounds in global coordinates; its window carries title and refCon. NULL
 * when bounds is NULL, empty or too large (see NewCWindow) or memory is
 * short. A visible dialog is the active window. */
TB_API DialogRef TBNewDialog(const Rect* bounds, ConstStr255Param title, Boolean visible,
                             SInt32 refCon);

TB_EXTERN_C_END

#endif
