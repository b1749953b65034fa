/*
 * Turns a key's text, such as "cmd-shift-a", into a KeyStroke. Modifier prefixes are stripped
 * first, then the rest is looked up as a named key, and failing that must be a single character
 * that MacRoman has. The answer is an empty string on success, otherwise the error text, and then
 * key may already hold modifiers.
 */
#include "src/script/keys.h"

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
    {"return", 0x0D, 0x24}, {"enter", 0x03, 0x4C},     {"escape", 0x1B, 0x35}, {"tab", 0x09, 0x30},
    {"up", 0x1E, 0x7E},     {"down", 0x1F, 0x7D},      {"left", 0x1C, 0x7B},   {"right", 0x1D, 0x7C},
    {"backspace", 0x08, 0x33}, {"delete", 0x7F, 0x75}, {"home", 0x01, 0x73},   {"end", 0x04, 0x77},
};

// One UTF-8 character making up the whole of s, as a code point.
bool OneCharacter(const std::string& s, uint32_t* cp) {
  if (s.empty()) return false;
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  // The lead byte's high bits give the length, and 0 marks a byte that cannot start a character.
  // For C3 A9 the length is 2, the mask 0x1F leaves 3, and the second byte makes it 0xE9.
  const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || s.size() != length) return false;
  uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  *cp = c;
  return true;
}

}  // namespace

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
  const struct { const char* prefix; EventModifiers bit; } prefixes[] = {
      {"cmd-", cmdKey}, {"shift-", shiftKey}, {"option-", optionKey}};
  // Starts over after each prefix found, so modifiers may come in any order.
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
  // NamedKey leaves the modifiers alone, so those gathered above survive.
  if (NamedKey(rest, key)) return "";
  uint32_t cp = 0;
  if (!OneCharacter(rest, &cp))
    return "'" + text + "' is no key: name one of return, enter, escape, tab, up, down, left, right, backspace, "
           "delete, home, end, or one character, each after any of cmd-, shift-, option-";
  UInt8 byte = 0;
  if (!TBUnicodeToMacRoman(cp, &byte)) return "'" + rest + "' is not a MacRoman character";
  // Shift makes "shift-a" the character 0x41 rather than 0x61. Bytes from 0x80 up are MacRoman,
  // not ASCII, and stay as given; keyCode stays as KeyStroke's default for keys given by
  // character.
  if ((key->modifiers & shiftKey) && byte < 0x80) byte = static_cast<UInt8>(std::toupper(byte));
  key->character = byte;
  return "";
}

}  // namespace vxhost
