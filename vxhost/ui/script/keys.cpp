/*
 * Turns key names and UTF-8 text into the MacRoman bytes and key codes that keyboard events carry.
 * ParseKeyName strips modifier prefixes, tries what is left as a named key, and otherwise converts
 * it as a single character. Failures come back as values: false with the offending bytes, or a
 * message in place of the empty string.
 */
#include "ui/script/keys.h"

#include <cctype>

#include "toolbox/textencoding.h"

namespace vxhost {

namespace {

struct Named {
  const char* name;
  uint8_t character;
  uint8_t keyCode;
};
constexpr Named kNamedKeys[] = {
    {"return", 0x0D, 0x24},    {"enter", 0x03, 0x4C},  {"escape", 0x1B, 0x35}, {"tab", 0x09, 0x30},
    {"up", 0x1E, 0x7E},        {"down", 0x1F, 0x7D},   {"left", 0x1C, 0x7B},   {"right", 0x1D, 0x7C},
    {"backspace", 0x08, 0x33}, {"delete", 0x7F, 0x75}, {"home", 0x01, 0x73},   {"end", 0x04, 0x77},
};

}  // namespace

bool Utf8ToMacRoman(const std::string& utf8, std::string* out, std::string* offending, bool skip) {
  out->clear();
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length, 0 for a byte that cannot start one. For C3 A9 the
    // length is 2, the mask leaves 3, and the next byte gives (3 << 6) | 0x29 = 0xE9.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = length > 0 && i + length <= utf8.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char b = static_cast<unsigned char>(utf8[i + k]);
      valid = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // A broken sequence counts as one byte, so skipping resumes at the very next byte and the
    // offending text is that byte alone.
    if (!valid) length = 1;
    UInt8 byte = 0;
    if (valid && TBUnicodeToMacRoman(cp, &byte)) {
      *out += static_cast<char>(byte);
    } else if (!skip) {
      if (offending) *offending = utf8.substr(i, length);
      return false;
    }
    i += length;
  }
  return true;
}

bool NamedKey(const std::string& name, KeyStroke* key) {
  for (const Named& n : kNamedKeys)
    if (name == n.name) {
      key->character = n.character;
      key->keyCode = n.keyCode;
      return true;
    }
  return false;
}

std::string ParseKeyName(const std::string& text, KeyStroke* key) {
  *key = KeyStroke{};
  std::string rest = text;
  const struct {
    const char* prefix;
    EventModifiers bit;
  } prefixes[] = {{"cmd-", cmdKey}, {"shift-", shiftKey}, {"option-", optionKey}};
  // Passes repeat until one strips nothing, so order is free: shift-cmd-a loses shift- in the
  // first pass and cmd- in the second.
  for (bool again = true; again;) {
    again = false;
    for (const auto& p : prefixes) {
      const std::string prefix = p.prefix;
      // "cmd--" is command and the minus key; "shift-" alone is no key.
      if (rest.size() > prefix.size() && rest.compare(0, prefix.size(), prefix) == 0) {
        key->modifiers |= p.bit;
        rest.erase(0, prefix.size());
        again = true;
      }
    }
  }
  // Sets only the character and key code, so the modifiers gathered above stay.
  if (NamedKey(rest, key)) return "";
  std::string bytes, offending;
  const bool converted = Utf8ToMacRoman(rest, &bytes, &offending);
  if (converted && bytes.size() != 1)
    return "'" + text +
           "' is no key: name one of return, enter, escape, tab, up, down, left, right, backspace, "
           "delete, home, end, or one character, each after any of cmd-, shift-, option-";
  if (!converted) return "'" + offending + "' is not a MacRoman character";
  UInt8 byte = static_cast<UInt8>(bytes[0]);
  // Only ASCII letters are raised: shift-a gives 0x41 with shiftKey still set, while bytes from
  // 0x80 up stay as they are.
  if ((key->modifiers & shiftKey) && byte < 0x80) byte = static_cast<UInt8>(std::toupper(byte));
  key->character = byte;
  return "";
}

}  // namespace vxhost
