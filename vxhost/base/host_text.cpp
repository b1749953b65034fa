/*
 * Converts text between the host's UTF-8 and the extension's two string forms. Pascal strings
 * reach UTF-8 by way of a temporary CoreFoundation string, whose bytes Utf8Of extracts, while the
 * opposite direction decodes UTF-8 by hand and maps each character to one MacRoman byte.
 */
#include "base/host_text.h"

#include <vector>

#include "toolbox/cfstring.h"
#include "toolbox/textencoding.h"

namespace vxhost {

std::string Utf8Of(CFStringRef text) {
  // Three UTF-8 bytes at most for each UTF-16 unit, plus the terminator.
  std::vector<char> buffer(static_cast<size_t>(CFStringGetLength(text)) * 3 + 1);
  if (!CFStringGetCString(text, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8))
    return std::string();
  return buffer.data();
}

std::string PStrToUtf8(const unsigned char* pstr) {
  if (!pstr) return std::string();
  CFMutableStringRef text = CFStringCreateMutable(kCFAllocatorDefault, 0);
  CFStringAppendPascalString(text, pstr, kCFStringEncodingMacRoman);
  std::string out = Utf8Of(text);
  CFRelease(text);
  return out;
}

void Utf8ToPStr(const std::string& text, unsigned char* pstr, size_t capacity) {
  size_t count = 0;
  for (size_t i = 0; i < text.size() && count + 1 < capacity && count < 255;) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    uint32_t c = lead;
    size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // Keeps the lead byte's payload bits: for C3 A9 the mask is 0x1F, leaving 3, and the loop
    // makes (3 << 6) | 0x29 = 0xE9.
    if (extra) c = lead & (0x3F >> extra);
    for (size_t k = 1; k <= extra && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += extra + 1;
    UInt8 byte = '?';
    if (!TBUnicodeToMacRoman(c, &byte)) byte = '?';
    pstr[++count] = byte;
  }
  pstr[0] = static_cast<unsigned char>(count);
}

}  // namespace vxhost
