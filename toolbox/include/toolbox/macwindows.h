/* Window Manager: windows with a port of their own and a place on the
 * virtual screen (tbhost.h composes the screen). The toolbox owns every
 * window until DisposeWindow.
 * Calls are for the main thread only. */
#ifndef TOOLBOX_MACWINDOWS_H
#define TOOLBOX_MACWINDOWS_H

#include "toolbox/quickdraw.h"

TB_EXTERN_C_BEGIN

typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef UInt16 WindowRegionCode;
typedef SInt16 WindowPartCode;

enum {
  kAlertWindowClass = 1,
  kMovableAlertWindowClass = 2,
  kModalWindowClass = 3,
  kMovableModalWindowClass = 4,
  kFloatingWindowClass = 5,
  kDocumentWindowClass = 6,
  kPlainWindowClass = 13
};
enum { kWindowNoAttributes = 0, kWindowCloseBoxAttribute = 1 << 0 };
enum { kWindowTitleBarRgn = 0, kWindowStructureRgn = 32, kWindowContentRgn = 33 };
enum { documentProc = 0, dBoxProc = 1, plainDBox = 2, altDBoxProc = 3, noGrowDocProc = 4, movableDBoxProc = 5 };
enum { inDesk = 0, inNoWindow = 0, inMenuBar = 1, inContent = 3, inDrag = 4, inGrow = 5, inGoAway = 6 };
enum { errInvalidWindowRef = -5600, errUnsupportedWindowAttributesForClass = -5601 };

/* A window whose content is boundsRect in global coordinates, with its port's
 * local coordinates starting at (0, 0). wStorage must be NULL. behind is
 * (WindowRef)-1 for the frontmost place, NULL for the back. Answers NULL
 * when boundsRect is empty or too large (see NewGWorld) or memory is short.
 * A visible window that comes to the front is hilited, and the window that
 * was in front is not any more. */
TB_API WindowRef NewCWindow(void* wStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                            SInt16 procID, WindowRef behind, Boolean goAwayFlag, SInt32 refCon);
TB_API WindowRef NewWindow(void* wStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                           SInt16 theProc, WindowRef behind, Boolean goAwayFlag, SInt32 refCon);
/* Invisible, frontmost, untitled. */
TB_API OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                                WindowRef* outWindow);
/* Accepts NULL. When the window's port is current, no port is current
 * afterwards; when the window was in front, the next visible one is hilited.
 * A dialog's window goes with its dialog (DisposeDialog, dialogs.h). */
TB_API void DisposeWindow(WindowRef window);

TB_API CGrafPtr GetWindowPort(WindowRef window);
/* NULL when the port is not a window's. */
TB_API WindowRef GetWindowFromPort(CGrafPtr port);
TB_API void SetPortWindowPort(WindowRef window);
TB_API Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);
TB_API OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);

TB_API void SetWTitle(WindowRef window, ConstStr255Param title);
TB_API void GetWTitle(WindowRef window, Str255 title);
TB_API void SetWRefCon(WindowRef window, SInt32 data);
TB_API SInt32 GetWRefCon(WindowRef window);
TB_API void HiliteWindow(WindowRef window, Boolean fHilite);
TB_API Boolean IsWindowHilited(WindowRef window);
TB_API void ShowWindow(WindowRef window);
TB_API void HideWindow(WindowRef window);
TB_API Boolean IsWindowVisible(WindowRef window);
/* Moves the content's top-left corner to (hGlobal, vGlobal); front also
 * selects the window. */
TB_API void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front);
/* Brings the window to the front and hilites it alone. */
TB_API void SelectWindow(WindowRef window);
/* The frontmost visible window, or NULL. */
TB_API WindowRef FrontWindow(void);
/* The window part under a global point and the window (NULL on the desk). */
TB_API WindowPartCode FindWindow(Point thePoint, WindowRef* window);

TB_EXTERN_C_END

#endif
