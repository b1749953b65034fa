// Entries of the host's drawing conventions: pen colours, the selection
// highlight, frames, indicator icons and text. Not served yet.
#include "src/services/entry_call.h"

namespace vxhost {
namespace entries {

namespace {
constexpr char kFamily[] = "drawing";
}

void HostDrawIndicator(const EntryCall& call, SInt16, SInt16, SInt16, SInt16, SInt16) { call.unavailable(kFamily); }
void HostHiliteRect(const EntryCall& call, const Rect*) { call.unavailable(kFamily); }
void HostHiliteRegion(const EntryCall& call, RgnHandle) { call.unavailable(kFamily); }
void HostDrawInsetFrame(const EntryCall& call, const Rect*, SInt16, Boolean) { call.unavailable(kFamily); }
void HostDrawStringAt(const EntryCall& call, ConstStr255Param, SInt16, SInt16, SInt16) { call.unavailable(kFamily); }
void HostDrawStringInRect(const EntryCall& call, ConstStr255Param, const Rect*, SInt16) { call.unavailable(kFamily); }
void HostSetPenColor(const EntryCall& call, SInt16) { call.unavailable(kFamily); }

}  // namespace entries
}  // namespace vxhost
