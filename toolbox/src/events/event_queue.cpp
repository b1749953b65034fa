// The event queue: posting, taking, looking and flushing, update events of
// newly shown windows, and the double-click judgement.
#include <stdlib.h>

#include <new>

#include "events/event_store.h"
#include "events/input_state.h"
#include "toolbox/macwindows.h"
#include "windows/window.h"

namespace tb {
namespace {

// Serves events from the queue first, then from windows flagged for an update, and reports a null
// event when neither has a match. GetNextEvent and WaitNextEvent also poll the attached sources
// before giving up. A queued event they take passes through Took, which brings the shared mouse,
// button, modifiers and double-click history up to that event. TBIsDoubleClick reads that history,
// so its answer depends on what has been taken so far.
bool InMask(EventKind what, EventMask mask) { return what < 16 && (mask & (1u << what)); }

EventRecord NullEventNow() {
  const EventStore& e = Events();
  EventRecord ev{};
  ev.what = nullEvent;
  ev.when = e.Now();
  ev.where = e.mouse;
  // btnState is set while the button is up, so the bit is rebuilt from buttonDown instead of being
  // read from the stored modifiers.
  ev.modifiers = EventModifiers((e.modifiers & ~btnState) | (e.buttonDown ? 0 : btnState));
  return ev;
}

bool TakeQueued(EventMask mask, EventRecord* out, bool remove) {
  EventStore& e = Events();
  for (auto it = e.queue.begin(); it != e.queue.end(); ++it) {
    // Kinds from 16 up have no mask bit: only everyEvent matches them, and a narrower mask leaves
    // them queued.
    if (!InMask(it->what, mask) && !(it->what >= 16 && mask == everyEvent)) continue;
    *out = *it;
    if (remove) {
      e.queue.erase(it);
      e.Took(*out);
    }
    return true;
  }
  return false;
}

bool TakeUpdate(EventMask mask, EventRecord* out, bool remove) {
  if (!InMask(updateEvt, mask)) return false;
  for (WindowRef w : WindowList()) {
    if (!w->visible || !w->needsUpdate) continue;
    // A mere look keeps the flag, so the same window is reported again until a call takes its
    // update.
    if (remove) w->needsUpdate = false;
    *out = NullEventNow();
    out->what = updateEvt;
    out->message = UInt32(uintptr_t(w));
    return true;
  }
  return false;
}

bool Near(Point a, Point b) {
  return abs(int(a.h) - b.h) <= kDoubleClickDistance && abs(int(a.v) - b.v) <= kDoubleClickDistance;
}

}  // namespace

bool EventStore::Queue(const EventRecord& ev) {
  bool dropped = false;
  if (queue.size() >= kQueueCapacity) {
    // With 4096 events waiting, the oldest goes and the new one is still stored, so false need not
    // mean that ev was refused.
    queue.pop_front();
    dropped = true;
  }
  try {
    queue.push_back(ev);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !dropped;
}

void EventStore::Took(const EventRecord& ev) {
  if (ev.what == mouseDown || ev.what == mouseUp) {
    mouse = ev.where;
    buttonDown = ev.what == mouseDown;
  }
  if (ev.what == mouseDown || ev.what == mouseUp || ev.what == keyDown || ev.what == keyUp || ev.what == autoKey)
    modifiers = EventModifiers(ev.modifiers & ~btnState);
  if (ev.what == mouseDown) {
    // Must run before lastPress is replaced. Time counts from the last release, distance from the
    // last press: after a release at tick 100, a press at 130 can be a double, one at 131 cannot.
    lastPressDouble =
        havePress && haveRelease && ev.when - lastRelease.when <= kDoubleClickTicks && Near(ev.where, lastPress.where);
    lastPress = ev;
    havePress = true;
    // A second press with no release taken in between can then never count as a double.
    haveRelease = false;
  } else if (ev.what == mouseUp) {
    lastRelease = ev;
    haveRelease = true;
  }
}

void RequestUpdate(WindowRef window) {
  if (window) window->needsUpdate = true;
}

}  // namespace tb

TB_EXTERN_C_BEGIN

Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent) {
  EventRecord scratch;
  EventRecord* out = theEvent ? theEvent : &scratch;
  if (tb::TakeQueued(eventMask, out, true) || tb::TakeUpdate(eventMask, out, true)) return true;
  // A polled event outside the mask stays queued for a later call.
  if (tb::Events().Poll() && tb::TakeQueued(eventMask, out, true)) return true;
  *out = tb::NullEventNow();
  return false;
}

Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, UInt32 sleep, RgnHandle mouseRgn) {
  EventRecord scratch;
  EventRecord* out = theEvent ? theEvent : &scratch;
  if (tb::TakeQueued(eventMask, out, true) || tb::TakeUpdate(eventMask, out, true)) return true;
  tb::EventStore& e = tb::Events();
  const UInt32 polls = sleep > 0 ? sleep : 1;
  if (e.virtualClock || !e.sources.empty()) {
    // Each poll is one tick of the virtual clock; on the real clock a
    // source paces itself.
    const UInt32 start = e.Now();
    for (UInt32 i = 0; i < polls; ++i) {
      if (e.Poll() && tb::TakeQueued(eventMask, out, true)) return true;
      // A source may use several ticks per poll: with polls at 10 and 4 ticks each, the loop ends
      // after the third poll, at 12. The unsigned difference stays right when the tick count
      // wraps.
      if (!e.virtualClock && e.Now() - start >= polls) break;
    }
  } else {
    // Nothing can arrive; the caller still asked to sleep.
    UInt32 ignored;
    Delay(polls, &ignored);
  }
  *out = tb::NullEventNow();
  return false;
}

