/* Opaque references of the graphics, window, dialog and event managers, and
 * the event record. The managers behind them live in their own headers; these
 * declarations are what other interfaces (such as a host service table) need
 * to name them.
 * Calls are for the main thread only. */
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

/* what: the kind of event. */
enum {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  diskEvt = 7,
  activateEvt = 8,
  osEvt = 15,
  kHighLevelEvent = 23
};
/* message of a key event: the character code in the low byte, the key code
 * above it. An update or activate event's message is its WindowRef. An
 * operating-system event's message carries its kind in the top byte;
 * mouseMovedMessage there means that the mouse moved to `where`. */
enum { charCodeMask = 0x000000FF, keyCodeMask = 0x0000FF00 };
#define osEvtMessageMask 0xFF000000UL
enum { mouseMovedMessage = 0xFA, suspendResumeMessage = 0x01 };
/* modifiers. btnState is set while the mouse button is UP, as on the
 * platform; activeFlag marks an activate (rather than deactivate) event. */
enum {
  activeFlag = 0x0001,
  btnState = 0x0080,
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  alphaLock = 0x0400,
  optionKey = 0x0800,
  controlKey = 0x1000
};
/* Character codes of the named keys. */
enum {
  kNullCharCode = 0x00,
  kHomeCharCode = 0x01,
  kEnterCharCode = 0x03,
  kEndCharCode = 0x04,
  kHelpCharCode = 0x05,
  kBellCharCode = 0x07,
  kBackspaceCharCode = 0x08,
  kTabCharCode = 0x09,
  kLineFeedCharCode = 0x0A,
  kPageUpCharCode = 0x0B,
  kPageDownCharCode = 0x0C,
  kReturnCharCode = 0x0D,
  kFunctionKeyCharCode = 0x10,
  kEscapeCharCode = 0x1B,
  kClearCharCode = 0x1B,
  kLeftArrowCharCode = 0x1C,
  kRightArrowCharCode = 0x1D,
  kUpArrowCharCode = 0x1E,
  kDownArrowCharCode = 0x1F,
  kSpaceCharCode = 0x20,
  kDeleteCharCode = 0x7F
};
/* Key codes (the second byte of a key event's message) of the named keys
 * on the platform's keyboards. The standard handling goes by the character
 * code; these are for sources that make key events. */
enum {
  kVK_Return = 0x24,
  kVK_Tab = 0x30,
  kVK_Space = 0x31,
  kVK_Delete = 0x33,
  kVK_Escape = 0x35,
  kVK_ANSI_KeypadEnter = 0x4C,
  kVK_Home = 0x73,
  kVK_ForwardDelete = 0x75,
  kVK_End = 0x77,
  kVK_LeftArrow = 0x7B,
  kVK_RightArrow = 0x7C,
  kVK_DownArrow = 0x7D,
  kVK_UpArrow = 0x7E
};

/* Modal filter procedures. A ModalFilterUPP is a wrapper made by
 * NewModalFilterUPP (dialogs.h) around the procedure, not the procedure
 * itself: call it only through InvokeModalFilterUPP, which recognises a
 * wrapper that was disposed. */
typedef Boolean (*ModalFilterProcPtr)(DialogRef theDialog, EventRecord* theEvent, DialogItemIndex* itemHit);
typedef struct OpaqueModalFilterUPP* ModalFilterUPP;

#ifdef __cplusplus
static_assert(sizeof(EventRecord) == 16, "EventRecord is 16 bytes");
#else
_Static_assert(sizeof(EventRecord) == 16, "EventRecord is 16 bytes");
#endif

#endif
