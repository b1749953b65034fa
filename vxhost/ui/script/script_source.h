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

// The dialog time a script may take by default: an hour of ticks.
constexpr uint64_t kDefaultScriptTicks = 60 * 60 * 60;

class ScriptedSource final : public InputSource {
 public:
  // A run that takes more than `limitTicks` of dialog time (its waits, the
  // ticks between actions, each step of a drag or a click) fails at the
  // action that passes it.
  explicit ScriptedSource(Script script, uint64_t limitTicks = kDefaultScriptTicks)
      : script_(std::move(script)), limitTicks_(limitTicks) {}

  bool next(EventRecord* step) override;

  // The first action that has not run (nullptr when all have): the rest of
  // the script, when the dialog closed before it ended.
  const ScriptAction* firstNotRun() const;
  const Script& script() const { return script_; }

 private:
  // The steps of the next action, or nothing when the script has ended.
  bool expandNext();
  void expand(const ScriptAction& a, DialogRef dialog);
  // A drag across item rectangle `item`, and a choice from a popup menu;
  // `content` is the dialog's content in global coordinates.
  void drag(const ScriptAction& a, const Rect& item, const Rect& content);
  void choose(const ScriptAction& a, DialogRef dialog, const Rect& item, const Rect& content);
  [[noreturn]] void fail(const ScriptAction& a, const std::string& what) const;
  // "" when the action can be done on the dialog, else what is wrong.
  std::string check(const ScriptAction& a, DialogRef dialog) const;

  void mouse(EventKind what, Point global);
  void key(const KeyStroke& k);
  void pause(int ticks);

  // Counts the ticks a step or an idle poll takes; fails past the limit.
  void spend(uint64_t ticks);

  Script script_;
  uint64_t limitTicks_;
  uint64_t spentTicks_ = 0;
  size_t next_ = 0;
  bool checkedAll_ = false;
  std::deque<EventRecord> steps_;
  uint32_t idle_ = kTicksBetweenActions;  // the dialog is drawn before the first action
  bool buttonDown_ = false;
  Point mouse_{0, 0};  // global, where the steps have put it
};

}  // namespace vxhost
