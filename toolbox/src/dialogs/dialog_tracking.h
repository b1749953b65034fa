// Following the mouse over a pressed control, a numeric control's arrows
// and an open popup menu. Every loop takes no events: it polls with
// StillDown until the release, and leaves the mouse-up in the queue.
#ifndef TOOLBOX_DIALOGS_DIALOG_TRACKING_H
#define TOOLBOX_DIALOGS_DIALOG_TRACKING_H

#include "dialogs/dialog.h"

namespace tb {

// The mouse in the dialog's local coordinates, as last polled.
Point MouseInDialog(DialogRef dialog);
// A push button, check box or radio button pressed: true when released
// inside (it is shown pressed only while the mouse is inside).
bool TrackPress(DialogItem& item);
// A numeric control pressed at `where`: steps while an arrow is held;
// true when the press was on an arrow.
bool TrackArrows(DialogItem& item, Point where);
// A popup menu pressed: the menu opens; answers the menu item the button
// was released over, or 0.
SInt16 TrackPopupMenu(DialogItem& item);
// Where the popup's menu stands while open, and one of its items; global.
Rect PopupMenuBounds(const DialogItem& item);
Rect PopupMenuItemBounds(const DialogItem& item, SInt16 menuItem);

}  // namespace tb

#endif
