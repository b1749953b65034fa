// Window creation, placement, order, hilite state and accessors.
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "events/input_state.h"
#include "hostcontrol/main_thread.h"
#include "toolbox/dialogs.h"
#include "windows/window.h"

namespace tb {
namespace {

// Keeps the list of windows and builds creation, stacking, activation and hit testing on it. A
// window's place in the list is its stacking order, front first, while visibility and hilite are
// flags on the window, so a hidden window keeps its place. ShowWindow, HideWindow and SelectWindow
// move the hilite along when the front visible window changes. DisposeWindow and SelectWindow look
// the window up in the list before touching it; the accessors test only for NULL, so the window
// given to them must still exist.
std::vector<WindowRef>& List() {
  CheckMainThread("Window Manager");
  static std::vector<WindowRef> windows;
  return windows;
}

// behind: (WindowRef)-1 for the front, NULL for the back, else the window
// to go behind (the back when it is not in the list).
void Insert(WindowRef window, WindowRef behind) {
  std::vector<WindowRef>& list = List();
  if (behind == reinterpret_cast<WindowRef>(-1)) {
    list.insert(list.begin(), window);
    return;
  }
  // NULL is not found and so means the back. With A, B, C in the list, going behind A gives A,
  // new, B, C. The test for end() is needed because at + 1 would step past it.
  auto at = std::find(list.begin(), list.end(), behind);
  list.insert(at == list.end() ? list.end() : at + 1, window);
}

// An unknown procID is no error: it gets a document window, as an unknown class does in
// FlavorOfClass.
ThemeWindowType FlavorOfProc(SInt16 procID) {
  switch (procID) {
    case dBoxProc:
      return kThemeDialogWindow;
    case plainDBox:
      return kThemePlainDialogWindow;
    case altDBoxProc:
      return kThemeShadowDialogWindow;
    case movableDBoxProc:
      return kThemeMovableDialogWindow;
    default:
      return kThemeDocumentWindow;
  }
}

ThemeWindowType FlavorOfClass(WindowClass windowClass) {
  switch (windowClass) {
    case kAlertWindowClass:
      return kThemeAlertWindow;
    case kMovableAlertWindowClass:
      return kThemeMovableAlertWindow;
    case kModalWindowClass:
      return kThemeDialogWindow;
    case kMovableModalWindowClass:
      return kThemeMovableDialogWindow;
    case kFloatingWindowClass:
      return kThemeUtilityWindow;
    case kPlainWindowClass:
      return kThemePlainDialogWindow;
    default:
      return kThemeDocumentWindow;
  }
}

// The common part of both creation calls. It answers either a window with a port and a place in
// the list, or NULL with nothing left behind. The new window is still invisible and not hilited;
// showing it is up to the caller.
WindowRef MakeWindow(const Rect& bounds, ThemeWindowType flavor, WindowRef behind) {
  if (EmptyRect(&bounds)) return nullptr;
  WindowRef window = new (std::nothrow) OpaqueWindowPtr;
  if (!window) return nullptr;
  window->port.kind = OpaqueGrafPtr::Kind::kWindow;
  window->port.window = window;
  window->flavor = flavor;
  // The bounds are global, but the port's own rectangle starts at 0, 0: top 50, left 100, bottom
  // 250, right 400 become 200 rows by 300 columns placed at (100, 50).
  const Rect local{0, 0, Saturate16(int32_t(bounds.bottom) - bounds.top),
                   Saturate16(int32_t(bounds.right) - bounds.left)};
  if (!InitPort(&window->port, local, bounds.left, bounds.top)) {
    delete window;
    return nullptr;
  }
  // Growing the list can throw. The exception is caught here so that it does not leave through the
  // C calls, and the port is released before the structure that contains it is deleted.
  try {
    Insert(window, behind);
  } catch (const std::bad_alloc&) {
    ReleasePort(&window->port);
    delete window;
    return nullptr;
  }
  return window;
}

// Compares pointers without following them, so a window that is already gone can be asked about.
bool Known(WindowRef window) {
  const std::vector<WindowRef>& list = List();
  return window && std::find(list.begin(), list.end(), window) != list.end();
}

}  // namespace

const std::vector<WindowRef>& WindowList() { return List(); }

// The size comes from the canvas and the place from the port, so no separate rectangle has to be
// updated when a window moves.
Rect ContentBounds(WindowRef window) {
  const OpaqueGrafPtr& p = window->port;
  return Rect{Saturate16(p.globalV), Saturate16(p.globalH), Saturate16(p.globalV + p.canvas.height),
              Saturate16(p.globalH + p.canvas.width)};
}

Rect StructureBounds(WindowRef window) {
  const Rect content = ContentBounds(window);
  Rect out = content;
  GetThemeWindowStructureBounds(window->flavor, &content, nullptr, &out);
  return out;
}

}  // namespace tb

