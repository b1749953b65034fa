/* QuickDraw: colour graphics ports, pens, patterns, colours, rectangles,
 * regions, ovals and text, drawing into 32-bit pixel buffers.
 *
 * Pixel rules a caller can rely on:
 * - Coordinates name the lines between pixels; the pixel below and to the
 *   right of a point is the one a point "owns". A rectangle {t, l, b, r}
 *   covers rows t .. b-1 and columns l .. r-1.
 * - The pen hangs below and to the right of its location; LineTo draws the
 *   pen at every point of the line, its end point included.
 * - Patterns are aligned to the port's local coordinates: the pattern bit of
 *   local point (h, v) is bit 7 - (h & 7) of row (v & 7).
 * - Every drawing call is limited to the port's clip region and its bounds.
 * - Pixels are 32 bits, bytes A, R, G, B in memory (k32ARGBPixelFormat);
 *   QuickDraw writes A as 0xFF.
 *
 * Coordinates arithmetic saturates at -32768 .. 32767 instead of wrapping.
 * Calls are for the main thread only. */
#ifndef TOOLBOX_QUICKDRAW_H
#define TOOLBOX_QUICKDRAW_H

#include "toolbox/opaque.h"
#include "toolbox/types.h"

TB_EXTERN_C_BEGIN

typedef SInt16 QDErr;
typedef UInt8 Style;
typedef SInt16 StyleParameter;

#pragma pack(push, 2)

typedef struct Pattern {
  UInt8 pat[8];
} Pattern;
typedef const Pattern* ConstPatternParam;

typedef struct RGBColor {
  UInt16 red;
  UInt16 green;
  UInt16 blue;
} RGBColor;

typedef struct PenState {
  Point pnLoc;   /* offset 0 */
  Point pnSize;  /* offset 4 */
  SInt16 pnMode; /* offset 8 */
  Pattern pnPat; /* offset 10 */
} PenState;

typedef struct FontInfo {
  SInt16 ascent;
  SInt16 descent;
  SInt16 widMax;
  SInt16 leading;
} FontInfo;

/* The pixel map of a port. The toolbox owns it; it is valid while the port
 * exists. rowBytes carries the pixel-map flag 0x8000 in its top bit; use
 * GetPixRowBytes for the plain number of bytes per row. */
typedef struct PixMap {
  Ptr baseAddr;       /* offset 0 */
  SInt16 rowBytes;    /* offset 4 */
  Rect bounds;        /* offset 6 */
  SInt16 pmVersion;   /* offset 14 */
  SInt16 packType;    /* offset 16 */
  SInt32 packSize;    /* offset 18 */
  Fixed hRes;         /* offset 22 */
  Fixed vRes;         /* offset 26 */
  SInt16 pixelType;   /* offset 30 */
  SInt16 pixelSize;   /* offset 32 */
  SInt16 cmpCount;    /* offset 34 */
  SInt16 cmpSize;     /* offset 36 */
  OSType pixelFormat; /* offset 38 */
  Handle pmTable;     /* offset 42 */
  void* pmExt;        /* offset 46 */
} PixMap;
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(Pattern) == 8, "Pattern is 8 bytes");
static_assert(sizeof(RGBColor) == 6, "RGBColor is 6 bytes");
static_assert(sizeof(PenState) == 18, "PenState is 18 bytes");
static_assert(sizeof(FontInfo) == 8, "FontInfo is 8 bytes");
static_assert(sizeof(PixMap) == 50, "PixMap is 50 bytes");
#else
_Static_assert(sizeof(Pattern) == 8, "Pattern is 8 bytes");
_Static_assert(sizeof(RGBColor) == 6, "RGBColor is 6 bytes");
_Static_assert(sizeof(PenState) == 18, "PenState is 18 bytes");
_Static_assert(sizeof(FontInfo) == 8, "FontInfo is 8 bytes");
_Static_assert(sizeof(PixMap) == 50, "PixMap is 50 bytes");
#endif

/* The eight classic colour constants of ForeColor and BackColor. */
enum {
  whiteColor = 30,
  blackColor = 33,
  yellowColor = 69,
  magentaColor = 137,
  redColor = 205,
  cyanColor = 273,
  greenColor = 341,
  blueColor = 409
};

