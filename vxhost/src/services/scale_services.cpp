// Entries of the host's vertical scale control. Not served yet.
#include "src/services/entry_call.h"

namespace vxhost {
namespace entries {

namespace {
// Local to this source file through the unnamed namespace, so it does not clash with the kFamily
// of the dialog and drawing entries.
constexpr char kFamily[] = "scales";
}

void HostSetScaleRange(const EntryCall& call, VXScaleRef, double, double) { call.unavailable(kFamily); }
// Writes neither of the two doubles, so their contents are not a range to read after the call.
void HostGetScaleRange(const EntryCall& call, VXScaleRef, double*, double*) { call.unavailable(kFamily); }
void HostSetScaleOption(const EntryCall& call, VXScaleRef, SInt32, Boolean) { call.unavailable(kFamily); }
void HostSetScaleBounds(const EntryCall& call, VXScaleRef, const Rect*, Boolean, SInt16) { call.unavailable(kFamily); }
// Has no return statement, like HostNewScale, HostScaleClick and HostScaleCursor below, and so
// depends on call.unavailable not returning.
ScaleAxisPoint HostGetScaleAxisPoint(const EntryCall& call, VXScaleRef) { call.unavailable(kFamily); }
void HostSetScaleUnits(const EntryCall& call, VXScaleRef, const ScaleUnits*) { call.unavailable(kFamily); }
void HostSetScaleChannelInfo(const EntryCall& call, VXScaleRef, const ChannelInfoRecord*, Boolean) {
  call.unavailable(kFamily);
}
VXScaleRef HostNewScale(const EntryCall& call, const Rect*, double, double, Boolean, Boolean) {
  call.unavailable(kFamily);
}
void HostDisposeScale(const EntryCall& call, VXScaleRef) { call.unavailable(kFamily); }
void HostDrawScale(const EntryCall& call, VXScaleRef, Boolean) { call.unavailable(kFamily); }
SInt16 HostScaleClick(const EntryCall& call, VXScaleRef, const EventRecord*) { call.unavailable(kFamily); }
SInt16 HostScaleCursor(const EntryCall& call, Point, VXScaleRef) { call.unavailable(kFamily); }
// The four pointers take results by their types, but the body leaves what they point to as it was.
void HostGetScaleMapping(const EntryCall& call, VXScaleRef, ScaleUnits*, ScaleLabels*, double*, double*) {
  call.unavailable(kFamily);
}

}  // namespace entries
}  // namespace vxhost
