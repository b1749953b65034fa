// The object behind CFStringRef, shared by the calls of this folder.
#ifndef TOOLBOX_SRC_CFSTRING_STRING_OBJECT_H
#define TOOLBOX_SRC_CFSTRING_STRING_OBJECT_H

#include <atomic>
#include <string>
#include <vector>

#include "toolbox/cfstring.h"

struct __CFString {
  // Constant strings are shared by every user of one literal text: they are
  // never freed and never changed.
  bool isConstant = false;
  bool isMutable = false;
  // 0: no limit. Appends stop at this many UTF-16 units.
  CFIndex maxLength = 0;
  std::atomic<long> retainCount{1};
  std::vector<UniChar> units;
};

namespace toolbox_cf {

// Decodes bytes in `encoding` and appends them as UTF-16 to `out`; false
// (and `out` unchanged) when the bytes are not valid in that encoding or the
// encoding is not one of MacRoman, ASCII and UTF-8.
bool DecodeBytes(const char* bytes, size_t length, CFStringEncoding encoding, std::vector<UniChar>& out);

// Appends units to a mutable string, honouring its maxLength without
// splitting a surrogate pair. Constant and immutable strings stay unchanged.
void AppendUnits(CFMutableStringRef target, const UniChar* units, size_t count);

}  // namespace toolbox_cf

#endif
