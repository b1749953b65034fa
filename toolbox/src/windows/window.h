// The structure behind WindowRef, for the managers built on windows (the
// Dialog Manager owns one per dialog).
#ifndef TOOLBOX_WINDOWS_WINDOW_H
#define TOOLBOX_WINDOWS_WINDOW_H

#include "quickdraw/port.h"
#include "toolbox/appearance.h"
#include "toolbox/macwindows.h"

struct OpaqueWindowPtr {
  OpaqueGrafPtr port;  // the content; its global position is the window's place
  Str255 title = {0};
  SInt32 refCon = 0;
  bool visible = false;
  bool hilited = false;
  bool closeBox = false;
  // Shown and not yet drawn by an update event (events/).
  bool needsUpdate = false;
  ThemeWindowType flavor = kThemeDocumentWindow;
  // The dialog that owns this window, NULL for a plain window: such a
  // window goes only with its dialog.
  DialogRef dialog = nullptr;
};

namespace tb {

// Visible and invisible windows, front to back. The list owns nothing: a
// window is the toolbox's from creation to DisposeWindow.
const std::vector<WindowRef>& WindowList();
// The window's content rectangle in global coordinates.
Rect ContentBounds(WindowRef window);
Rect StructureBounds(WindowRef window);

}  // namespace tb

#endif
