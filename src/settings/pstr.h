// Length-prefixed strings: byte 0 is the count n, bytes 1..n the MacRoman
// text. A buffer that must take any string holds 256 bytes; a fixed field of
// S bytes holds at most S - 1 characters.
//
// All of them work in the caller's buffers and a stack temporary: no
// allocation, no host call.
#ifndef ABSORBANCE_PSTR_H
#define ABSORBANCE_PSTR_H

#include "toolbox/types.h"

// Copies count + 1 bytes; the destination must have room for them.
unsigned char* PStrCopy(unsigned char* destination, const unsigned char* source);
// limit: the size in bytes of the destination field, at least 1. Writes at
// most limit bytes, cutting the text to limit - 1 characters.
void PStrCopyLimited(unsigned char* destination, const unsigned char* source, UInt32 limit);
// Count difference first, then the first differing byte (unsigned); 0 when
// equal. Callers use it as an equality test.
SInt16 PStrCompare(const unsigned char* a, const unsigned char* b);
// result = a followed by b, cut to limit bytes (count byte included; limits
// above 256 act as 256). Null a or b count as empty; result may be a or b.
unsigned char* PStrJoinLimited(SInt32 limit, unsigned char* result, const unsigned char* a, const unsigned char* b);
unsigned char* PStrJoin(unsigned char* result, const unsigned char* a, const unsigned char* b);

#endif
