// String objects: creation, appending, reading back, and reference counts.
// No exception may leave a C entry point, so allocation failures end the
// call quietly (a null result, or nothing appended).
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "cfstring/string_object.h"
#include "hostcontrol/main_thread.h"
#include "textencoding/utf8.h"
#include "toolbox/textencoding.h"

namespace toolbox_cf {
namespace {

// Holds text as UTF-16 units and converts to and from bytes only at the edges: DecodeBytes on the
// way in, EncodeTo on the way out. The appending calls gather their units in a separate vector
// first, then hand them to AppendUnits, which enforces mutability and the length limit. Constant
// strings live in a locked table, one for each distinct literal, and are exempt from reference
// counting; other strings are deleted when CFRelease drops the last reference.
bool DecodeUtf8(const unsigned char* s, size_t n, std::vector<UniChar>& out) {
  // Units are collected apart from out, so malformed input leaves out as it was. The MacRoman
  // retry for constant strings depends on this.
  std::vector<UniChar> units;
  // A sequence never yields more units than it has bytes (four bytes make two units), so n is
  // enough.
  units.reserve(n);
  size_t i = 0;
  while (i < n) {
    UInt32 cp;
    if (!tb::NextUtf8CodePoint(s, n, &i, &cp)) return false;
    if (cp >= 0x10000) {
      // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D
      // give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      units.push_back(UniChar(0xD800 + (cp >> 10)));
      units.push_back(UniChar(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(UniChar(cp));
    }
  }
  out.insert(out.end(), units.begin(), units.end());
  return true;
}

}  // namespace

// Adds to the end of out and does not clear it. False means an encoding not handled here or bytes
// not valid in it, and then out has gained nothing.
bool DecodeBytes(const char* bytes, size_t length, CFStringEncoding encoding, std::vector<UniChar>& out) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
  switch (encoding) {
    case kCFStringEncodingMacRoman:
      for (size_t i = 0; i < length; ++i) out.push_back(TBMacRomanToUnicode(s[i]));
      return true;
    case kCFStringEncodingASCII:
      // All bytes are checked before the first is added, so a bad byte late in the text leaves no
      // partial result.
      for (size_t i = 0; i < length; ++i)
        if (s[i] >= 0x80) return false;
      for (size_t i = 0; i < length; ++i) out.push_back(s[i]);
      return true;
    case kCFStringEncodingUTF8:
      return DecodeUtf8(s, length, out);
    default:
      return false;
  }
}

void AppendUnits(CFMutableStringRef target, const UniChar* units, size_t count) {
  // Appending to a string that is not mutable is ignored without an error.
  if (!target->isMutable) return;
  std::vector<UniChar>& dest = target->units;
  // A limit of 0 means no limit.
  if (target->maxLength > 0) {
    // The comparison comes first because the sizes are unsigned: subtracting a larger size would
    // wrap to a huge room.
    const size_t room = dest.size() >= size_t(target->maxLength) ? 0 : size_t(target->maxLength) - dest.size();
    if (count > room) {
      // Text that does not fit is cut, not refused: with a limit of 5 and 3 units held, only 2 of
      // 4 new units go in. A cut inside a surrogate pair drops its first half too, so the string
      // may end one unit below the limit.
      count = room;
      // Half a surrogate pair is not a character.
      if (count > 0 && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF) --count;
    }
  }
  // The source range must not lie inside dest, since vector insertion from itself is undefined.
  dest.insert(dest.end(), units, units + count);
}

}  // namespace toolbox_cf

namespace {

using toolbox_cf::AppendUnits;
using toolbox_cf::DecodeBytes;

// Writes `units` in `encoding` to `buffer` with a terminating NUL.
bool EncodeTo(const std::vector<UniChar>& units, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  // The result is built here first, so the caller's buffer is untouched until the whole text is
  // known to convert and fit.
  std::string bytes;
  for (size_t i = 0; i < units.size(); ++i) {
    UInt32 cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Reverses the split in DecodeUtf8: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The extra step of i skips the second half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      return false;  // an unpaired surrogate has no encoded form
    }
    switch (encoding) {
      case kCFStringEncodingUTF8:
        if (cp < 0x80) {
          bytes += char(cp);
        } else if (cp < 0x800) {
          bytes += char(0xC0 | (cp >> 6));
          bytes += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
          // U+20AC, for example, becomes E2 82 AC: the top four bits, then two groups of six.
          bytes += char(0xE0 | (cp >> 12));
          bytes += char(0x80 | ((cp >> 6) & 0x3F));
          bytes += char(0x80 | (cp & 0x3F));
        } else {
          bytes += char(0xF0 | (cp >> 18));
          bytes += char(0x80 | ((cp >> 12) & 0x3F));
          bytes += char(0x80 | ((cp >> 6) & 0x3F));
          bytes += char(0x80 | (cp & 0x3F));
        }
        break;
      case kCFStringEncodingMacRoman: {
        UInt8 byte;
        // One character without a MacRoman byte fails the whole conversion; nothing is
        // substituted.
        if (!TBUnicodeToMacRoman(cp, &byte)) return false;
        bytes += char(byte);
        break;
      }
      case kCFStringEncodingASCII:
        if (cp >= 0x80) return false;
        bytes += char(cp);
        break;
      default:
        return false;
    }
  }
  // The extra byte is for the NUL, so 5 bytes of text need a buffer of 6. The cast relies on
  // CFStringGetCString having turned away sizes of zero or less.
  if (bytes.size() + 1 > size_t(bufferSize)) return false;
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = '\0';
  return true;
}

// Maps a literal's bytes to its string object. The lock is needed because making a constant string
// is not limited to the main thread.
struct ConstantTable {
  std::mutex lock;
  std::unordered_map<std::string, __CFString*> byText;
};

// Never destroyed: constant strings must outlive every static object of
// every program that made one, including during their destruction.
ConstantTable& Constants() {
  static ConstantTable* table = new ConstantTable;
  return *table;
}

}  // namespace