TB_EXTERN_C_BEGIN

WindowRef NewCWindow(void* wStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, SInt16 procID,
                     WindowRef behind, Boolean goAwayFlag, SInt32 refCon) {
  // Caller-supplied storage cannot hold this toolbox's window structure.
  if (wStorage || !boundsRect) return nullptr;
  WindowRef window = tb::MakeWindow(*boundsRect, tb::FlavorOfProc(procID), behind);
  if (!window) return nullptr;
  SetWTitle(window, title);
  window->refCon = refCon;
  window->closeBox = goAwayFlag != 0;
  // Set before the calls below, since both FrontWindow and SelectWindow read it.
  window->visible = visible != 0;
  if (window->visible) tb::RequestUpdate(window);
  // A new visible front window is the active one: the one before it loses
  // its hilite, as when it is selected.
  if (window->visible && FrontWindow() == window) SelectWindow(window);
  return window;
}

WindowRef NewWindow(void* wStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, SInt16 theProc,
                    WindowRef behind, Boolean goAwayFlag, SInt32 refCon) {
  return NewCWindow(wStorage, boundsRect, title, visible, theProc, behind, goAwayFlag, refCon);
}

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow) {
  if (!outWindow) return paramErr;
  *outWindow = nullptr;
  if (!contentBounds || EmptyRect(contentBounds)) return paramErr;
  // The window goes to the front of the list but stays hidden, so the hilite of the others does
  // not change until ShowWindow.
  WindowRef window = tb::MakeWindow(*contentBounds, tb::FlavorOfClass(windowClass), reinterpret_cast<WindowRef>(-1));
  if (!window) return memFullErr;
  window->closeBox = (attributes & kWindowCloseBoxAttribute) != 0;
  *outWindow = window;
  return noErr;
}

void DisposeWindow(WindowRef window) {
  if (!tb::Known(window)) return;
  // The dialog owns the window, so the request is passed on to it. If DisposeDialog disposes of
  // the window through this call, it must clear window->dialog first, or the two would call each
  // other without end.
  if (window->dialog) {
    DisposeDialog(window->dialog);
    return;
  }
  // Hidden first, so that the window behind it becomes the active one.
  HideWindow(window);
  std::vector<WindowRef>& list = tb::List();
  // Known found the window above and HideWindow leaves the list's order and members alone, so the
  // search succeeds. It leaves the list before it is freed, so that no later walk meets a dead
  // pointer.
  list.erase(std::find(list.begin(), list.end(), window));
  tb::ReleasePort(&window->port);
  delete window;
}

CGrafPtr GetWindowPort(WindowRef window) { return window ? &window->port : nullptr; }

WindowRef GetWindowFromPort(CGrafPtr port) {
  // The kind is checked because the screen is a port as well, and that one answers NULL.
  return port && port->kind == OpaqueGrafPtr::Kind::kWindow ? port->window : nullptr;
}

void SetPortWindowPort(WindowRef window) {
  if (window) SetPort(&window->port);
}

