/*
 * Turns the text of a recording script into a list of verbs and carries them out while the
 * recording runs. Parsing goes line by line: lines after a `setup` are collected and become that
 * verb's dialog script when the next verb or the end of the text closes it. ScriptController::step
 * then walks the list from next_, leaving at an `at` whose time has not come and resuming there on
 * the next call. For a `setup` it feeds the dialog's actions to the toolbox at real speed. Bad
 * text throws ScriptError, whereas a verb that fails during the recording asks the recorder to
 * stop as failed.
 */
#include "commands/record_script.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "recordings/text_numbers.h"
#include "toolbox/tbhost.h"
#include "ui/script/script_source.h"

namespace vxhost {

namespace {

// The line must hold something other than blanks, or substr would throw; ParseRecordScript skips
// blank lines first. "select 0:10" gives "select" and leaves "0:10" in `rest`.
std::string FirstWord(const std::string& line, std::string* rest) {
  const size_t begin = line.find_first_not_of(" \t");
  const size_t end = line.find_first_of(" \t", begin);
  *rest = end == std::string::npos ? "" : std::string(TrimSpaces(line.substr(end)));
  return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  throw ScriptError(file + ":" + std::to_string(line) + ": " + what);
}

double Seconds(const std::string& text, const std::string& file, int line, const char* what) {
  double v = 0;
  if (!ParseFiniteNumber(text, &v) || v < 0)
    Fail(file, line, std::string(what) + " '" + text + "' is not a time in seconds (0 or more)");
  return v;
}

// A dialog's actions as a script of their own, their lines numbered as in
// the file.
Script DialogScript(const std::vector<std::pair<int, std::string>>& lines, const std::string& file) {
  std::string text;
  int at = 1;
  for (const auto& [number, line] : lines) {
    for (; at < number; ++at) text += "\n";
    text += line + "\n";
    ++at;
  }
  return ParseScript(text, file);
}

// The toolbox asks a source once a poll; here each poll takes a tick of
// real time, so that the dialog's actions take the time they would take a
// person while the recording goes on.
class RealTimeScript final : public InputSource {
 public:
  explicit RealTimeScript(Script script) : inner_(std::move(script)) {}
  bool next(EventRecord* step) override {
    const auto tick = std::chrono::microseconds(1000000 / 60);
    const auto now = std::chrono::steady_clock::now();
    // last_ starts at the clock's epoch, so the first poll normally goes through without waiting.
    if (now < last_ + tick) std::this_thread::sleep_until(last_ + tick);
    // Taken after the sleep, so a late poll moves the following ones back instead of letting them
    // catch up in a burst.
    last_ = std::chrono::steady_clock::now();
    return inner_.next(step);
  }
  const ScriptedSource& inner() const { return inner_; }

