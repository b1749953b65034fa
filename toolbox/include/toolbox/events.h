/* Event Manager: the clock and the mouse. Their state comes from the host
 * (see tbhost.h): the mouse location and button are what the host last set,
 * and the clock is real time or the host's virtual clock. */
#ifndef TOOLBOX_EVENTS_H
#define TOOLBOX_EVENTS_H

#include "toolbox/opaque.h"

TB_EXTERN_C_BEGIN

/* Ticks of 1/60 second since the library started, or the virtual clock. */
TB_API UInt32 TickCount(void);
/* The mouse location in the current port's local coordinates (global
 * coordinates when no port is current). */
TB_API void GetMouse(Point* mouseLoc);
TB_API Boolean Button(void);
TB_API Boolean StillDown(void);
TB_API Boolean WaitMouseUp(void);

TB_EXTERN_C_END

#endif
