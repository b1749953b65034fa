// Keys as the toolbox's events carry them: the character code in the low
// byte of the message, the key code above it, the modifier bits apart. The
// script's `key` names and the live window's keyboard both come here.
#pragma once

#include <cstdint>
#include <string>

#include "toolbox/opaque.h"

namespace vxhost {

struct KeyStroke {
  uint8_t character = 0;  // MacRoman, or the code of a named key
  uint8_t keyCode = 0;    // the platform's virtual key code; 0 for plain characters
  EventModifiers modifiers = 0;
  UInt32 message() const { return (UInt32(keyCode) << 8) | character; }
};

// UTF-8 text as MacRoman bytes, the dialogs' encoding. At a character
// MacRoman lacks, or bytes that are not UTF-8, it stops and answers false
// with *offending holding them; with `skip` it leaves them out and goes on.
bool Utf8ToMacRoman(const std::string& utf8, std::string* out, std::string* offending = nullptr, bool skip = false);

// The named keys: return, enter, escape, tab, up, down, left, right,
// backspace, delete (forward), home, end. False for any other name.
bool NamedKey(const std::string& name, KeyStroke* key);

// A key as the script names it: a named key or one character (UTF-8, to
// MacRoman), after any of the prefixes cmd-, shift- and option-, in any
// order. Shift makes a letter a capital. Answers "" or what is wrong.
std::string ParseKeyName(const std::string& text, KeyStroke* key);

}  // namespace vxhost
