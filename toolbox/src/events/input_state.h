// The Event Manager's one place for input: the clock, the mouse and the
// button, the queue, the attached sources, and the history double clicks
// are judged by. Other managers reach it through these calls.
#ifndef TOOLBOX_EVENTS_INPUT_STATE_H
#define TOOLBOX_EVENTS_INPUT_STATE_H

#include "toolbox/events.h"

namespace tb {

// The mouse in global coordinates, without polling.
Point GlobalMouse();
bool ButtonIsDown();
// One poll while the button is down: a mouse-up waiting in the queue is
// applied (and stays there); otherwise the sources are asked for a step.
// The virtual clock moves one tick either way.
void PollWhileDown();
// The window gets an update event before the next null event.
void RequestUpdate(WindowRef window);

}  // namespace tb

#endif
