/* Appearance Manager: the theme drawing state of the current port, theme
 * text colours, and the theme's controls and frames, all in this toolbox's
 * one look (flat light grey with a blue accent). Every call draws into the
 * current port and answers paramErr when no port is current.
 * Calls are for the main thread only. */
#ifndef TOOLBOX_APPEARANCE_H
#define TOOLBOX_APPEARANCE_H

#include "toolbox/quickdraw.h"

TB_EXTERN_C_BEGIN

typedef struct OpaqueThemeDrawingState* ThemeDrawingState;
typedef UInt32 ThemeDrawState;
typedef SInt16 ThemeTextColor;
typedef SInt16 ThemeBrush;
typedef UInt16 ThemeButtonKind;
typedef UInt16 ThemeButtonValue;
typedef UInt16 ThemeButtonAdornment;
typedef UInt16 ThemeWindowType;
typedef UInt32 ThemeWindowAttributes;

enum {
  kThemeStateInactive = 0,
  kThemeStateActive = 1,
  kThemeStatePressed = 2,
  kThemeStateRollover = 6,
  kThemeStateUnavailable = 7,
  kThemeStateUnavailableInactive = 8
};

enum {
  kThemeTextColorDialogActive = 1,
  kThemeTextColorDialogInactive = 2,
  kThemeTextColorAlertActive = 3,
  kThemeTextColorAlertInactive = 4,
  kThemeTextColorModelessDialogActive = 5,
  kThemeTextColorModelessDialogInactive = 6,
  kThemeTextColorWindowHeaderActive = 7,
  kThemeTextColorWindowHeaderInactive = 8,
  kThemeTextColorPlacardActive = 9,
  kThemeTextColorPlacardInactive = 10,
  kThemeTextColorPlacardPressed = 11,
  kThemeTextColorPushButtonActive = 12,
  kThemeTextColorPushButtonInactive = 13,
  kThemeTextColorPushButtonPressed = 14,
  kThemeTextColorBevelButtonActive = 15,
  kThemeTextColorBevelButtonInactive = 16,
  kThemeTextColorBevelButtonPressed = 17,
  kThemeTextColorPopupButtonActive = 18,
  kThemeTextColorPopupButtonInactive = 19,
  kThemeTextColorPopupButtonPressed = 20,
  kThemeTextColorIconLabel = 21,
  kThemeTextColorListView = 22,
  kThemeTextColorDocumentWindowTitleActive = 23,
  kThemeTextColorDocumentWindowTitleInactive = 24,
  kThemeTextColorMovableModalWindowTitleActive = 25,
  kThemeTextColorMovableModalWindowTitleInactive = 26,
  kThemeTextColorUtilityWindowTitleActive = 27,
  kThemeTextColorUtilityWindowTitleInactive = 28,
  kThemeTextColorPopupWindowTitleActive = 29,
  kThemeTextColorPopupWindowTitleInactive = 30,
  kThemeTextColorRootMenuActive = 31,
  kThemeTextColorRootMenuSelected = 32,
  kThemeTextColorRootMenuDisabled = 33,
  kThemeTextColorMenuItemActive = 34,
  kThemeTextColorMenuItemSelected = 35,
  kThemeTextColorMenuItemDisabled = 36,
  kThemeTextColorPopupLabelActive = 37,
  kThemeTextColorPopupLabelInactive = 38,
  kThemeTextColorBlack = -1,
  kThemeTextColorWhite = -2
};

enum {
  kThemeBrushDialogBackgroundActive = 1,
  kThemeBrushDialogBackgroundInactive = 2,
  kThemeBrushAlertBackgroundActive = 3,
  kThemeBrushAlertBackgroundInactive = 4,
  kThemeBrushModelessDialogBackgroundActive = 5,
  kThemeBrushModelessDialogBackgroundInactive = 6,
  kThemeBrushFocusHighlight = 19,
  kThemeBrushBlack = -1,
  kThemeBrushWhite = -2
};

enum {
  kThemePushButton = 0,
  kThemeCheckBox = 1,
  kThemeRadioButton = 2,
  kThemeBevelButton = 3,
  kThemeArrowButton = 4,
  kThemePopupButton = 5
};
enum { kThemeButtonOff = 0, kThemeButtonOn = 1, kThemeButtonMixed = 2 };
enum {
  kThemeAdornmentNone = 0,
  kThemeAdornmentDefault = 1 << 0,
  kThemeAdornmentFocus = 1 << 2,
  kThemeAdornmentRightToLeft = 1 << 4,
  kThemeAdornmentDrawIndicatorOnly = 1 << 5
};

enum {
  kThemeDocumentWindow = 0,
  kThemeDialogWindow = 1,
  kThemeMovableDialogWindow = 2,
  kThemeAlertWindow = 3,
  kThemeMovableAlertWindow = 4,
  kThemePlainDialogWindow = 5,
  kThemeShadowDialogWindow = 6,
  kThemePopupWindow = 7,
  kThemeUtilityWindow = 8
};
enum { kThemeWindowHasTitleText = 1 << 7, kThemeWindowHasCloseBox = 1 << 3 };

#pragma pack(push, 2)
typedef struct ThemeButtonDrawInfo {
  ThemeDrawState state;           /* offset 0 */
  ThemeButtonValue value;         /* offset 4 */
  ThemeButtonAdornment adornment; /* offset 6 */
} ThemeButtonDrawInfo;
typedef ThemeButtonDrawInfo* ThemeButtonDrawInfoPtr;

