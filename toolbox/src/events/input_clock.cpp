// The clock and the input state, and the polls that move them.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "events/event_store.h"
#include "events/input_state.h"
#include "toolbox/quickdraw.h"
#include "toolbox/tbhost.h"

namespace tb {
namespace {

// Keeps the tick clock, real or virtual, and moves the shared input state by polling sources. Poll
// advances the virtual clock and passes at most one step to Apply, which updates the mouse and
// button at once and queues what callers should see. Button, StillDown and GetMouse poll only
// while the button is down, so a loop built on them can notice the release. State is reached
// through Events, which checks the calling thread first.
const std::chrono::steady_clock::time_point gStart = std::chrono::steady_clock::now();

UInt32 RealTicks() {
  const auto elapsed = std::chrono::steady_clock::now() - gStart;
  // Multiplying before dividing keeps fractions of a second: 500000 microseconds give 30 ticks.
  return UInt32(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 60 / 1000000);
}

void SleepTicks(UInt32 ticks) {
  const long long ns = (long long)ticks * 1000000000LL / 60;
  timespec ts{time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
  // An interrupted nanosleep writes the time left back into ts, so the next round sleeps only the
  // remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

EventStore& Events() {
  CheckMainThread("Event Manager");
  // The store is never deleted, so it outlives static destructors that might still call in.
  static EventStore* store = new EventStore;
  return *store;
}

Point GlobalMouse() { return Events().mouse; }
bool ButtonIsDown() { return Events().buttonDown; }

UInt32 EventStore::Now() const { return virtualClock ? virtualTicks : RealTicks(); }

void EventStore::Tick() {
  if (virtualClock) ++virtualTicks;
}

void EventStore::Apply(EventRecord step) {
  // A source may leave the time at 0 to mean now.
  if (step.when == 0) step.when = Now();
  switch (step.what) {
    case nullEvent:
      return;
    case mouseDown:
    case mouseUp:
      mouse = step.where;
      buttonDown = step.what == mouseDown;
      if (buttonDown)
        step.modifiers &= EventModifiers(~btnState);
      else
        step.modifiers |= btnState;
      Queue(step);
      return;
    case osEvt:
      // The top byte of the message tells the kind of osEvt; a mouse move only updates the
      // position and is not queued.
      if ((step.message >> 24) == mouseMovedMessage) {
        mouse = step.where;
        return;
      }
      Queue(step);
      return;
    case keyDown:
    case keyUp:
    case autoKey:
      step.where = mouse;
      Queue(step);
      return;
    default:
      Queue(step);
      return;
  }
}

bool EventStore::Poll() {
  Tick();
  // A source may attach or detach sources while it is asked.
  const std::vector<Source> asked = sources;
  for (const Source& s : asked) {
    EventRecord step{};
    // Sources are asked in the order attached, and the first with a step ends the poll; later ones
    // wait for another.
    if (s.proc(s.context, &step)) {
      Apply(step);
      return true;
    }
  }
  return false;
}

void PollWhileDown() {
  EventStore& e = Events();
  for (const EventRecord& ev : e.queue) {
    // A release behind a waiting press belongs to that press, not to the one being tracked, so the
    // search ends here.
    if (ev.what == mouseDown) break;
    if (ev.what == mouseUp) {
      e.Tick();
      e.mouse = ev.where;
      e.buttonDown = false;
      return;
    }
  }
  e.Poll();
}

bool EventStore::MouseEventWaiting() const {
  for (const EventRecord& ev : queue)
    if (ev.what == mouseDown || ev.what == mouseUp) return true;
  return false;
}

}  // namespace tb

TB_EXTERN_C_BEGIN

UInt32 TickCount(void) { return tb::Events().Now(); }

void Delay(UInt32 numTicks, UInt32* finalTicks) {
  tb::EventStore& e = tb::Events();
  // Under the virtual clock a delay returns at once and just adds its ticks.
  if (e.virtualClock)
    e.virtualTicks += numTicks;
  else
    tb::SleepTicks(numTicks);
  if (finalTicks) *finalTicks = e.Now();
}

void GetMouse(Point* mouseLoc) {
  if (!mouseLoc) return;
  if (tb::ButtonIsDown()) tb::PollWhileDown();
  *mouseLoc = tb::GlobalMouse();
  GlobalToLocal(mouseLoc);
}

Boolean Button(void) {
  if (tb::ButtonIsDown()) tb::PollWhileDown();
  return tb::ButtonIsDown();
}

Boolean StillDown(void) {
  if (!tb::ButtonIsDown()) return false;
  tb::PollWhileDown();
  // A queued press or release ends the answer even if the button is down again, since it belongs
  // to a later click.
  return tb::ButtonIsDown() && !tb::Events().MouseEventWaiting();
}

Boolean WaitMouseUp(void) {
  if (StillDown()) return true;
  std::deque<EventRecord>& queue = tb::Events().queue;
  auto up = std::find_if(queue.begin(), queue.end(), [](const EventRecord& ev) { return ev.what == mouseUp; });
  if (up != queue.end() && !tb::ButtonIsDown()) {
    // Took records the release for the double-click history, and must run before the erase because
    // it reads the queued record.
    tb::Events().Took(*up);
    queue.erase(up);
  }
  return false;
}

UInt32 GetCurrentKeyModifiers(void) {
  const tb::EventStore& e = tb::Events();
  return UInt32((e.modifiers & ~btnState) | (e.buttonDown ? 0 : btnState));
}

UInt32 GetDblTime(void) { return tb::kDoubleClickTicks; }
UInt32 GetCaretTime(void) { return tb::kCaretTicks; }

void TBSetMouseLocation(Point globalLocation) { tb::Events().mouse = globalLocation; }
void TBSetButtonState(Boolean down) { tb::Events().buttonDown = down != 0; }

void TBUseVirtualClock(Boolean on) {
  tb::EventStore& e = tb::Events();
  // Switching on starts the virtual clock where real time is, so that
  // TickCount never jumps backwards for a caller waiting on it.
  if (on && !e.virtualClock) e.virtualTicks = tb::RealTicks();
  e.virtualClock = on != 0;
}

// Shows in Now only under the virtual clock; switching that clock on from real time overwrites the
// value.
void TBSetTickCount(UInt32 ticks) { tb::Events().virtualTicks = ticks; }
void TBAdvanceTicks(UInt32 ticks) { tb::Events().virtualTicks += ticks; }

SInt32 TBAttachEventSource(TBEventSourceProc proc, void* context) {
  tb::EventStore& e = tb::Events();
  if (!proc) return 0;
  try {
    // Ids start at 1, which leaves 0 free to report failure.
    const SInt32 id = ++e.lastSourceId;
    e.sources.push_back(tb::EventStore::Source{id, proc, context});
    return id;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void TBDetachEventSource(SInt32 sourceId) {
  std::vector<tb::EventStore::Source>& s = tb::Events().sources;
  s.erase(std::remove_if(s.begin(), s.end(), [sourceId](const tb::EventStore::Source& x) { return x.id == sourceId; }),
          s.end());
}

TB_EXTERN_C_END
