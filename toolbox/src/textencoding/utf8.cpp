/*
 * Decodes one UTF-8 sequence from its lead byte, taking six bits from each continuation byte, and
 * moves the caller's index only once all tests have passed.
 */
#include "textencoding/utf8.h"

namespace tb {

bool NextUtf8CodePoint(const unsigned char* s, size_t n, size_t* i, UInt32* cp) {
  const unsigned char lead = s[*i];
  size_t extra;
  UInt32 value, lowest;
  if (lead < 0x80) {
    *cp = lead;
    ++*i;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    value = lead & 0x1F, extra = 1, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    value = lead & 0x0F, extra = 2, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    value = lead & 0x07, extra = 3, lowest = 0x10000;
  } else {
    return false;
  }
  if (*i + extra >= n) return false;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char b = s[*i + k];
    if ((b & 0xC0) != 0x80) return false;
    value = (value << 6) | (b & 0x3F);
  }
  // lowest catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
  if (value < lowest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return false;
  *cp = value;
  *i += extra + 1;
  return true;
}

}  // namespace tb