typedef struct ThemeWindowMetrics {
  UInt16 metricSize;       /* offset 0: sizeof(ThemeWindowMetrics) */
  SInt16 titleHeight;      /* offset 2 */
  SInt16 titleWidth;       /* offset 4 */
  SInt16 popupTabOffset;   /* offset 6 */
  SInt16 popupTabWidth;    /* offset 8 */
  UInt16 popupTabPosition; /* offset 10 */
} ThemeWindowMetrics;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ThemeButtonDrawInfo) == 8, "ThemeButtonDrawInfo is 8 bytes");
static_assert(sizeof(ThemeWindowMetrics) == 12, "ThemeWindowMetrics is 12 bytes");
#else
_Static_assert(sizeof(ThemeButtonDrawInfo) == 8, "ThemeButtonDrawInfo is 8 bytes");
_Static_assert(sizeof(ThemeWindowMetrics) == 12, "ThemeWindowMetrics is 12 bytes");
#endif

/* Procedures the theme calls back: to erase behind a button, to draw a
 * button's label inside its content bounds (with the label's text colour
 * already set), and to draw a window's title inside the title area. */
typedef void (*ThemeEraseProcPtr)(const Rect* bounds, UInt32 eraseData, SInt16 depth, Boolean isColorDev);
typedef void (*ThemeButtonDrawProcPtr)(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                                       UInt32 userData, SInt16 depth, Boolean isColorDev);
typedef void (*WindowTitleDrawingProcPtr)(const Rect* bounds, SInt16 depth, Boolean colorDevice, UInt32 userData);
typedef ThemeEraseProcPtr ThemeEraseUPP;
typedef ThemeButtonDrawProcPtr ThemeButtonDrawUPP;
typedef WindowTitleDrawingProcPtr WindowTitleDrawingUPP;

/* Drawing state: pen (location, size, mode, pattern), foreground and
 * background colours, background pattern, and text font, size, face and
 * mode of the current port. The state is the caller's until it is disposed,
 * directly or by SetThemeDrawingState with inDisposeNow true. */
TB_API OSStatus GetThemeDrawingState(ThemeDrawingState* outState);
/* Applies the state to the current port (paramErr for a NULL state). */
TB_API OSStatus SetThemeDrawingState(ThemeDrawingState inState, Boolean inDisposeNow);
TB_API OSStatus DisposeThemeDrawingState(ThemeDrawingState inState);
/* Pen normal, black on white, background pattern white, text mode srcOr.
 * The text font, size and face stay as they are. */
TB_API OSStatus NormalizeThemeDrawingState(void);

/* Sets the foreground colour to a theme text colour; paramErr for a colour
 * the theme does not know (the colour is then left as it is). */
TB_API OSStatus SetThemeTextColor(ThemeTextColor inColor, SInt16 inDepth, Boolean inIsColorDevice);
TB_API OSStatus SetThemeBackground(ThemeBrush inBrush, SInt16 inDepth, Boolean inIsColorDevice);
TB_API OSStatus SetThemePen(ThemeBrush inBrush, SInt16 inDepth, Boolean inIsColorDevice);

/* A two-pixel groove: a dark line then a light one, horizontal when
 * inRect is wider than high, else vertical, at inRect's top or left. */
TB_API OSStatus DrawThemeSeparator(const Rect* inRect, ThemeDrawState inState);

/* Push buttons (kThemeAdornmentDefault adds the default ring outside
 * inBounds), check boxes, radio buttons and popup buttons. inState
 * kThemeStateInactive or kThemeStateUnavailable draws the dimmed form.
 * labelProc, when given, is called with the content bounds. */
TB_API OSStatus DrawThemeButton(const Rect* inBounds, ThemeButtonKind inKind, const ThemeButtonDrawInfo* inNewInfo,
                                const ThemeButtonDrawInfo* inPrevInfo, ThemeEraseUPP inEraseProc,
                                ThemeButtonDrawUPP inLabelProc, UInt32 inUserData);
/* Where a button's label goes inside inBounds. */
TB_API OSStatus GetThemeButtonContentBounds(const Rect* inBounds, ThemeButtonKind inKind,
                                            const ThemeButtonDrawInfo* inDrawInfo, Rect* outBounds);
/* A frame just outside inRect (one pixel out), as around an edit field. */
TB_API OSStatus DrawThemeEditTextFrame(const Rect* inRect, ThemeDrawState inState);
/* The focus ring: three pixels outside inRect when inHasFocus; false
 * erases that ring to the background colour. */
TB_API OSStatus DrawThemeFocusRect(const Rect* inRect, Boolean inHasFocus);
/* A window's frame around its content rectangle: border and title bar
 * (metrics->titleHeight high, default 22) above inContRect; titleProc, when
 * given, draws the title inside the title bar's text area. */
TB_API OSStatus DrawThemeWindowFrame(ThemeWindowType flavor, const Rect* inContRect, ThemeDrawState state,
                                     const ThemeWindowMetrics* metrics, ThemeWindowAttributes attributes,
                                     WindowTitleDrawingUPP titleProc, UInt32 titleData);
/* The rectangle of the whole frame around inContRect. */
TB_API OSStatus GetThemeWindowStructureBounds(ThemeWindowType flavor, const Rect* inContRect,
                                              const ThemeWindowMetrics* metrics, Rect* outBounds);

TB_EXTERN_C_END

#endif
