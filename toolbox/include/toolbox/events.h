/* Event Manager: the clock, the mouse and the event queue.
 *
 * The toolbox owns one event queue, one input state (the mouse location and
 * the button) and one clock. Input reaches them from the event sources a
 * host attaches (tbhost.h), from events posted straight into the queue, and
 * from the host's direct setters of the mouse and the button. A source is
 * asked for input only when the toolbox needs it: by GetNextEvent and
 * WaitNextEvent when the queue holds nothing they may answer, and, while the
 * button is down, by every Button, StillDown, WaitMouseUp and GetMouse, so
 * that a mouse-tracking loop sees the mouse move without taking events.
 * Each such poll advances the virtual clock by one tick and applies at most
 * one step of a source. Taking a mouse-down or mouse-up event out of the
 * queue sets the mouse and the button to what the event says, so that events
 * posted by hand drive the input state as a source's do.
 *
 * Calls are for the main thread only.
 */
#ifndef TOOLBOX_EVENTS_H
#define TOOLBOX_EVENTS_H

#include "toolbox/opaque.h"

TB_EXTERN_C_BEGIN

typedef UInt16 EventMask;
enum {
  mDownMask = 1 << mouseDown,
  mUpMask = 1 << mouseUp,
  keyDownMask = 1 << keyDown,
  keyUpMask = 1 << keyUp,
  autoKeyMask = 1 << autoKey,
  updateMask = 1 << updateEvt,
  diskMask = 1 << diskEvt,
  activMask = 1 << activateEvt,
  highLevelEventMask = 0x0400,
  osMask = 1 << osEvt,
  everyEvent = 0xFFFF
};
enum { evtNotEnb = 1, queueFull = -1 };

/* Ticks of 1/60 second since the library started, or the virtual clock. */
TB_API UInt32 TickCount(void);
/* Waits numTicks: the virtual clock moves on by numTicks; the real clock is
 * slept on. finalTicks (may be NULL) receives TickCount afterwards. No
 * source is asked for input meanwhile. */
TB_API void Delay(UInt32 numTicks, UInt32* finalTicks);

/* The mouse location in the current port's local coordinates (global
 * coordinates when no port is current). While the button is down, each
 * call first polls for input (see above). */
TB_API void GetMouse(Point* mouseLoc);
/* Whether the button is down, after a poll while it is down. */
TB_API Boolean Button(void);
/* True while the button is still down from the press being tracked: false
 * once the release has been applied (its mouse-up then waits in the queue)
 * and while a mouse-up or mouse-down event waits in the queue. A mouse-up
 * posted straight into the queue is applied here (the mouse moves to its
 * location, the button goes up) and stays in the queue. */
TB_API Boolean StillDown(void);
/* As StillDown, but once the button is up the waiting mouse-up event is
 * taken out of the queue. */
TB_API Boolean WaitMouseUp(void);
/* The modifier keys and button (EventRecord modifiers bits) of the input
 * last taken. */
TB_API UInt32 GetCurrentKeyModifiers(void);

/* The queue. Events come out in the order they went in, except that a
 * window's update event (a newly shown window gets one) comes before any
 * null event and after the events already queued. */
/* Takes the first queued event whose kind is in eventMask. When none is
 * queued: a pending update event, else one poll of the sources, else a null
 * event. Answers false for a null event (theEvent still filled: where, when,
 * modifiers). Unknown kinds posted or made by a source come out as they
 * are. */
TB_API Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent);
/* As GetNextEvent, but when nothing is there it polls the sources once per
 * tick for up to `sleep` ticks (at least one), and on the virtual clock the
 * null event comes after those ticks have passed. mouseRgn is not read. */
TB_API Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, UInt32 sleep, RgnHandle mouseRgn);
/* The event GetNextEvent would answer, left in the queue; no source is
 * polled. false (and a null event) when none is there. */
TB_API Boolean EventAvail(EventMask eventMask, EventRecord* theEvent);
/* Queues an event of kind eventNum with message eventMsg, the current mouse
 * location, ticks and modifiers. noErr; queueFull when the queue holds its
 * maximum of events (the oldest is then dropped to make room). */
TB_API OSErr PostEvent(EventKind eventNum, UInt32 eventMsg);
/* Removes queued events whose kind is in whichMask, stopping at the first
 * event whose kind is in stopMask. */
TB_API void FlushEvents(EventMask whichMask, EventMask stopMask);

/* Longest time between a mouse-up and the next mouse-down of a double
 * click, and the caret's blink interval, both in ticks. The largest
 * distance between the two presses of a double click is
 * TBGetDoubleClickDistance (tbhost.h). */
TB_API UInt32 GetDblTime(void);
TB_API UInt32 GetCaretTime(void);

TB_EXTERN_C_END

#endif
