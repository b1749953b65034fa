/* What a host program sets and asks of this toolbox beyond the classic
 * calls: the input state that the Event Manager reports, the virtual tick
 * clock for scripted runs, the virtual screen the windows live on, region
 * contents, font files, and ports saved as PNG files. */
#ifndef TOOLBOX_TBHOST_H
#define TOOLBOX_TBHOST_H

#include "toolbox/quickdraw.h"

TB_EXTERN_C_BEGIN

/* Input state: the mouse in global coordinates and the button. GetMouse,
 * Button and StillDown report exactly what was last set. */
TB_API void TBSetMouseLocation(Point globalLocation);
TB_API void TBSetButtonState(Boolean down);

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
  kTBFailNormalizeThemeDrawingState = 1 << 2
};
TB_API void TBFailNext(UInt32 kinds, SInt32 count);

/* Saves a port's pixels as an 8-bit RGB PNG file (the A byte is not kept).
 * Answers noErr, paramErr for a NULL port or path, or ioErr when the file
 * cannot be written (nothing is left at path then). */
TB_API OSStatus TBSavePortPNG(CGrafPtr port, const char* path);

TB_EXTERN_C_END

#endif