Boolean EventAvail(EventMask eventMask, EventRecord* theEvent) {
  EventRecord scratch;
  EventRecord* out = theEvent ? theEvent : &scratch;
  if (tb::TakeQueued(eventMask, out, false) || tb::TakeUpdate(eventMask, out, false)) return true;
  *out = tb::NullEventNow();
  return false;
}

OSErr PostEvent(EventKind eventNum, UInt32 eventMsg) {
  EventRecord ev = tb::NullEventNow();
  ev.what = eventNum;
  ev.message = eventMsg;
  // The null event carries btnState if the button is up, which would contradict a press.
  if (eventNum == mouseDown) ev.modifiers &= EventModifiers(~btnState);
  return tb::Events().Queue(ev) ? OSErr(noErr) : OSErr(queueFull);
}

OSErr TBPostEventRecord(const EventRecord* event) {
  if (!event) return paramErr;
  return tb::Events().Queue(*event) ? OSErr(noErr) : OSErr(queueFull);
}

void FlushEvents(EventMask whichMask, EventMask stopMask) {
  std::deque<EventRecord>& q = tb::Events().queue;
  for (auto it = q.begin(); it != q.end();) {
    // The stop mask is tested first, so a kind in both masks ends the flush and stays queued.
    if (tb::InMask(it->what, stopMask)) break;
    if (tb::InMask(it->what, whichMask))
      it = q.erase(it);
    else
      ++it;
  }
}

void TBResetEvents(void) {
  tb::EventStore& e = tb::Events();
  e.queue.clear();
  e.havePress = e.haveRelease = e.lastPressDouble = false;
  for (WindowRef w : tb::WindowList()) w->needsUpdate = false;
}

Boolean TBIsDoubleClick(const EventRecord* event) {
  if (!event || event->what != mouseDown) return false;
  const tb::EventStore& e = tb::Events();
  // Took has already cleared haveRelease for this press, so the stored verdict must answer for it.
  if (e.havePress && event->when == e.lastPress.when && EqualPt(event->where, e.lastPress.where))
    return e.lastPressDouble;
  // A press not (or not yet) taken: judged against the last release.
  return e.haveRelease && e.havePress && event->when >= e.lastRelease.when &&
         event->when - e.lastRelease.when <= tb::kDoubleClickTicks && tb::Near(event->where, e.lastPress.where);
}

SInt16 TBGetDoubleClickDistance(void) { return tb::kDoubleClickDistance; }

TB_EXTERN_C_END
