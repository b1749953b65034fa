// The text form of resource files (resources/README.md of the project).
// Every message starts with "file:line:" and says how to put the line right,
// since the person who reads it is editing the file by hand.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "resources/dialog_description.h"
#include "resources/line_reader.h"
#include "resources/resource_file.h"

namespace toolbox_res {
namespace {

// Counts MacRoman bytes, not UTF-8 ones, so a character that takes two bytes in the file counts as
// one. "STR#" passes, "STR" gives false, and the loop stops at a fifth byte. A character outside
// MacRoman leaves as a ParseError from TakeCharacter instead of a false.
bool ParseType(const std::string& word, int line, ResType& type) {
  std::string bytes;
  size_t i = 0;
  while (i < word.size()) {
    TakeCharacter(word, i, line, bytes);
    if (bytes.size() > 4) return false;
  }
  if (bytes.size() != 4) return false;
  // A plain char may be signed: the UInt8 casts make a byte such as 0x8A enter the code as 138,
  // not as -118.
  type = FOUR_CHAR_CODE(UInt8(bytes[0]), UInt8(bytes[1]), UInt8(bytes[2]), UInt8(bytes[3]));
  return true;
}

std::string Describe(const std::string& typeWord, SInt16 id) {
  return "resource " + typeWord + " " + std::to_string(id);
}

// Walks the lines once. Positions passed between methods are 0-based indexes into lines_, while
// messages use the index plus one. StringList and Body take the index of the line after the header
// and answer the index of the line after 'end'. Errors in the text leave as ParseError, which
// ParseResourceText catches.
class Parser {
 public:
  // The lines are copied out of text, but out is held by reference and must outlive the parser.
  Parser(const std::string& text, ResourceFile& out) : out_(out) { Split(text); }

  void Run() {
    size_t n = 0;
    while (n < lines_.size()) {
      const int lineNo = int(n) + 1;
      LineReader r(lines_[n], lineNo);
      // Stepping on before the line is parsed makes n the first body line by the time StringList
      // or Body receives it.
      ++n;
      if (r.AtEnd()) continue;
      const std::string keyword = r.Word();
      if (keyword != "resource")
        throw ParseError{lineNo, "expected 'resource TYPE ID \"name\"' or a comment, found '" + keyword + "'"};
      Resource res;
      res.line = lineNo;
      const std::string typeWord = Header(r, lineNo, res);
      const std::string label = Describe(typeWord, res.id);
      // Checked before the body is read, since emplace below would silently keep the earlier
      // resource and drop this one.
      const Resource* earlier = out_.Find(res.type, res.id);
      if (earlier)
        throw ParseError{lineNo, label + " is already defined on line " + std::to_string(earlier->line) +
                                     "; give each resource of one type its own ID"};
      n = res.type == kStringListType ? StringList(n, label, res) : Body(n, label, res);
      out_.resources.emplace(std::make_pair(res.type, res.id), std::move(res));
    }
  }

 private:
  // "a\r\nb\n" gives the lines "a" and "b"; "a\n\n" gives "a" and an empty line. Empty text gives
  // no lines, which Run accepts as a file without resources.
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
      throw ParseError{lineNo,
                       "the resource type must be four characters (such as STR# or "
                       "DLOG), not '" +
                           typeWord + "'"};
    const std::string idWord = r.Word();
    long id;
    if (!ParseWhole(idWord, -32768, 32767, id))
      throw ParseError{lineNo,
                       "the resource ID must be a whole number from -32768 to 32767, "
                       "not '" +
                           idWord + "'"};
    res.id = SInt16(id);
    // The name is optional; leaving it out and writing "" both leave res.name empty.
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
    // A reader of its own leaves the caller free to read the same line again from its start.
    LineReader r(line, lineNo);
    if (r.AtEnd()) return false;
    const std::string word = r.Word();
    // Only the first word counts, so an entry such as 3 "resource" is fine, but no body line can
    // begin with the bare word.
    if (word == "resource")
      throw ParseError{lineNo, label + " (line " + std::to_string(openLine) +
                                   ") has no 'end' before the next resource; add a line 'end'"};
    if (word != "end") return false;
    if (!r.AtEnd()) throw ParseError{lineNo, "unexpected '" + r.Rest() + "' after 'end'"};
    return true;
  }

  // Names the last line of the file as the place of the error. Being noreturn, it lets StringList
  // and Body finish without a return value.
  [[noreturn]] void MissingEnd(const std::string& label, int openLine) {
    throw ParseError{int(lines_.size()), label + " (line " + std::to_string(openLine) +
                                             ") has no 'end'; add a line 'end' after its last "
                                             "line"};
  }

