/* TextEdit: the static text box. */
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

TB_EXTERN_C_END

#endif