TB_EXTERN_C_BEGIN

TB_API CFStringRef __CFStringMakeConstantString(const char* cStr) {
  try {
    ConstantTable& table = Constants();
    // Held from lookup to insertion, so two threads asking for the same literal get the same
    // object.
    std::lock_guard<std::mutex> guard(table.lock);
    const std::string text(cStr);
    auto found = table.byText.find(text);
    if (found != table.byText.end()) return found->second;
    __CFString* s = new __CFString;
    // Makes CFRetain and CFRelease leave the object alone, so unbalanced calls cannot delete what
    // the table still points to.
    s->isConstant = true;
    // Literals are UTF-8 source text; bytes that are not UTF-8 are taken as
    // MacRoman rather than lost.
    if (!DecodeBytes(text.data(), text.size(), kCFStringEncodingUTF8, s->units))
      DecodeBytes(text.data(), text.size(), kCFStringEncodingMacRoman, s->units);
    table.byText.emplace(text, s);
    return s;
  } catch (...) {
    return nullptr;
  }
}

TB_API CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex maxLength) {
  tb::CheckMainThread("CoreFoundation strings");
  __CFString* s = new (std::nothrow) __CFString;
  if (!s) return nullptr;
  s->isMutable = true;
  // Zero and negative limits are both stored as 0, which AppendUnits takes as unlimited.
  s->maxLength = maxLength > 0 ? maxLength : 0;
  return s;
}

TB_API CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  tb::CheckMainThread("CoreFoundation strings");
  try {
    __CFString* s = new __CFString;
    // Bytes that do not fit the encoding give a null result, not a shortened string. A string that
    // is returned is the caller's to release.
    if (!DecodeBytes(cStr, std::strlen(cStr), encoding, s->units)) {
      delete s;
      return nullptr;
    }
    return s;
  } catch (...) {
    return nullptr;
  }
}

TB_API void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
  try {
    // A copy first: the string may be appended to itself.
    const std::vector<UniChar> units = appendedString->units;
    AppendUnits(theString, units.data(), units.size());
  } catch (...) {
  }
}

TB_API void CFStringAppendPascalString(CFMutableStringRef theString, ConstStr255Param pStr, CFStringEncoding encoding) {
  try {
    std::vector<UniChar> units;
    // The length comes from byte 0, so at most 255 bytes are read and zero bytes within the text
    // are kept.
    if (DecodeBytes(reinterpret_cast<const char*>(pStr + 1), pStr[0], encoding, units))
      AppendUnits(theString, units.data(), units.size());
  } catch (...) {
  }
}

TB_API void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding) {
  try {
    std::vector<UniChar> units;
    if (DecodeBytes(cStr, std::strlen(cStr), encoding, units)) AppendUnits(theString, units.data(), units.size());
  } catch (...) {
  }
}

// Counts UTF-16 units, so a character above U+FFFF counts as two.
TB_API CFIndex CFStringGetLength(CFStringRef theString) { return CFIndex(theString->units.size()); }

TB_API Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  // A buffer without room for the NUL must not be written to, not even by the failure path below.
  if (bufferSize <= 0) return false;
  try {
    if (EncodeTo(theString->units, buffer, bufferSize, encoding)) return true;
  } catch (...) {
  }
  // Any failure, whether in converting, fitting or allocating, leaves an empty string in the
  // buffer.
  buffer[0] = '\0';
  return false;
}

TB_API CFTypeRef CFRetain(CFTypeRef cf) {
  if (!cf) return nullptr;
  __CFString* s = const_cast<__CFString*>(static_cast<const __CFString*>(cf));
  // Relaxed order is enough: the caller already holds a reference, so the object cannot go away
  // during the call.
  if (!s->isConstant) s->retainCount.fetch_add(1, std::memory_order_relaxed);
  return cf;
}

TB_API void CFRelease(CFTypeRef cf) {
  if (!cf) return;
  __CFString* s = const_cast<__CFString*>(static_cast<const __CFString*>(cf));
  if (s->isConstant) return;
  // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
  // The acquire-release order makes other threads' earlier use of the string complete before it is
  // deleted.
  if (s->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete s;
}

TB_API CFIndex CFGetRetainCount(CFTypeRef cf) {
  const __CFString* s = static_cast<const __CFString*>(cf);
  // Constant strings are not counted, so the largest value stands for one that is never freed.
  if (s->isConstant) return std::numeric_limits<CFIndex>::max();
  return s->retainCount.load(std::memory_order_relaxed);
}

TB_EXTERN_C_END
