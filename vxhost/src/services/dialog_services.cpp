// Entries of dialogs and their items, the modal loop, the mouse and the
// cursor. Not served yet.
#include "src/services/entry_call.h"

namespace vxhost {
namespace entries {

namespace {
// Handed to call.unavailable by every entry below, so they all name the same family. The unnamed
// namespace keeps the constant local to this source file, which lets the drawing and scale entries
// define a kFamily of their own.
constexpr char kFamily[] = "dialogs";
}

// Promises a DialogRef but has no return statement, so it relies on call.unavailable not coming
// back: running off the end of a function with a result is undefined behaviour. The same holds for
// the entries below that give a Rect, a Str255Value, an SInt16 or a Boolean.
DialogRef HostGetNewDialog(const EntryCall& call, SInt16) { call.unavailable(kFamily); }
// The filter is not called and nothing is stored through the SInt16 pointer. Both parameters are
// unnamed, so a body that serves the entry has to name them first.
void HostModalDialog(const EntryCall& call, ModalFilterUPP, SInt16*) { call.unavailable(kFamily); }
void HostSubstituteParamText(const EntryCall& call, unsigned char*, ConstStr255Param) { call.unavailable(kFamily); }
void HostFlashButton(const EntryCall& call, DialogRef, SInt16) { call.unavailable(kFamily); }
Rect HostGetItemRect(const EntryCall& call, DialogRef, SInt16) { call.unavailable(kFamily); }
void HostSetItemText(const EntryCall& call, DialogRef, SInt16, ConstStr255Param) { call.unavailable(kFamily); }
Str255Value HostGetItemText(const EntryCall& call, DialogRef, SInt16) { call.unavailable(kFamily); }
void HostEnableItem(const EntryCall& call, DialogRef, SInt16, Boolean) { call.unavailable(kFamily); }
void HostSetItemFlag(const EntryCall& call, DialogRef, SInt16, Boolean) { call.unavailable(kFamily); }
void HostSetItemValue(const EntryCall& call, DialogRef, SInt16, SInt16) { call.unavailable(kFamily); }
SInt16 HostGetItemValue(const EntryCall& call, DialogRef, SInt16) { call.unavailable(kFamily); }
void HostUserItemProcOne(const EntryCall& call, DialogRef, SInt16) { call.unavailable(kFamily); }
void HostUserItemProcTwo(const EntryCall& call, DialogRef, SInt16) { call.unavailable(kFamily); }
void HostSetItemDrawProc(const EntryCall& call, DialogRef, SInt16, VXUserItemProc) { call.unavailable(kFamily); }
void HostBeginModal(const EntryCall& call, DialogRef) { call.unavailable(kFamily); }
void HostEndModal(const EntryCall& call, DialogRef) { call.unavailable(kFamily); }
void HostSetCursorKind(const EntryCall& call, SInt16) { call.unavailable(kFamily); }
Boolean HostIsDoubleClick(const EntryCall& call, const EventRecord*) { call.unavailable(kFamily); }
void HostTrackMouse(const EntryCall& call, double, Point*) { call.unavailable(kFamily); }
void HostAttachWindowHelp(const EntryCall& call, WindowRef, ConstStr255Param, OSType, SInt16, SInt16, SInt32) {
  call.unavailable(kFamily);
}

}  // namespace entries
}  // namespace vxhost
