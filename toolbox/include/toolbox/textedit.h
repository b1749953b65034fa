/* TextEdit: the static text box, and the one-line edit records that a
 * dialog's editable text items use.
 *
 * An edit record holds up to 255 MacRoman bytes on one line, drawn in its
 * view rectangle in the font and size the record was made with; text
 * longer than the view scrolls sideways so that the caret stays in view.
 * The selection runs from selStart to selEnd (byte offsets, selStart <=
 * selEnd; equal offsets are a caret). Cut, copy and paste share one
 * clipboard for the whole process (the TE scrap). Every call accepts NULL
 * and handles that TENew did not make, and then does nothing.
 * Calls are for the main thread only.
 */
#ifndef TOOLBOX_TEXTEDIT_H
#define TOOLBOX_TEXTEDIT_H

#include "toolbox/quickdraw.h"

TB_EXTERN_C_BEGIN

enum { teJustLeft = 0, teJustCenter = 1, teJustRight = -1, teForceLeft = -2 };
/* Older spellings of the same justifications. */
enum { teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2 };

/* Erases box, then draws length MacRoman bytes of text inside it in the
 * port's font, size, face and foreground colour: words wrap at the box's
 * width (a word wider than the box breaks between characters), a carriage
 * return (0x0D) starts a new line, each line is placed by just, and nothing
 * is drawn outside box. The port's clip is as it was afterwards. */
TB_API void TETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just);

typedef char** CharsHandle;

#pragma pack(push, 2)
/* The edit record: the platform's leading fields at the platform's
 * offsets. Read it; change it only through the calls below. destRect is
 * viewRect moved left by the sideways scroll. */
typedef struct TERec {
  Rect destRect;       /* offset 0 */
  Rect viewRect;       /* offset 8 */
  Rect selRect;        /* offset 16: the caret's or selection's rectangle */
  SInt16 lineHeight;   /* offset 24 */
  SInt16 fontAscent;   /* offset 26 */
  Point selPoint;      /* offset 28 */
  SInt16 selStart;     /* offset 32 */
  SInt16 selEnd;       /* offset 34 */
  SInt16 active;       /* offset 36: non-zero while the record has the focus */
  void* wordBreak;     /* offset 38: not used */
  void* clickLoop;     /* offset 42: not used */
  SInt32 clickTime;    /* offset 46: tick of the last click */
  SInt16 clickLoc;     /* offset 50: offset of the last click */
  SInt32 caretTime;    /* offset 52: tick of the caret's last blink */
  SInt16 caretState;   /* offset 56: non-zero while the caret is shown */
  SInt16 just;         /* offset 58 */
  SInt16 teLength;     /* offset 60 */
  Handle hText;        /* offset 62: teLength bytes of text */
  SInt32 hDispatchRec; /* offset 66: not used */
  SInt16 clikStuff;    /* offset 70 */
  SInt16 crOnly;       /* offset 72: always -1, one line */
  SInt16 txFont;       /* offset 74 */
  Style txFace;        /* offset 76 */
  UInt8 filler;        /* offset 77 */
  SInt16 txMode;       /* offset 78 */
  SInt16 txSize;       /* offset 80 */
  GrafPtr inPort;      /* offset 82 */
} TERec;
#pragma pack(pop)
typedef TERec* TEPtr;
typedef TEPtr* TEHandle;

#ifdef __cplusplus
static_assert(sizeof(TERec) == 86, "TERec's leading fields are 86 bytes");
#else
_Static_assert(sizeof(TERec) == 86, "TERec's leading fields are 86 bytes");
#endif

/* A new empty record for the current port, drawing in viewRect with the
 * port's text font and size (destRect is taken from viewRect); NULL with no
 * current port or when memory is short. The caller disposes it. */
TB_API TEHandle TENew(const Rect* destRect, const Rect* viewRect);
TB_API void TEDispose(TEHandle hTE);
/* Replaces the text (at most 255 bytes are kept) and puts the caret at its
 * end. Nothing is drawn. */
TB_API void TESetText(const void* text, SInt32 length, TEHandle hTE);
/* The record's own text handle: valid until the text next changes. */
TB_API CharsHandle TEGetText(TEHandle hTE);
/* Start and end are clamped to 0 .. teLength and put in order; 32767
 * selects to the end. */
TB_API void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle hTE);
/* Focus: an active record shows its selection and blinking caret. */
TB_API void TEActivate(TEHandle hTE);
TB_API void TEDeactivate(TEHandle hTE);
/* Blinks the caret of an active record on the clock (every GetCaretTime
 * ticks). */
TB_API void TEIdle(TEHandle hTE);
/* Draws the record (background, text, selection, caret) in its port. */
TB_API void TEUpdate(const Rect* rUpdate, TEHandle hTE);
/* One key: a character is typed over the selection; backspace (0x08) and
 * forward delete (0x7F) remove the selection or one character; the left
 * and right arrows (0x1C, 0x1D), home (0x01) and end (0x04) move the caret.
 * Other control characters are ignored. TEKey does not know the shift key:
 * see TBTEKeyWithModifiers. */
TB_API void TEKey(SInt16 key, TEHandle hTE);
/* A click at pt (local coordinates): places the caret (extend: moves the
 * selection's far end there), then follows the mouse while the button is
 * down to select by dragging; a second click within the double-click time
 * selects the word under it. */
TB_API void TEClick(Point pt, Boolean fExtend, TEHandle hTE);
/* The clipboard: cut and copy put the selection on it (an empty selection
 * leaves it as it is), paste replaces the selection with it (as much as
 * fits in 255 bytes, line breaks and other control characters left out:
 * the record is one line), delete removes the selection; insert puts text
 * before the selection. */
TB_API void TECut(TEHandle hTE);
TB_API void TECopy(TEHandle hTE);
TB_API void TEPaste(TEHandle hTE);
TB_API void TEDelete(TEHandle hTE);
TB_API void TEInsert(const void* text, SInt32 length, TEHandle hTE);
TB_API SInt32 TEGetScrapLength(void);
/* The clipboard's text (TEGetScrapLength bytes), valid until it changes. */
TB_API Handle TEScrapHandle(void);

/* Not a call of the classic toolbox: a key with the event's modifiers, as
 * the Dialog Manager hands keys to the focused field. With shiftKey the
 * arrows, home and end extend the selection; with cmdKey, x, c, v and a
 * (either case) cut, copy, paste and select all, and other characters are
 * ignored. Answers whether the record did something with the key. */
TB_API Boolean TBTEKeyWithModifiers(SInt16 key, EventModifiers modifiers, TEHandle hTE);

TB_EXTERN_C_END

#endif
