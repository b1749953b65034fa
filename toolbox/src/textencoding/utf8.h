// UTF-8 decoding shared by the string objects and the resource file reader,
// so that both refuse exactly the same byte sequences.
#ifndef TOOLBOX_TEXTENCODING_UTF8_H
#define TOOLBOX_TEXTENCODING_UTF8_H

#include <stddef.h>

#include "toolbox/types.h"

namespace tb {

// Reads the UTF-8 sequence that starts at s[*i] (of n bytes): true with the
// code point in *cp and *i past the sequence; false, *i unchanged, for
// anything that is not UTF-8 (a bad lead or continuation byte, a sequence
// cut off by the end, an overlong form, a surrogate, a value past U+10FFFF).
bool NextUtf8CodePoint(const unsigned char* s, size_t n, size_t* i, UInt32* cp);

}  // namespace tb

#endif
