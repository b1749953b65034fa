// An event source that plays a list of steps, one per poll, for tests that
// need the mouse to move while a tracking loop runs. It can look at the
// toolbox at each poll (say, at a button's pixels) before giving a step.
#ifndef TOOLBOX_DIALOGS_TEST_SCRIPT_SOURCE_H
#define TOOLBOX_DIALOGS_TEST_SCRIPT_SOURCE_H

#include <functional>
#include <vector>

#include "toolbox/tbhost.h"

namespace tbdialogs {

class ScriptSource {
 public:
  ScriptSource() { id_ = TBAttachEventSource(&ScriptSource::Next, this); }
  ~ScriptSource() { TBDetachEventSource(id_); }
  ScriptSource(const ScriptSource&) = delete;
  ScriptSource& operator=(const ScriptSource&) = delete;

  static EventRecord Step(EventKind what, Point where, UInt32 message = 0, EventModifiers modifiers = 0) {
    EventRecord ev{};
    ev.what = what;
    ev.where = where;
    ev.message = message;
    ev.modifiers = modifiers;
    return ev;
  }
  static EventRecord Move(Point where) { return Step(osEvt, where, UInt32(mouseMovedMessage) << 24); }
  static EventRecord Wait() { return Step(nullEvent, Point{0, 0}); }
  void Add(const EventRecord& step) { steps_.push_back(step); }
  void Press(Point where) { Add(Step(mouseDown, where)); }
  void Release(Point where) { Add(Step(mouseUp, where)); }
  void MoveTo(Point where) { Add(Move(where)); }

  // Called at each poll before the step is given.
  std::function<void()> onPoll;
  size_t polls() const { return polls_; }
  bool done() const { return next_ >= steps_.size(); }
  SInt32 id() const { return id_; }

 private:
  static Boolean Next(void* context, EventRecord* step) {
    auto* self = static_cast<ScriptSource*>(context);
    ++self->polls_;
    if (self->onPoll) self->onPoll();
    if (self->next_ >= self->steps_.size()) return false;
    *step = self->steps_[self->next_++];
    return true;
  }

  std::vector<EventRecord> steps_;
  size_t next_ = 0;
  size_t polls_ = 0;
  SInt32 id_ = 0;
};

}  // namespace tbdialogs

#endif
