// A script as the toolbox's source of input: each action becomes the steps
// a person's mouse and keyboard would make on the frontmost dialog, one
// step per poll, with kTicksBetweenActions ticks of nothing between two
// actions (null events while a loop takes events, polls otherwise). The
// virtual clock makes a run the same every time.
#pragma once

#include <deque>

#include "ui/events/input_source.h"
#include "ui/script/script.h"

namespace vxhost {

class ScriptedSource final : public InputSource {
 public:
  explicit ScriptedSource(Script script) : script_(std::move(script)) {}

  bool next(EventRecord* step) override;

  // The first action that has not run (nullptr when all have): the rest of
  // the script, when the dialog closed before it ended.
  const ScriptAction* firstNotRun() const;
  const Script& script() const { return script_; }

 private:
  // The steps of the next action, or nothing when the script has ended.
  bool expandNext();
  void expand(const ScriptAction& a, DialogRef dialog);
  [[noreturn]] void fail(const ScriptAction& a, const std::string& what) const;
  // "" when the action can be done on the dialog, else what is wrong.
  std::string check(const ScriptAction& a, DialogRef dialog) const;

  void mouse(EventKind what, Point global);
  void key(const KeyStroke& k);
  void pause(int ticks);

  Script script_;
  size_t next_ = 0;
  bool checkedAll_ = false;
  std::deque<EventRecord> steps_;
  uint32_t idle_ = kTicksBetweenActions;  // the dialog is drawn before the first action
  bool buttonDown_ = false;
  Point mouse_{0, 0};  // global, where the steps have put it
};

}  // namespace vxhost
