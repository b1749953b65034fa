/* What a host program sets and asks of this toolbox beyond the classic
 * calls: the event sources and the input state that the Event Manager
 * reports, the virtual tick clock for scripted runs, the virtual screen the
 * windows live on, dialog notifications, misuse reports, region contents,
 * font files, injected failures and ports saved as PNG files.
 * Calls are for the main thread only. */
#ifndef TOOLBOX_TBHOST_H
#define TOOLBOX_TBHOST_H

#include "toolbox/quickdraw.h"

TB_EXTERN_C_BEGIN

/* Input state: the mouse in global coordinates and the button, set at
 * once, without an event; one source of input among the others. */
TB_API void TBSetMouseLocation(Point globalLocation);
TB_API void TBSetButtonState(Boolean down);

/* Event sources. A source is asked for one step of input each time the
 * toolbox polls (see events.h): it fills *step and answers true, or answers
 * false when it has nothing this tick (time passes all the same). Steps:
 * - mouseDown, mouseUp: the mouse goes to step->where (global) and the
 *   button down or up, and the event is queued;
 * - osEvt with mouseMovedMessage in the top byte of message: the mouse
 *   goes to step->where; nothing is queued;
 * - nullEvent: nothing happens this tick;
 * - any other kind (keys, unknown kinds): queued as it is.
 * A step's `when` of 0 becomes the tick of the poll; its `where` of a key
 * event is replaced by the mouse location. Sources are asked in the order
 * they were attached, until one answers true. A source may throw a C++
 * exception to abandon what is running (a script that ran out, a window
 * closed); it unwinds through the toolbox's loops, which restore the
 * current port, modal depth, menus and tracking state on the way out.
 * TBAttachEventSource answers an id for TBDetachEventSource, or 0 when
 * proc is NULL or memory is short. Detaching an unknown id does nothing. */
typedef Boolean (*TBEventSourceProc)(void* context, EventRecord* step);
TB_API SInt32 TBAttachEventSource(TBEventSourceProc proc, void* context);
TB_API void TBDetachEventSource(SInt32 sourceId);
/* Queues a whole event as given (PostEvent takes only kind and message);
 * queueFull when the oldest event had to be dropped, paramErr for NULL. */
TB_API OSErr TBPostEventRecord(const EventRecord* event);
/* Empties the queue and forgets pending update events and double-click
 * history; the clock, the sources and the input state stay. */
TB_API void TBResetEvents(void);

/* Double clicks: true when `event`, a mouse-down, follows the mouse-up of
 * an earlier press by at most GetDblTime ticks and lies at most
 * TBGetDoubleClickDistance pixels (horizontally and vertically) from that
 * press. Judged from the mouse events taken out of the queue; false for a
 * NULL event or one that is not a mouse-down. */
TB_API Boolean TBIsDoubleClick(const EventRecord* event);
TB_API SInt16 TBGetDoubleClickDistance(void);

/* How many ModalDialog loops are running, innermost included. */
TB_API SInt32 TBGetModalDepth(void);

/* Called at the start of every DisposeDialog (also through DisposeWindow of
 * its window), while the dialog and its items can still be read, so that a
 * host can forget what it keeps for the dialog. One procedure; NULL
 * removes it. */
typedef void (*TBDialogDisposedProc)(DialogRef dialog, void* context);
TB_API void TBSetDialogDisposedProc(TBDialogDisposedProc proc, void* context);

/* Misuse the toolbox detects and survives: a disposed procedure wrapper
 * invoked or disposed again, a call from a thread other than the main one
 * (checked in builds with debugging on), a modal loop without a dialog in
 * front. `call` names the toolbox call, `problem` says what was wrong. The
 * default procedure writes "toolbox: CALL: PROBLEM" to standard error;
 * NULL restores it. */
typedef void (*TBMisuseProc)(const char* call, const char* problem, void* context);
TB_API void TBSetMisuseProc(TBMisuseProc proc, void* context);

/* Clock. With the virtual clock on, TickCount answers the virtual count,
 * which moves only by TBSetTickCount and TBAdvanceTicks; off, it answers
 * real ticks (60 per second) since the library started. */
TB_API void TBUseVirtualClock(Boolean on);
TB_API void TBSetTickCount(UInt32 ticks);
TB_API void TBAdvanceTicks(UInt32 ticks);

/* The virtual screen: a port whose global and local coordinates agree,
 * 1024 x 768 until resized. TBRenderScreen paints the desktop, then every
 * visible window from back to front, frame and content. Resizing keeps the
 * port but not its pixels; sizes are limited as for NewGWorld (paramErr). */
TB_API CGrafPtr TBGetScreenPort(void);
TB_API OSStatus TBSetScreenSize(SInt16 width, SInt16 height);
TB_API void TBRenderScreen(void);

/* The rectangles of a region in band order (top to bottom, then left to
 * right), as many as fit in capacity; answers how many the region has.
 * A NULL region has none. */
TB_API SInt32 TBGetRegionRects(RgnHandle rgn, Rect* rects, SInt32 capacity);

/* Where the font files are found (a folder with DejaVuSans.ttf and its
 * family); the default is the system's DejaVu folder. Answers false, and
 * keeps the previous folder, when the folder has no DejaVuSans.ttf. */
TB_API Boolean TBSetFontDirectory(const char* path);
/* Whether the text calls can draw: the font files were found and load. */
TB_API Boolean TBFontsAvailable(void);

/* Failures on request, so that callers' recovery paths can be tested: the
 * next `count` calls of the chosen kinds fail as they would when memory is
 * short (NewRgn answers NULL; GetThemeDrawingState and
 * NormalizeThemeDrawingState answer memFullErr and change nothing). A count
 * of 0 ends the failures. The toolbox's own internal use never fails. */
enum {
  kTBFailNewRgn = 1 << 0,
  kTBFailGetThemeDrawingState = 1 << 1,
  kTBFailNormalizeThemeDrawingState = 1 << 2,
  /* each allocation GetNewDialog makes: the dialog, its window, its items,
   * their texts and text records (GetNewDialog then answers NULL) */
  kTBFailDialogMemory = 1 << 3
};
TB_API void TBFailNext(UInt32 kinds, SInt32 count);
/* As TBFailNext, after `successes` calls of the kinds have succeeded; so a
 * test can fail the third allocation of a dialog, then the fourth. */
TB_API void TBFailAfter(UInt32 kinds, SInt32 successes, SInt32 count);

/* Saves a port's pixels as an 8-bit RGB PNG file (the A byte is not kept).
 * Answers noErr, paramErr for a NULL port or path, or ioErr when the file
 * cannot be written (nothing is left at path then). */
TB_API OSStatus TBSavePortPNG(CGrafPtr port, const char* path);

TB_EXTERN_C_END

#endif
