// The host's texts are UTF-8; the extension's are length-prefixed MacRoman
// strings and CoreFoundation strings. These turn one into the other.
#pragma once

#include <cstddef>
#include <string>

#include "toolbox/cfstring.h"

namespace vxhost {

// A length-prefixed MacRoman string as UTF-8; "" for nullptr.
std::string PStrToUtf8(const unsigned char* pstr);
// A CoreFoundation string as UTF-8.
std::string Utf8Of(CFStringRef text);
// Writes at most capacity - 1 characters; characters MacRoman lacks become '?'.
void Utf8ToPStr(const std::string& text, unsigned char* pstr, size_t capacity);

}  // namespace vxhost
