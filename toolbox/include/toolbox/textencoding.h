/* MacRoman, the platform's system encoding, to and from Unicode.
 * The table is the platform's own (0xCA no-break space, 0xC6 U+2206, 0xDB U+20AC,
 * 0xF0 U+F8FF, a private-use character).
 * Calls are for the main thread only. */
#ifndef TOOLBOX_TEXTENCODING_H
#define TOOLBOX_TEXTENCODING_H

#include "toolbox/types.h"

TB_EXTERN_C_BEGIN

/* The Unicode code point of a MacRoman byte; every byte has one. */
TB_API UInt16 TBMacRomanToUnicode(UInt8 byte);
/* The MacRoman byte of a code point; false when MacRoman has none. */
TB_API Boolean TBUnicodeToMacRoman(UInt32 codePoint, UInt8* byte);

TB_EXTERN_C_END

#endif
