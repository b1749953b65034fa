/*
 * Reads a script line by line into a list of typed actions, or throws ScriptError at the first bad
 * line. ReadScript loads the bytes, ParseScript drops blank and comment lines, and ParseAction
 * picks the fields for one command, drawing its arguments from a LineParser in the order they are
 * written. Only what can be judged without a dialog is checked here: number ranges, characters,
 * and a snapshot's file type and folder. Whether an item or a point exists is left to
 * ScriptedSource.
 */
#include "ui/script/script.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "toolbox/textencoding.h"

namespace vxhost {

namespace {

namespace fs = std::filesystem;

// A cursor over one line: each call to word, integer or fraction consumes the next word, so the
// order of calls is the order of the arguments. Every failure throws with the file and line in
// front.
class LineParser {
 public:
  LineParser(const std::string& file, int line, const std::string& text) : file_(file), line_(line), text_(text) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw ScriptError(file_ + ":" + std::to_string(line_) + ": " + what);
  }

  // The next blank-separated word, "" at the end of the line.
  std::string word() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    const size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Everything after the command word and one blank.
  std::string rest() const { return rest_; }
  // Must run right after the command word is read, while pos_ is on the blank behind it. Just one
  // blank is dropped, so further leading blanks and all trailing ones belong to the text of
  // `type`.
  void markRest() { rest_ = pos_ < text_.size() ? text_.substr(pos_ + 1) : std::string(); }

