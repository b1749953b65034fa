/* Resource Manager: the part that string lists and dialog descriptions need.
 *
 * Resource files are text files that a person can read and edit (the format
 * is described in resources/README.md of the project). Open files form a
 * chain, the most recently opened first; a read searches from the current
 * file towards the files opened before it, as the classic Resource Manager
 * does. A missing entry reads as the empty string. The calls keep one chain
 * for the whole program and are for its main thread only.
 */
#ifndef TOOLBOX_RESOURCES_H
#define TOOLBOX_RESOURCES_H

#include "toolbox/types.h"

TB_EXTERN_C_BEGIN

enum {
  mapReadErr = -199,        /* the file is not in the resource text format */
  tooManyResFilesErr = -195 /* no reference number left */
};

/* Opens a resource file, puts it at the front of the chain and makes it
 * current. Answers its reference number (>= 1), or -1 with ResError() set
 * (fnfErr: no such file; ioErr: unreadable; mapReadErr: not in the format)
 * and TBResourceErrorText() naming the file, the line and what is wrong. */
TB_API SInt16 TBOpenResourceFile(const char* path);
/* The message of the last TBOpenResourceFile when it failed, "" when it
 * succeeded or none was made. */
TB_API const char* TBResourceErrorText(void);

/* Reference number 0 is the system file: always open, empty, last in the
 * chain. Closing the current file makes the next older file current (the
 * system file when there is none). CloseResFile(0) does nothing; an unknown
 * reference number sets ResError() to resFNotFound. */
TB_API void CloseResFile(SInt16 refNum);
TB_API SInt16 CurResFile(void);
/* Makes refNum current; an unknown reference number leaves the current file
 * as it is and sets ResError() to resFNotFound. */
TB_API void UseResFile(SInt16 refNum);
TB_API OSErr ResError(void);

/* Entry `index` (1-based) of string list `strListID` into theString; the
 * empty string when the list or the entry does not exist (ResError():
 * resNotFound for a missing list, noErr for a missing entry). */
TB_API void GetIndString(Str255 theString, SInt16 strListID, SInt16 index);

/* The body of a resource other than a string list: its lines as written in
 * the file (UTF-8), joined with '\n'. Searches the chain like GetIndString.
 * Answers NULL when there is no such resource, and for a string list,
 * which has no text form. The text stays valid until the
 * file is closed. */
TB_API const char* TBGetResourceText(ResType type, SInt16 id);

TB_EXTERN_C_END

#endif
