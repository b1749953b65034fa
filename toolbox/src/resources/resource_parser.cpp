// The text form of resource files (resources/README.md of the project).
// Every message starts with "file:line:" and says how to put the line right,
// since the person who reads it is editing the file by hand.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "resources/resource_file.h"
#include "textencoding/utf8.h"
#include "toolbox/textencoding.h"

namespace toolbox_res {
namespace {

constexpr size_t kMaxTextBytes = 255;  // a Str255 holds a count and 255 bytes
constexpr long kMaxIndex = 32767;      // GetIndString takes a 16-bit index

struct ParseError {
  int line;
  std::string what;
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Hex(UInt32 v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
  return buf;
}

// Reads one UTF-8 sequence at s[i]; false when it is not UTF-8.
bool NextCodePoint(const std::string& s, size_t& i, UInt32& cp) {
  return tb::NextUtf8CodePoint(reinterpret_cast<const unsigned char*>(s.data()), s.size(), &i,
                               &cp);
}

// Appends the MacRoman byte of one UTF-8 character at s[i] to out.
void TakeCharacter(const std::string& s, size_t& i, int line, std::string& out) {
  const size_t start = i;
  UInt32 cp;
  if (!NextCodePoint(s, i, cp))
    throw ParseError{line, "the line is not valid UTF-8; save the file as UTF-8"};
  UInt8 byte;
  if (!TBUnicodeToMacRoman(cp, &byte))
    throw ParseError{line, "character U+" + Hex(cp, 4) + " (" + s.substr(start, i - start) +
                               ") is not in MacRoman; choose another character, or write "
                               "a raw MacRoman byte as \\xHH"};
  out += char(byte);
}

int HexDigit(char c) {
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
      if (i_ >= s_.size())
        throw ParseError{line_, what + " has no closing quote; end it with \""};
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
      throw ParseError{line_, what + " is " + std::to_string(out.size()) +
                                  " bytes in MacRoman, but at most 255 fit; shorten it"};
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
        case '"': return '"';
        case '\\': return '\\';
        // The platform's line break inside a text is CR.
        case 'n': return '\r';
        case 't': return '\t';
        case 'x':
          if (i_ + 1 < s_.size() && HexDigit(s_[i_]) >= 0 && HexDigit(s_[i_ + 1]) >= 0) {
            const char byte = char(HexDigit(s_[i_]) * 16 + HexDigit(s_[i_ + 1]));
            i_ += 2;
            return byte;
          }
          break;
        default: break;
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

bool ParseWhole(const std::string& word, long low, long high, long& value) {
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

bool ParseType(const std::string& word, int line, ResType& type) {
  std::string bytes;
  size_t i = 0;
  while (i < word.size()) {
    TakeCharacter(word, i, line, bytes);
    if (bytes.size() > 4) return false;
  }
  if (bytes.size() != 4) return false;
  type = FOUR_CHAR_CODE(UInt8(bytes[0]), UInt8(bytes[1]), UInt8(bytes[2]), UInt8(bytes[3]));
  return true;
}

std::string Describe(const std::string& typeWord, SInt16 id) {
  return "resource " + typeWord + " " + std::to_string(id);
}

class Parser {
 public:
  Parser(const std::string& text, ResourceFile& out) : out_(out) { Split(text); }

  void Run() {
    size_t n = 0;
    while (n < lines_.size()) {
      const int lineNo = int(n) + 1;
      LineReader r(lines_[n], lineNo);
      ++n;
      if (r.AtEnd()) continue;
      const std::string keyword = r.Word();
      if (keyword != "resource")
        throw ParseError{lineNo, "expected 'resource TYPE ID \"name\"' or a comment, found '" +
                                     keyword + "'"};
      Resource res;
      res.line = lineNo;
      const std::string typeWord = Header(r, lineNo, res);
      const std::string label = Describe(typeWord, res.id);
      const Resource* earlier = out_.Find(res.type, res.id);
      if (earlier)
        throw ParseError{lineNo, label + " is already defined on line " +
                                     std::to_string(earlier->line) +
                                     "; give each resource of one type its own ID"};
      n = res.type == kStringListType ? StringList(n, label, res) : Body(n, label, res);
      out_.resources.emplace(std::make_pair(res.type, res.id), std::move(res));
    }
  }

 private:
  void Split(const std::string& text) {
    size_t start = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;  // a UTF-8 byte order mark
    // A final line break ends the last line; it does not start another.
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(std::move(line));
      start = end + 1;
    }
  }

  // Reads `resource TYPE ID ["name"]` after the keyword; answers TYPE as
  // written, for messages.
  std::string Header(LineReader& r, int lineNo, Resource& res) {
    const std::string typeWord = r.Word();
    if (!ParseType(typeWord, lineNo, res.type))
      throw ParseError{lineNo, "the resource type must be four characters (such as STR# or "
                               "DLOG), not '" + typeWord + "'"};
    const std::string idWord = r.Word();
    long id;
    if (!ParseWhole(idWord, -32768, 32767, id))
      throw ParseError{lineNo, "the resource ID must be a whole number from -32768 to 32767, "
                               "not '" + idWord + "'"};
    res.id = SInt16(id);
    if (r.AtQuote()) res.name = r.Quoted("the resource name");
    if (!r.AtEnd())
      throw ParseError{lineNo, "unexpected '" + r.Rest() + "' after the resource " +
                                   std::string(res.name.empty() ? "ID" : "name") +
                                   "; a resource line is: resource TYPE ID \"name\""};
    return typeWord;
  }

  // True when the line closes the resource; throws on a new `resource` line,
  // which means that the `end` was forgotten.
  bool IsEnd(const std::string& line, int lineNo, const std::string& label, int openLine) {
    LineReader r(line, lineNo);
    if (r.AtEnd()) return false;
    const std::string word = r.Word();
    if (word == "resource")
      throw ParseError{lineNo, label + " (line " + std::to_string(openLine) +
                                   ") has no 'end' before the next resource; add a line 'end'"};
    if (word != "end") return false;
    if (!r.AtEnd())
      throw ParseError{lineNo, "unexpected '" + r.Rest() + "' after 'end'"};
    return true;
  }

  [[noreturn]] void MissingEnd(const std::string& label, int openLine) {
    throw ParseError{int(lines_.size()), label + " (line " + std::to_string(openLine) +
                                             ") has no 'end'; add a line 'end' after its last "
                                             "line"};
  }

  size_t StringList(size_t n, const std::string& label, Resource& res) {
    std::vector<int> definedOn;  // line of each index, 0 when not given
    for (; n < lines_.size(); ++n) {
      const int lineNo = int(n) + 1;
      if (IsEnd(lines_[n], lineNo, label, res.line)) return n + 1;
      LineReader r(lines_[n], lineNo);
      if (r.AtEnd()) continue;
      const std::string indexWord = r.Word();
      long index;
      if (!ParseWhole(indexWord, 1, kMaxIndex, index) || indexWord[0] == '+')
        throw ParseError{lineNo, "bad index '" + indexWord + "': each entry of a STR# list "
                                 "starts with its index, a whole number from 1 to 32767"};
      const std::string what = "the text of entry " + std::to_string(index);
      if (size_t(index) <= definedOn.size() && definedOn[index - 1] != 0)
        throw ParseError{lineNo, "bad index " + std::to_string(index) + ": entry " +
                                     std::to_string(index) + " is already given on line " +
                                     std::to_string(definedOn[index - 1])};
      if (!r.AtQuote())
        throw ParseError{lineNo, "expected " + what + " in double quotes after the index"};
      std::string text = r.Quoted(what);
      if (!r.AtEnd())
        throw ParseError{lineNo, "unexpected '" + r.Rest() + "' after " + what +
                                     "; write one entry on each line"};
      if (size_t(index) > res.strings.size()) {
        res.strings.resize(size_t(index));
        definedOn.resize(size_t(index), 0);
      }
      res.strings[index - 1] = std::move(text);
      definedOn[index - 1] = lineNo;
    }
    MissingEnd(label, res.line);
  }

  size_t Body(size_t n, const std::string& label, Resource& res) {
    bool first = true;
    for (; n < lines_.size(); ++n) {
      const int lineNo = int(n) + 1;
      if (IsEnd(lines_[n], lineNo, label, res.line)) return n + 1;
      size_t i = 0;
      UInt32 cp;
      while (i < lines_[n].size())
        if (!NextCodePoint(lines_[n], i, cp))
          throw ParseError{lineNo, "the line is not valid UTF-8; save the file as UTF-8"};
      if (!first) res.text += '\n';
      res.text += lines_[n];
      first = false;
    }
    MissingEnd(label, res.line);
  }

  ResourceFile& out_;
  std::vector<std::string> lines_;
};

}  // namespace

ParseStatus ParseResourceText(const std::string& path, const std::string& text,
                              ResourceFile& out, std::string& error) {
  out = ResourceFile{};
  out.path = path;
  try {
    Parser(text, out).Run();
  } catch (const ParseError& e) {
    error = path + ":" + std::to_string(e.line) + ": " + e.what;
    out.resources.clear();
    return ParseStatus::kBadFormat;
  }
  return ParseStatus::kOk;
}

ParseStatus ParseResourceFile(const std::string& path, ResourceFile& out, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    const int why = errno;
    error = path + ": cannot open the resource file (" + std::strerror(why) +
            "); check the path and the file's permissions";
    return why == ENOENT ? ParseStatus::kNotFound : ParseStatus::kCannotOpen;
  }
  std::string content;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, got);
  // A directory opens but does not read: that must not pass for an empty file.
  const bool failed = std::ferror(f) != 0;
  const int why = errno;
  std::fclose(f);
  if (failed) {
    error = path + ": cannot read the resource file (" + std::strerror(why) +
            "); check that it is a readable file";
    return ParseStatus::kCannotRead;
  }
  return ParseResourceText(path, content, out, error);
}

}  // namespace toolbox_res
