// The state behind the Event Manager, shared by its two files: the clock
// and polls (input_clock.cpp) and the queue (event_queue.cpp).
#ifndef TOOLBOX_EVENTS_EVENT_STORE_H
#define TOOLBOX_EVENTS_EVENT_STORE_H

#include <deque>
#include <vector>

#include "hostcontrol/main_thread.h"
#include "toolbox/events.h"
#include "toolbox/tbhost.h"

namespace tb {

constexpr UInt32 kDoubleClickTicks = 30;
constexpr UInt32 kCaretTicks = 30;
constexpr SInt16 kDoubleClickDistance = 4;
// A runaway source cannot fill memory: past this the oldest event goes.
constexpr size_t kQueueCapacity = 4096;

struct EventStore {
  struct Source {
    SInt32 id;
    TBEventSourceProc proc;
    void* context;
  };

  Point mouse{0, 0};  // global
  bool buttonDown = false;
  EventModifiers modifiers = 0;  // key modifiers of the input last taken
  bool virtualClock = false;
  UInt32 virtualTicks = 0;
  std::deque<EventRecord> queue;
  std::vector<Source> sources;
  SInt32 lastSourceId = 0;

  // Double clicks: the last press and release taken, and the verdict on
  // the last press.
  bool havePress = false, haveRelease = false, lastPressDouble = false;
  EventRecord lastPress{}, lastRelease{};

  UInt32 Now() const;
  void Tick();
  // Applies one step of a source (see TBEventSourceProc).
  void Apply(EventRecord step);
  // One poll: a tick, then the first source that has a step.
  bool Poll();
  // False when the oldest event had to go.
  bool Queue(const EventRecord& ev);
  bool MouseEventWaiting() const;
  // Bookkeeping for an event leaving the queue for a caller.
  void Took(const EventRecord& ev);
};

EventStore& Events();

}  // namespace tb

#endif
