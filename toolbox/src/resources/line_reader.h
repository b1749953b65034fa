// The pieces every part of the resource text form is read with: a cursor
// over one line, whole numbers, quoted MacRoman texts, and the error that
// names a line.
#ifndef TOOLBOX_SRC_RESOURCES_LINE_READER_H
#define TOOLBOX_SRC_RESOURCES_LINE_READER_H

#include <cstdio>
#include <string>

#include "textencoding/utf8.h"
#include "toolbox/textencoding.h"
#include "toolbox/types.h"

namespace toolbox_res {

inline constexpr size_t kMaxTextBytes = 255;  // a Str255 holds a count and 255 bytes
inline constexpr long kMaxIndex = 32767;      // GetIndString takes a 16-bit index

struct ParseError {
  int line;
  std::string what;
};

inline bool IsSpace(char c) { return c == ' ' || c == '\t'; }

inline std::string Hex(UInt32 v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
  return buf;
}

// Reads one UTF-8 sequence at s[i]; false when it is not UTF-8.
inline bool NextCodePoint(const std::string& s, size_t& i, UInt32& cp) {
  return tb::NextUtf8CodePoint(reinterpret_cast<const unsigned char*>(s.data()), s.size(), &i, &cp);
}

// Appends the MacRoman byte of one UTF-8 character at s[i] to out.
inline void TakeCharacter(const std::string& s, size_t& i, int line, std::string& out) {
  const size_t start = i;
  UInt32 cp;
  if (!NextCodePoint(s, i, cp)) throw ParseError{line, "the line is not valid UTF-8; save the file as UTF-8"};
  UInt8 byte;
  if (!TBUnicodeToMacRoman(cp, &byte))
    throw ParseError{line, "character U+" + Hex(cp, 4) + " (" + s.substr(start, i - start) +
                               ") is not in MacRoman; choose another character, or write "
                               "a raw MacRoman byte as \\xHH"};
  out += char(byte);
}

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A cursor over one line, for the `resource`, entry and `end` lines.
class LineReader {
 public:
  LineReader(const std::string& text, int line) : s_(text), line_(line) {}

  // True at the end of the line or at a comment; a '#' starts a comment only
  // where a word could start, so "STR#" stays one word.
  bool AtEnd() {
    SkipSpaces();
    return i_ >= s_.size() || s_[i_] == '#';
  }

  bool AtQuote() {
    SkipSpaces();
    return i_ < s_.size() && s_[i_] == '"';
  }

  std::string Word() {
    SkipSpaces();
    const size_t start = i_;
    while (i_ < s_.size() && !IsSpace(s_[i_])) ++i_;
    return s_.substr(start, i_ - start);
  }

  // A double-quoted text with its escapes, as MacRoman bytes. `what` names
  // the text in messages ("the text of entry 3").
  std::string Quoted(const std::string& what) {
    SkipSpaces();
    ++i_;  // the opening quote, checked by AtQuote
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) throw ParseError{line_, what + " has no closing quote; end it with \""};
      const char c = s_[i_];
      if (c == '"') {
        ++i_;
        break;
      }
      if (c == '\\') {
        out += Escape();
      } else {
        TakeCharacter(s_, i_, line_, out);
      }
    }
    if (out.size() > kMaxTextBytes)
      throw ParseError{
          line_, what + " is " + std::to_string(out.size()) + " bytes in MacRoman, but at most 255 fit; shorten it"};
    return out;
  }

  std::string Rest() {
    SkipSpaces();
    return s_.substr(i_);
  }

 private:
  void SkipSpaces() {
    while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
  }

  char Escape() {
    const size_t start = i_++;
    if (i_ < s_.size()) {
      const char c = s_[i_++];
      switch (c) {
        case '"':
          return '"';
        case '\\':
          return '\\';
        // The platform's line break inside a text is CR.
        case 'n':
          return '\r';
        case 't':
          return '\t';
        case 'x':
          if (i_ + 1 < s_.size() && HexDigit(s_[i_]) >= 0 && HexDigit(s_[i_ + 1]) >= 0) {
            const char byte = char(HexDigit(s_[i_]) * 16 + HexDigit(s_[i_ + 1]));
            i_ += 2;
            return byte;
          }
          break;
        default:
          break;
      }
    }
    // Show the backslash with the character after it (and what follows \x).
    size_t end = start + 1;
    if (end < s_.size()) {
      const bool hex = s_[end] == 'x';
      UInt32 cp;
      if (!NextCodePoint(s_, end, cp)) ++end;
      while (hex && end < s_.size() && end < start + 4 && HexDigit(s_[end]) >= 0) ++end;
    }
    throw ParseError{line_, "bad escape '" + s_.substr(start, end - start) +
                                "'; the escapes are \\\", \\\\, \\n, \\t and \\xHH "
                                "(two hex digits)"};
  }

  const std::string& s_;
  size_t i_ = 0;
  int line_;
};

inline bool ParseWhole(const std::string& word, long low, long high, long& value) {
  if (word.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (word[0] == '-' || word[0] == '+') {
    negative = word[0] == '-';
    i = 1;
  }
  if (i >= word.size()) return false;
  long v = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    v = v * 10 + (word[i] - '0');
    if (v > 1000000) return false;
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  value = v;
  return true;
}

}  // namespace toolbox_res

#endif