/* Transfer modes: src* for text, pat* for the pen and fills. */
enum {
  srcCopy = 0,
  srcOr = 1,
  srcXor = 2,
  srcBic = 3,
  notSrcCopy = 4,
  notSrcOr = 5,
  notSrcXor = 6,
  notSrcBic = 7,
  patCopy = 8,
  patOr = 9,
  patXor = 10,
  patBic = 11,
  notPatCopy = 12,
  notPatOr = 13,
  notPatXor = 14,
  notPatBic = 15
};

enum { normal = 0, bold = 1, italic = 2, underline = 4, outline = 8, shadow = 0x10, condense = 0x20, extend = 0x40 };

/* Font numbers. Every other number falls back to the application font. */
enum {
  systemFont = 0,
  applFont = 1,
  kFontIDNewYork = 2,
  kFontIDGeneva = 3,
  kFontIDMonaco = 4,
  kFontIDTimes = 20,
  kFontIDHelvetica = 21,
  kFontIDCourier = 22
};

enum { k32ARGBPixelFormat = 0x00000020 };

/* Ports. The current port may be NULL (no port yet, or its port was
 * disposed); drawing calls then do nothing. */
TB_API void GetPort(GrafPtr* port);
TB_API void SetPort(GrafPtr port);
TB_API Rect* GetPortBounds(CGrafPtr port, Rect* rect);
TB_API SInt16 GetPortTextFont(CGrafPtr port);
TB_API SInt16 GetPortTextSize(CGrafPtr port);
TB_API Style GetPortTextFace(CGrafPtr port);
TB_API SInt16 GetPortTextMode(CGrafPtr port);
TB_API Boolean IsPortColor(CGrafPtr port);
TB_API PixMapHandle GetPortPixMap(CGrafPtr port);
TB_API RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* color);
TB_API RGBColor* GetPortBackColor(CGrafPtr port, RGBColor* color);
TB_API Point* GetPortPenSize(CGrafPtr port, Point* penSize);
TB_API SInt32 GetPortPenMode(CGrafPtr port);
TB_API Point* GetPortPenLocation(CGrafPtr port, Point* penLocation);
TB_API RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn);
TB_API void SetPortClipRegion(CGrafPtr port, RgnHandle clipRgn);

TB_API SInt16 GetPixDepth(PixMapHandle pixMap);
TB_API Rect* GetPixBounds(PixMapHandle pixMap, Rect* bounds);

/* Local coordinates: SetOrigin gives the port's top-left corner the local
 * coordinates (h, v). The clip region and the pen stay where they are in
 * local coordinates, as on the classic toolbox. */
TB_API void SetOrigin(SInt16 h, SInt16 v);
TB_API void GlobalToLocal(Point* pt);
TB_API void LocalToGlobal(Point* pt);

/* Clipping. GetClip and SetClip copy; a NULL region is ignored. */
TB_API void ClipRect(const Rect* r);
TB_API void GetClip(RgnHandle rgn);
TB_API void SetClip(RgnHandle rgn);

/* Colours. */
TB_API void ForeColor(SInt32 color);
TB_API void BackColor(SInt32 color);
TB_API void RGBForeColor(const RGBColor* color);
TB_API void RGBBackColor(const RGBColor* color);
TB_API void GetForeColor(RGBColor* color);
TB_API void GetBackColor(RGBColor* color);

/* The standard patterns. */
TB_API Pattern* GetQDGlobalsBlack(Pattern* black);
TB_API Pattern* GetQDGlobalsWhite(Pattern* white);
TB_API Pattern* GetQDGlobalsGray(Pattern* gray);
TB_API Pattern* GetQDGlobalsLightGray(Pattern* ltGray);
TB_API Pattern* GetQDGlobalsDarkGray(Pattern* dkGray);

/* Pen. A pen with a zero or negative width or height draws nothing. */
TB_API void PenSize(SInt16 width, SInt16 height);
TB_API void PenMode(SInt16 mode);
TB_API void PenPat(const Pattern* pat);
TB_API void BackPat(const Pattern* pat);
TB_API void PenNormal(void);
TB_API void GetPen(Point* pt);
TB_API void GetPenState(PenState* pnState);
TB_API void SetPenState(const PenState* pnState);
TB_API void MoveTo(SInt16 h, SInt16 v);
TB_API void Move(SInt16 dh, SInt16 dv);
TB_API void LineTo(SInt16 h, SInt16 v);
TB_API void Line(SInt16 dh, SInt16 dv);

