/* Opaque references of the graphics, window, dialog and event managers, and
 * the event record. The managers behind them live in their own headers; these
 * declarations are what other interfaces (such as a host service table) need
 * to name them. */
#ifndef TOOLBOX_OPAQUE_H
#define TOOLBOX_OPAQUE_H

#include "toolbox/types.h"

typedef struct OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef struct OpaqueWindowPtr* WindowRef;
typedef WindowRef WindowPtr;
typedef struct OpaqueDialogPtr* DialogRef;
typedef DialogRef DialogPtr;
typedef struct OpaqueRgnHandle* RgnHandle;
/* An offscreen world is a colour port: it goes wherever a CGrafPtr goes. */
typedef CGrafPtr GWorldPtr;

typedef UInt16 EventKind;
typedef UInt16 EventModifiers;
typedef SInt16 DialogItemIndex;

#pragma pack(push, 2)
typedef struct EventRecord {
  EventKind what;
  UInt32 message;
  UInt32 when;
  Point where;
  EventModifiers modifiers;
} EventRecord;
#pragma pack(pop)

enum {
  nullEvent = 0, mouseDown = 1, mouseUp = 2, keyDown = 3, keyUp = 4, autoKey = 5,
  updateEvt = 6, diskEvt = 7, activateEvt = 8, osEvt = 15, kHighLevelEvent = 23
};
enum { charCodeMask = 0x000000FF, keyCodeMask = 0x0000FF00 };
enum { activeFlag = 0x0001, btnState = 0x0080, cmdKey = 0x0100, shiftKey = 0x0200,
       alphaLock = 0x0400, optionKey = 0x0800, controlKey = 0x1000 };

/* Modal filter procedures: on this platform a universal procedure pointer is
 * the procedure pointer itself. */
typedef Boolean (*ModalFilterProcPtr)(DialogRef theDialog, EventRecord* theEvent,
                                      DialogItemIndex* itemHit);
typedef ModalFilterProcPtr ModalFilterUPP;

#ifdef __cplusplus
static_assert(sizeof(EventRecord) == 16, "EventRecord is 16 bytes");
#else
_Static_assert(sizeof(EventRecord) == 16, "EventRecord is 16 bytes");
#endif

#endif