 private:
  ScriptedSource inner_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

RecordScript ParseRecordScript(const std::string& text, const std::string& file) {
  RecordScript script;
  script.file = file;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  std::vector<std::pair<int, std::string>> dialog;
  // Completes the `setup` at the end of the list, if there is one. It has to run before the next
  // verb is added, while the setup is still the last.
  auto closeDialog = [&] {
    if (script.verbs.empty() || script.verbs.back().kind != RecordVerb::Kind::kSetup) return;
    if (dialog.empty())
      Fail(file, script.verbs.back().line,
           "setup needs the dialog's actions after it, ending with the one that "
           "closes the dialog (item 1 for OK, key escape for Cancel)");
    script.verbs.back().dialog = DialogScript(dialog, file);
    dialog.clear();
  };
  while (std::getline(in, raw)) {
    ++line;
    // getline removes the \n alone, so a file with Windows line ends would otherwise keep a \r on
    // each word or number that ends a line.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;
    std::string rest;
    const std::string word = FirstWord(raw, &rest);
    RecordVerb verb;
    verb.line = line;
    // The recording's verbs are tested before the dialog's lines, so a line starting with one of
    // these four words ends the dialog's actions.
    if (word == "at") {
      verb.kind = RecordVerb::Kind::kAt;
      verb.at = Seconds(rest, file, line, "at");
    } else if (word == "select") {
      verb.kind = RecordVerb::Kind::kSelect;
      const size_t colon = rest.find(':');
      if (colon == std::string::npos) Fail(file, line, "select START:END, in seconds (select 0:10)");
      verb.start = Seconds(rest.substr(0, colon), file, line, "START");
      verb.end = Seconds(rest.substr(colon + 1), file, line, "END");
      // Equal times pass: `select 5:5` is an empty selection, not an error.
      if (verb.end < verb.start) Fail(file, line, "select " + rest + " ends before it starts");
    } else if (word == "setup" || word == "stop") {
      verb.kind = word == "setup" ? RecordVerb::Kind::kSetup : RecordVerb::Kind::kStop;
      if (!rest.empty()) Fail(file, line, "unexpected '" + rest + "' after " + word);
    } else if (!script.verbs.empty() && script.verbs.back().kind == RecordVerb::Kind::kSetup) {
      // The line is kept whole for ParseScript, and `continue` passes over closeDialog, which
      // would end the dialog after its first action.
      dialog.emplace_back(line, raw);
      continue;
    } else {
      Fail(file, line,
           "unknown verb '" + word +
               "'; a recording's verbs are at, select, setup and stop, and the "
               "dialog's actions go after setup");
    }
    closeDialog();
    script.verbs.push_back(std::move(verb));
  }
  // A setup that is last in the file has no verb after it to close it.
  closeDialog();
  return script;
}

RecordScript ReadRecordScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScriptError(path + ": cannot read the script");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseRecordScript(text.str(), path);
}

void ScriptController::step(Recorder& recorder) {
  while (next_ < script_.verbs.size()) {
    const RecordVerb& verb = script_.verbs[next_];
    switch (verb.kind) {
      case RecordVerb::Kind::kAt:
        // next_ stays where it is, so the same `at` is tested again on the next step.
        if (recorder.status().seconds < verb.at) return;
        break;
      case RecordVerb::Kind::kSelect:
        try {
          recorder.select(verb.start, verb.end);
        } catch (const HostError& e) {
          recorder.requestStop(script_.where(verb) + e.what(), true);
          return;
        }
        break;
      case RecordVerb::Kind::kSetup:
        setup(recorder, verb);
        break;
      case RecordVerb::Kind::kStop:
        recorder.requestStop("stopped by " + script_.where(verb) + "stop");
        ++next_;
        return;
    }
    ++next_;
  }
}

void ScriptController::setup(Recorder& recorder, const RecordVerb& verb) {
  RealTimeScript source(verb.dialog);
  TBUseVirtualClock(false);
  source.attach();
  const double opened = recorder.status().arrivedSeconds;
  const SetupDialogRun run = recorder.runSetupDialog();
  source.detach();
  const double closed = recorder.status().arrivedSeconds;
  const std::string when = "the dialog open from " + ShortNumber(opened) + " to " + ShortNumber(closed) + " s";
  if (run.ended != SetupDialogRun::Ended::kNo) {
    recorder.requestStop(run.endedText.empty() ? script_.where(verb) + "the dialog's script failed" : run.endedText,
                         true);
    return;
  }
  if (!run.dialogShown) {
    recorder.requestStop(script_.where(verb) + "the extension showed no setup dialog", true);
    return;
  }
  std::fprintf(stderr, "vxhost record: %s%s (%s)\n", script_.where(verb).c_str(),
               run.confirmed() ? "set up anew" : "setup cancelled, nothing changed", when.c_str());
  // Actions left over after the dialog has closed are reported as a notice; the recording goes on.
  if (const ScriptAction* rest = source.inner().firstNotRun())
    std::fprintf(stderr,
                 "%snotice: the dialog closed before this line; it and the dialog's lines after it did not run\n",
                 source.inner().script().where(*rest).c_str());
}

}  // namespace vxhost