Rect* GetWindowPortBounds(WindowRef window, Rect* bounds) {
  return GetPortBounds(window ? &window->port : nullptr, bounds);
}

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds) {
  if (!window) return errInvalidWindowRef;
  if (!globalBounds) return paramErr;
  const Rect content = tb::ContentBounds(window);
  switch (regionCode) {
    case kWindowContentRgn:
      *globalBounds = content;
      return noErr;
    case kWindowStructureRgn:
      *globalBounds = tb::StructureBounds(window);
      return noErr;
    // The whole strip above the content, as wide as the structure; it has no height when the frame
    // adds nothing on top.
    case kWindowTitleBarRgn: {
      const Rect structure = tb::StructureBounds(window);
      *globalBounds = Rect{structure.top, structure.left, content.top, structure.right};
      return noErr;
    }
    default:
      return paramErr;
  }
}

// Copies the length byte and the characters it counts, at most 256 bytes, which is the size of a
// Str255. A NULL title empties the old one.
void SetWTitle(WindowRef window, ConstStr255Param title) {
  if (!window) return;
  if (title)
    memcpy(window->title, title, size_t(title[0]) + 1);
  else
    window->title[0] = 0;
}

void GetWTitle(WindowRef window, Str255 title) {
  if (!title) return;
  if (window)
    memcpy(title, window->title, size_t(window->title[0]) + 1);
  else
    title[0] = 0;
}

void SetWRefCon(WindowRef window, SInt32 data) {
  if (window) window->refCon = data;
}

SInt32 GetWRefCon(WindowRef window) { return window ? window->refCon : 0; }

// Changes this flag alone: neither the order nor the hilite of other windows follows. SelectWindow
// does both.
void HiliteWindow(WindowRef window, Boolean fHilite) {
  if (window) window->hilited = fHilite != 0;
}

Boolean IsWindowHilited(WindowRef window) { return window && window->hilited; }

void ShowWindow(WindowRef window) {
  if (!window || window->visible) return;
  window->visible = true;
  tb::RequestUpdate(window);
  if (FrontWindow() == window) SelectWindow(window);
}

void HideWindow(WindowRef window) {
  if (!window || !window->visible) return;
  // Asked before the flag is cleared, since FrontWindow skips hidden windows. The next window is
  // hilited without reordering the list, so this one comes back at its old place when shown again.
  const bool wasFront = FrontWindow() == window;
  window->visible = false;
  window->hilited = false;
  window->needsUpdate = false;
  if (wasFront)
    if (WindowRef next = FrontWindow()) next->hilited = true;
}

Boolean IsWindowVisible(WindowRef window) { return window && window->visible; }

void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front) {
  if (!window) return;
  window->port.globalH = hGlobal;
  window->port.globalV = vGlobal;
  if (front) SelectWindow(window);
}

void SelectWindow(WindowRef window) {
  if (!tb::Known(window)) return;
  std::vector<WindowRef>& list = tb::List();
  // Moves the window to the front: A, B, C becomes C, A, B when C is selected. Erasing first
  // leaves room for the insertion, so the vector does not have to allocate.
  list.erase(std::find(list.begin(), list.end(), window));
  list.insert(list.begin(), window);
  for (WindowRef w : list) w->hilited = false;
  // A hidden window moves to the front too but is not hilited.
  window->hilited = window->visible;
}

WindowRef FrontWindow(void) {
  for (WindowRef w : tb::List())
    if (w->visible) return w;
  return nullptr;
}

WindowPartCode FindWindow(Point thePoint, WindowRef* window) {
  if (window) *window = nullptr;
  // Front to back, so the first visible window whose structure holds the point wins and covers
  // those behind it.
  for (WindowRef w : tb::List()) {
    if (!w->visible) continue;
    const Rect structure = tb::StructureBounds(w);
    if (!PtInRect(thePoint, &structure)) continue;
    if (window) *window = w;
    const Rect content = tb::ContentBounds(w);
    if (PtInRect(thePoint, &content)) return inContent;
    // The close box counts as 14 columns starting 8 in from the structure's left edge, over the
    // full height above the content: with the edge at 100, columns 108 to 121.
    if (w->closeBox && thePoint.v < content.top && thePoint.h >= structure.left + 8 &&
        thePoint.h < structure.left + 8 + 14)
      return inGoAway;
    // Everything else in the frame drags the window, side and bottom borders included.
    return inDrag;
  }
  return inDesk;
}

TB_EXTERN_C_END