/* Rectangle arithmetic. */
TB_API void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
TB_API void OffsetRect(Rect* r, SInt16 dh, SInt16 dv);
/* A result narrower or lower than one pixel becomes {0, 0, 0, 0}. */
TB_API void InsetRect(Rect* r, SInt16 dh, SInt16 dv);
/* False and {0, 0, 0, 0} when the two do not overlap; dst may be a source. */
TB_API Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect);
TB_API void UnionRect(const Rect* src1, const Rect* src2, Rect* dstRect);
TB_API Boolean EqualRect(const Rect* rect1, const Rect* rect2);
TB_API Boolean EmptyRect(const Rect* r);
TB_API Boolean PtInRect(Point pt, const Rect* r);
/* The point kept inside r: h below left becomes left, else h at or past
 * right becomes right - 1 (and the same for v). The result packs v in the
 * high 16 bits and h in the low 16 bits. */
TB_API SInt32 PinRect(const Rect* theRect, Point thePt);
TB_API void Pt2Rect(Point pt1, Point pt2, Rect* dstRect);
TB_API void SetPt(Point* pt, SInt16 h, SInt16 v);
TB_API Boolean EqualPt(Point pt1, Point pt2);
TB_API void AddPt(Point src, Point* dst);
TB_API void SubPt(Point src, Point* dst);

/* Rectangles, ovals and rounded rectangles. Frame and Paint use the pen's
 * size, pattern and mode; Erase the background pattern and colour in copy
 * mode; Fill the given pattern in copy mode; Invert inverts each pixel. */
TB_API void FrameRect(const Rect* r);
TB_API void PaintRect(const Rect* r);
TB_API void EraseRect(const Rect* r);
TB_API void InvertRect(const Rect* r);
TB_API void FillRect(const Rect* r, const Pattern* pat);
TB_API void FrameOval(const Rect* r);
TB_API void PaintOval(const Rect* r);
TB_API void EraseOval(const Rect* r);
TB_API void InvertOval(const Rect* r);
TB_API void FillOval(const Rect* r, const Pattern* pat);
TB_API void FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
TB_API void PaintRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
TB_API void EraseRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
TB_API void InvertRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
TB_API void FillRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight, const Pattern* pat);

/* Regions. Every region call accepts NULL (what a failed NewRgn gives) and
 * then does nothing or answers as for an empty region. A destination may be
 * one of the sources. */
TB_API RgnHandle NewRgn(void);
TB_API void DisposeRgn(RgnHandle rgn);
TB_API void RectRgn(RgnHandle rgn, const Rect* r);
TB_API void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
TB_API void SetEmptyRgn(RgnHandle rgn);
TB_API void CopyRgn(RgnHandle srcRgn, RgnHandle dstRgn);
TB_API void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
TB_API void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
TB_API void UnionRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
TB_API void SectRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
TB_API void DiffRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
TB_API void XorRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
TB_API Boolean EmptyRgn(RgnHandle rgn);
TB_API Boolean EqualRgn(RgnHandle rgnA, RgnHandle rgnB);
TB_API Boolean PtInRgn(Point pt, RgnHandle rgn);
TB_API Boolean RectInRgn(const Rect* r, RgnHandle rgn);
TB_API Boolean IsRegionRectangular(RgnHandle rgn);
TB_API Rect* GetRegionBounds(RgnHandle region, Rect* bounds);
TB_API void FrameRgn(RgnHandle rgn);
TB_API void PaintRgn(RgnHandle rgn);
TB_API void EraseRgn(RgnHandle rgn);
TB_API void InvertRgn(RgnHandle rgn);
TB_API void FillRgn(RgnHandle rgn, const Pattern* pat);

/* Text of MacRoman length-prefixed strings, drawn at the pen location (the
 * left end of the baseline) in the foreground colour; the pen moves by the
 * drawn width. Widths are the advances the drawing uses, so a string drawn
 * at x ends at x + StringWidth. Size 0 is the default size (12). */
TB_API void TextFont(SInt16 font);
TB_API void TextFace(StyleParameter face);
TB_API void TextMode(SInt16 mode);
TB_API void TextSize(SInt16 size);
TB_API void DrawChar(SInt16 ch);
TB_API void DrawString(ConstStr255Param s);
TB_API void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount);
TB_API SInt16 CharWidth(SInt16 ch);
TB_API SInt16 StringWidth(ConstStr255Param s);
TB_API SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount);
TB_API void GetFontInfo(FontInfo* info);

TB_EXTERN_C_END

#endif