  long integer(const char* what, long low, long high) {
    const std::string w = word();
    if (w.empty()) fail(std::string("missing ") + what);
    char* end = nullptr;
    // strtol reports overflow only through errno and does not clear it, so an old value would
    // reject a good number. The test of *end refuses trailing characters, as in 12x.
    errno = 0;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (*end || errno || v < low || v > high)
      fail(std::string(what) + " '" + w + "' is not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high));
    return v;
  }
  double fraction(const char* what) {
    const std::string w = word();
    if (w.empty()) fail(std::string("missing ") + what);
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    // Written as a negated range so that NaN, which strtod accepts and which fails every
    // comparison, is refused too.
    if (*end || !(v >= 0 && v <= 1)) fail(std::string(what) + " '" + w + "' is not a fraction from 0 to 1");
    return v;
  }
  void end() {
    const std::string w = word();
    if (!w.empty()) fail("unexpected '" + w + "' at the end of the line");
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
  std::string file_;
  int line_;
  std::string text_;
  size_t pos_ = 0;
  std::string rest_;
};

constexpr long kCoordinate = 32767;

std::string MacRomanOf(const std::string& utf8, const LineParser& p) {
  std::string out, offending;
  if (Utf8ToMacRoman(utf8, &out, &offending)) return out;
  const unsigned char lead = static_cast<unsigned char>(offending[0]);
  // Utf8ToMacRoman hands back a single byte from 0x80 up only for a broken sequence, since a valid
  // character outside ASCII takes at least two. That tells a wrongly encoded file from a character
  // MacRoman lacks.
  if (offending.size() == 1 && lead >= 0x80) p.fail("the text is not UTF-8; save the script as UTF-8");
  p.fail("'" + offending + "' is not a MacRoman character; the dialog's text is MacRoman");
}

ScriptAction ParseAction(LineParser& p, const std::string& command, int line) {
  ScriptAction a;
  a.line = line;
  auto point = [&] {
    a.h = static_cast<int16_t>(p.integer("X", -kCoordinate, kCoordinate));
    a.v = static_cast<int16_t>(p.integer("Y", -kCoordinate, kCoordinate));
  };
  if (command == "click" || command == "double-click" || command == "down" || command == "move" || command == "up") {
    a.kind = command == "click"          ? ActionKind::kClick
             : command == "double-click" ? ActionKind::kDoubleClick
             : command == "down"         ? ActionKind::kDown
             : command == "move"         ? ActionKind::kMove
                                         : ActionKind::kUp;
    point();
  } else if (command == "item") {
    a.kind = ActionKind::kItem;
    a.item = static_cast<int16_t>(p.integer("item number", 1, 32767));
  } else if (command == "drag") {
    a.kind = ActionKind::kDrag;
    a.item = static_cast<int16_t>(p.integer("item number", 1, 32767));
    a.from = p.fraction("starting fraction F1");
    a.to = p.fraction("ending fraction F2");
  } else if (command == "choose") {
    a.kind = ActionKind::kChoose;
    a.item = static_cast<int16_t>(p.integer("popup's item number", 1, 32767));
    a.menuItem = static_cast<int16_t>(p.integer("menu item K", 1, 32767));
  } else if (command == "step") {
    a.kind = ActionKind::kStep;
    a.item = static_cast<int16_t>(p.integer("item number", 1, 32767));
    const std::string direction = p.word();
    if (direction != "up" && direction != "down")
      p.fail(direction.empty() ? "missing up or down" : "'" + direction + "' is neither up nor down");
    a.up = direction == "up";
    const std::string count = p.word();
    if (!count.empty()) {
      char* end = nullptr;
      const long n = std::strtol(count.c_str(), &end, 10);
      // No errno test is needed: on overflow strtol returns the largest or smallest long, which
      // the range refuses. Without a COUNT the action keeps its default of 1.
      if (*end || n < 1 || n > 32767) p.fail("COUNT '" + count + "' is not a whole number from 1 to 32767");
      a.count = static_cast<int32_t>(n);
    }
  } else if (command == "type") {
    a.kind = ActionKind::kType;
    a.text = MacRomanOf(p.rest(), p);
    if (a.text.empty()) p.fail("type what? write the text after one blank: type 0.05");
    // Returns before p.end(), because the text was taken through rest() and the cursor still
    // stands in front of it; end() would report its first word as unexpected. The snapshot branch
    // does the same, so file names may hold blanks.
    return a;
  } else if (command == "key") {
    a.kind = ActionKind::kKey;
    const std::string name = p.word();
    if (name.empty()) p.fail("missing the key: key return, key cmd-., key a");
    const std::string wrong = ParseKeyName(name, &a.key);
    if (!wrong.empty()) p.fail(wrong);
  } else if (command == "wait") {
    a.kind = ActionKind::kWait;
    // The upper bound leaves room for ScriptedSource to add the 60 ticks between actions in a
    // uint32_t without wrapping.
    a.ticks = static_cast<uint32_t>(p.integer("ticks T", 0, std::numeric_limits<int32_t>::max()));
  } else if (command == "snapshot") {
    a.kind = ActionKind::kSnapshot;
    a.text = p.rest();
    const fs::path path(a.text);
    std::string extension = path.extension().string();
    // Lower-cased for the comparison only: shot.PNG passes and keeps its name.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (a.text.empty() || extension != ".png") p.fail("a snapshot is a .png file: snapshot FILE.png");
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code ec;
    // With an error code is_directory does not throw; a folder that cannot be examined counts as
    // not existing. A bare file name is checked against the current folder.
    if (!fs::is_directory(folder, ec))
      p.fail("the snapshot's folder " + folder.string() + " does not exist; make it first");
    return a;
  } else {
    p.fail("unknown action '" + command +
           "'; the actions are click, double-click, down, move, up, item, drag, choose, step, type, key, wait, "
           "snapshot");
  }
  p.end();
  return a;
}

}  // namespace

// Each action counts 60 ticks and a wait adds its own: a click and `wait 90` make 60 + 60 + 90 =
// 210.
uint64_t ScriptTicks(const Script& script) {
  uint64_t ticks = 0;
  for (const ScriptAction& a : script.actions)
    ticks += kTicksBetweenActions + (a.kind == ActionKind::kWait ? a.ticks : 0);
  return ticks;
}

Script ParseScript(const std::string& text, const std::string& file) {
  Script script;
  script.file = file;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so messages give the line number an
    // editor shows.
    ++line;
    // The file is read in binary mode, so the carriage return of a CRLF ending is still there and
    // would otherwise join the last word.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;
    LineParser p(file, line, raw.substr(first));
    const std::string command = p.word();
    p.markRest();
    script.actions.push_back(ParseAction(p, command, line));
  }
  return script;
}

Script ReadScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScriptError(path + ": cannot read the script (" + std::strerror(errno) + ")");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ScriptError(path + ": cannot read the script");
  return ParseScript(text.str(), path);
}

}  // namespace vxhost