  // Entries may come in any order and with gaps: index 3 followed by index 1 gives three strings,
  // the second of them empty. definedOn grows in step with res.strings and tells an entry given as
  // "" from one left out, which the strings alone cannot.
  size_t StringList(size_t n, const std::string& label, Resource& res) {
    std::vector<int> definedOn;  // line of each index, 0 when not given
    for (; n < lines_.size(); ++n) {
      const int lineNo = int(n) + 1;
      if (IsEnd(lines_[n], lineNo, label, res.line)) return n + 1;
      LineReader r(lines_[n], lineNo);
      if (r.AtEnd()) continue;
      const std::string indexWord = r.Word();
      long index;
      // ParseWhole accepts a leading '+', so it is refused here; indexWord[0] is read only after
      // ParseWhole has succeeded, which rules out an empty word. A word ends only at a space or
      // tab, so 1"text" without a gap is a bad index too.
      if (!ParseWhole(indexWord, 1, kMaxIndex, index) || indexWord[0] == '+')
        throw ParseError{lineNo, "bad index '" + indexWord +
                                     "': each entry of a STR# list "
                                     "starts with its index, a whole number from 1 to 32767"};
      const std::string what = "the text of entry " + std::to_string(index);
      if (size_t(index) <= definedOn.size() && definedOn[size_t(index) - 1] != 0)
        throw ParseError{lineNo, "bad index " + std::to_string(index) + ": entry " + std::to_string(index) +
                                     " is already given on line " + std::to_string(definedOn[size_t(index) - 1])};
      if (!r.AtQuote()) throw ParseError{lineNo, "expected " + what + " in double quotes after the index"};
      std::string text = r.Quoted(what);
      if (!r.AtEnd())
        throw ParseError{lineNo, "unexpected '" + r.Rest() + "' after " + what + "; write one entry on each line"};
      // Only ever grows: an index below the current size fills its slot and keeps the entries
      // after it.
      if (size_t(index) > res.strings.size()) {
        res.strings.resize(size_t(index));
        definedOn.resize(size_t(index), 0);
      }
      res.strings[size_t(index) - 1] = std::move(text);
      definedOn[size_t(index) - 1] = lineNo;
    }
    MissingEnd(label, res.line);
  }

  // Keeps the lines as they stand, including blank lines and comments, for which IsEnd answers
  // false. The text gets no line break after its last line.
  size_t Body(size_t n, const std::string& label, Resource& res) {
    bool first = true;
    std::vector<NumberedLine> body;
    for (; n < lines_.size(); ++n) {
      const int lineNo = int(n) + 1;
      if (IsEnd(lines_[n], lineNo, label, res.line)) {
        // Waits for 'end' so that the description is read from the complete body.
        if (res.type == kDialogType)
          res.dialog = std::make_shared<const DialogDescription>(ParseDialogDescription(body, res.line));
        return n + 1;
      }
      // Decodes only to check, dropping each code point, because these lines are stored as UTF-8
      // and never pass through TakeCharacter.
      size_t i = 0;
      UInt32 cp;
      while (i < lines_[n].size())
        if (!NextCodePoint(lines_[n], i, cp))
          throw ParseError{lineNo, "the line is not valid UTF-8; save the file as UTF-8"};
      // Testing res.text.empty() instead would lose a blank first line: the lines "" and "a" must
      // give "\na".
      if (!first) res.text += '\n';
      res.text += lines_[n];
      first = false;
      if (res.type == kDialogType) body.emplace_back(lineNo, lines_[n]);
    }
    MissingEnd(label, res.line);
  }

  ResourceFile& out_;
  std::vector<std::string> lines_;
};

}  // namespace

// Replaces whatever out held. After a ParseError the resources read before the bad line are
// dropped too, so a caller never sees half a file; error is written only on failure. Other
// exceptions pass through, and TBOpenResourceFile relies on that to report std::bad_alloc as
// memFullErr.
ParseStatus ParseResourceText(const std::string& path, const std::string& text, ResourceFile& out, std::string& error) {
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
    // Saved at once, since building the message may itself change errno.
    const int why = errno;
    error = path + ": cannot open the resource file (" + std::strerror(why) +
            "); check the path and the file's permissions";
    // TBOpenResourceFile answers fnfErr for the first and ioErr for the second.
    return why == ENOENT ? ParseStatus::kNotFound : ParseStatus::kCannotOpen;
  }
  std::string content;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, got);
  // A directory opens but does not read: that must not pass for an empty file.
  const bool failed = std::ferror(f) != 0;
  // Taken before fclose, which may overwrite it; it has a meaning only when failed is true.
  const int why = errno;
  std::fclose(f);
  if (failed) {
    error = path + ": cannot read the resource file (" + std::strerror(why) + "); check that it is a readable file";
    return ParseStatus::kCannotRead;
  }
  return ParseResourceText(path, content, out, error);
}

}  // namespace toolbox_res
