// Every entry of the host service table, by its name, in slot order, and the
// table filled from the one list in vxabi/host_table.h.
//
// Each entry finds the host it serves with ActiveHost() and checks what the
// extension hands it: a handle, pointer, store or message id the host never
// gave, an unlock without a lock, a null record. Such a call is reported as
// "extension misbehaving: <entry>: <why>" and answered as harmlessly as the
// entry allows; nothing is thrown back into the extension for it. The
// dialog, drawing and scale entries are not served yet: each throws a
// ServiceUnavailable naming itself, which the extension's catch-all turns
// into its own message.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/host_state.h"
#include "toolbox/resources.h"

namespace vxhost {

namespace {

// The identifier of the extension's one computed function; 0 is "none".
constexpr SInt16 kFunctionId = 1;
// Kept apart from 0, which HostGetChannelFunction answers for a channel without a function. A
// look-up by name that finds nothing answers -1 instead.
constexpr SInt16 kNoSuchFunction = -1;

// Gives each entry its host as a reference, so callers need no null test of their own. The entry
// name is passed along only for the messages.
HostState& Serving(const char* entry) {
  HostState* host = ActiveHost();
  if (!host) {
    // Only reachable by code that kept the table and called it outside any
    // call of the host; there is no host left to answer for.
    std::fprintf(stderr, "vxhost: %s was called while no host call was running; stopping\n", entry);
    // Without a host there is no HostState to report through and nothing valid to return as a
    // reference, so the process ends here.
    std::abort();
  }
  // Runs before the caller gets the reference, so an entry touches no host state until the thread
  // has been checked.
  host->checkMainThread(entry);
  return *host;
}

// Being [[noreturn]] is what lets the entries below that have a result type consist of this one
// call and no return statement. For HostNewScale and "scales" the text reads "vxhost: HostNewScale
// is not available yet: this host does not serve scales yet".
[[noreturn]] void Unavailable(const char* entry, const char* family) {
  const std::string text = std::string("vxhost: ") + entry + " is not available yet: this host does not serve " +
                           family + " yet";
  HostState& host = Serving(entry);
  // The text goes to the diagnostics before the throw, so it is kept even when the extension's
  // catch-all swallows the exception.
  host.diagnostic(text);
  throw ServiceUnavailable(text);
}

// Answers true when the pointer may be used. Callers join these checks with ||, so the first one
// that fails makes the only report and the entry returns at once.
bool NullChecked(HostState& host, const void* p, const char* entry, const char* what) {
  if (p) return true;
  host.report(entry, std::string(what) + " is null");
  return false;
}

// A store reference is only compared with the one token and is not followed, so even a wild value
// can be checked and printed without reading through it.
bool StoreChecked(HostState& host, VXStoreRef store, const char* entry) {
  if (store == StoreToken()) return true;
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(store));
  host.report(entry, std::string("store reference ") + text + " was never given by the host");
  return false;
}

// Unlike the two checks above, this one reports nothing: a channel or block out of range counts as
// an ordinary question, which callers answer with null or false.
bool ValidPlace(HostState& host, SInt16 channel, SInt16 block) {
  return host.store.validChannel(channel) && host.store.validBlock(block);
}

// Reading a block can fail (a file gone, a short read). The error ends the
// extension's call through its catch-all, as a failing service does; the
// host keeps the text so that the operation that made the call fails too.
template <typename F>
auto Reading(HostState& host, F&& f) -> decltype(f()) {
  try {
    // The decltype(f()) result keeps a reference a reference. HostLockSourceBlock relies on this:
    // it must raise the lock count of the store's own Samples, not of a copy.
    return f();
  } catch (const std::exception& e) {
    host.diagnostic(std::string("vxhost: ") + e.what());
    // Only the first failure is kept. A later one, often a consequence of the first, still reaches
    // the diagnostics but does not replace the text.
    if (host.pendingFailure.empty()) host.pendingFailure = e.what();
    // Whatever standard exception came in, a HostError goes out, so callers need to know only that
    // one type.
    throw HostError(e.what());
  }
}

// Reports a wrong id but has no result, so callers carry on and serve the call as if the id had
// been right.
void CheckExtensionId(HostState& host, SInt16 extensionId, const char* entry) {
  if (extensionId != host.extensionId)
    host.report(entry, "extension id " + std::to_string(extensionId) + " is not the id " +
                           std::to_string(host.extensionId) + " the host gave");
}

// Shared by the recorded and the computed family. The caller looks the samples up and passes null
// when there are none, which is reported just like a count of zero. After one lock, the first
// unlock brings the count from 1 to 0 and a second is reported, so the count does not go negative
// here.
void Unlock(HostState& host, Store::Samples* samples, const char* entry, SInt16 channel, SInt16 block) {
  if (!samples || samples->locks <= 0) {
    host.report(entry, "channel " + std::to_string(channel) + " block " + std::to_string(block) +
                           " is not locked");
    return;
  }
  --samples->locks;
  // Keeps reportedLocks from exceeding locks. With 2 locks, both reported, an unlock leaves 1 and
  // 1; with 3 locks and 1 reported it leaves 2 and 1. Without this, a lock taken later could pass
  // for one already reported.
  samples->reportedLocks = std::min(samples->reportedLocks, samples->locks);
}

}  // namespace

namespace entries {

// ---- messages ---------------------------------------------------------------

SInt32 HostRegisterMessageSwapper(UInt16 messageId, VXMessageSwapProc proc) {
  return Serving("HostRegisterMessageSwapper").messages.registerSwapper(messageId, proc);
}

void HostBroadcastMessageValue(UInt16 messageId, SInt32 channel, SInt16 value) {
  Serving("HostBroadcastMessageValue").messages.broadcastValue(messageId, channel, value);
}

// ---- drawing helpers --------------------------------------------------------

void HostDrawIndicator(SInt16, SInt16, SInt16, SInt16, SInt16) { Unavailable("HostDrawIndicator", "drawing"); }
void HostHiliteRect(const Rect*) { Unavailable("HostHiliteRect", "drawing"); }
void HostHiliteRegion(RgnHandle) { Unavailable("HostHiliteRegion", "drawing"); }
void HostDrawInsetFrame(const Rect*, SInt16, Boolean) { Unavailable("HostDrawInsetFrame", "drawing"); }

// ---- dialogs and items ------------------------------------------------------

DialogRef HostGetNewDialog(SInt16) { Unavailable("HostGetNewDialog", "dialogs"); }
void HostModalDialog(ModalFilterUPP, SInt16*) { Unavailable("HostModalDialog", "dialogs"); }

// Unlike its neighbours in this group, this entry is served: the Pascal string is turned into
// UTF-8 and handed to the host's showError.
void HostShowErrorMessage(ConstStr255Param message) {
  HostState& host = Serving("HostShowErrorMessage");
  if (!NullChecked(host, message, "HostShowErrorMessage", "the message")) return;
  host.showError(PStrToUtf8(message));
}

void HostSubstituteParamText(unsigned char*, ConstStr255Param) { Unavailable("HostSubstituteParamText", "dialogs"); }
void HostFlashButton(DialogRef, SInt16) { Unavailable("HostFlashButton", "dialogs"); }
Rect HostGetItemRect(DialogRef, SInt16) { Unavailable("HostGetItemRect", "dialogs"); }
void HostSetItemText(DialogRef, SInt16, ConstStr255Param) { Unavailable("HostSetItemText", "dialogs"); }
Str255Value HostGetItemText(DialogRef, SInt16) { Unavailable("HostGetItemText", "dialogs"); }
void HostEnableItem(DialogRef, SInt16, Boolean) { Unavailable("HostEnableItem", "dialogs"); }
void HostSetItemFlag(DialogRef, SInt16, Boolean) { Unavailable("HostSetItemFlag", "dialogs"); }
void HostSetItemValue(DialogRef, SInt16, SInt16) { Unavailable("HostSetItemValue", "dialogs"); }
SInt16 HostGetItemValue(DialogRef, SInt16) { Unavailable("HostGetItemValue", "dialogs"); }
void HostUserItemProcOne(DialogRef, SInt16) { Unavailable("HostUserItemProcOne", "dialogs"); }
void HostUserItemProcTwo(DialogRef, SInt16) { Unavailable("HostUserItemProcTwo", "dialogs"); }
void HostSetItemDrawProc(DialogRef, SInt16, VXUserItemProc) { Unavailable("HostSetItemDrawProc", "dialogs"); }
void HostBeginModal(DialogRef) { Unavailable("HostBeginModal", "dialogs"); }
void HostEndModal(DialogRef) { Unavailable("HostEndModal", "dialogs"); }
void HostSetCursorKind(SInt16) { Unavailable("HostSetCursorKind", "dialogs"); }

// ---- busy, idle, information --------------------------------------------------

void HostIdleProgress(SInt16) { ++Serving("HostIdleProgress").idleCalls; }

// A depth and not a flag, so busy sections can nest: two calls of HostBeginBusy need two of
// HostEndBusy before the depth is 0 again.
void HostBeginBusy() { ++Serving("HostBeginBusy").busyDepth; }

void HostEndBusy() {
  HostState& host = Serving("HostEndBusy");
  // Tested before the decrement, so an extra call leaves the depth at 0 and does not spoil the
  // next pair.
  if (host.busyDepth == 0) {
    host.report("HostEndBusy", "called without HostBeginBusy");
    return;
  }
  --host.busyDepth;
}

SInt32 HostGetInfo(SInt16 selector) {
  HostState& host = Serving("HostGetInfo");
  switch (selector) {
    case 1539: return host.store.channelCount();
    // Does not fall through into the default, because Unavailable never returns. The selector is
    // part of the name passed, so the message tells which question could not be answered.
    case 201: Unavailable("HostGetInfo(201)", "dialogs and their standard modal filter");
    default: return 0;  // this host has nothing to say on other selectors
  }
}

Boolean HostIsDoubleClick(const EventRecord*) { Unavailable("HostIsDoubleClick", "dialogs"); }
void HostTrackMouse(double, Point*) { Unavailable("HostTrackMouse", "dialogs"); }
void HostAttachWindowHelp(WindowRef, ConstStr255Param, OSType, SInt16, SInt16, SInt32) {
  Unavailable("HostAttachWindowHelp", "dialogs");
}

// ---- memory -----------------------------------------------------------------

Handle HostNewHandle(SInt32 size) { return Serving("HostNewHandle").memory.newHandle(size); }
Ptr HostNewPtr(SInt32 size) { return Serving("HostNewPtr").memory.newPtr(size); }
// Locking and unlocking share one method of the host's memory, and the flag tells them apart. The
// entry name goes with the handle so that a complaint can name the call that was made.
void HostLockHandle(Handle handle) { Serving("HostLockHandle").memory.lock(handle, true, "HostLockHandle"); }
void HostUnlockHandle(Handle handle) { Serving("HostUnlockHandle").memory.lock(handle, false, "HostUnlockHandle"); }
void HostDisposePtr(Ptr pointer) { Serving("HostDisposePtr").memory.disposePtr(pointer, "HostDisposePtr"); }
void HostDisposeHandle(Handle handle) {
  Serving("HostDisposeHandle").memory.disposeHandle(handle, "HostDisposeHandle");
}

void HostCopyBytes(const void* source, void* destination, SInt32 count) {
  HostState& host = Serving("HostCopyBytes");
  // Must come before the cast to size_t below, which would turn a count of -1 into the largest
  // size there is.
  if (count < 0) {
    host.report("HostCopyBytes", "count " + std::to_string(count) + " is negative");
    return;
  }
  // Tested ahead of the pointers, so copying nothing is accepted silently even when one or both of
  // them are null.
  if (count == 0) return;
  if (!NullChecked(host, source, "HostCopyBytes", "the source") ||
      !NullChecked(host, destination, "HostCopyBytes", "the destination"))
    return;
  // memmove and not memcpy, because the extension may pass ranges that overlap.
  std::memmove(destination, source, static_cast<size_t>(count));
}

SInt8 HostGetHandleState(Handle handle) {
  // Starts at 0 so that the answer is defined even if getState leaves it unwritten.
  uint8_t state = 0;
  Serving("HostGetHandleState").memory.getState(handle, &state, "HostGetHandleState");
  // Only the type changes, the bits stay: a state of 0x80 leaves as -128, and HostSetHandleState
  // turns -128 back into 0x80.
  return static_cast<SInt8>(state);
}

void HostSetHandleState(Handle handle, SInt8 state) {
  Serving("HostSetHandleState").memory.setState(handle, static_cast<uint8_t>(state), "HostSetHandleState");
}

// ---- units and text -----------------------------------------------------------

void HostGetDefaultUnits(SInt16 kind, SInt16 variant, ChannelUnits* units) {
  HostState& host = Serving("HostGetDefaultUnits");
  // A null record is the one case in which nothing is written. An unknown pair is reported and the
  // record is still filled, so the extension does not go on with an uninitialised one.
  if (!NullChecked(host, units, "HostGetDefaultUnits", "the units record")) return;
  if (kind != 8 || variant != 1)
    host.report("HostGetDefaultUnits", "(" + std::to_string(kind) + ", " + std::to_string(variant) +
                                           ") is not a pair this host knows; answered (8, 1)");
  *units = DefaultUnits();
}

void HostFormatValue(double value, const ChannelUnits* units, Boolean withUnit, Boolean scaled,
                     unsigned char* text) {
  HostState& host = Serving("HostFormatValue");
  if (!NullChecked(host, units, "HostFormatValue", "the units record") ||
      !NullChecked(host, text, "HostFormatValue", "the text buffer"))
    return;
  // The limit of 256 is a Pascal string at its longest, one length byte and 255 bytes of text. The
  // caller's buffer has to be that large; its size cannot be checked here.
  Utf8ToPStr(FormatValue(value, *units, withUnit != 0, scaled != 0), text, 256);
}

void HostFormatValueEx(double value, const ScaleUnits* units, Boolean valueInUnits, Boolean withUnit,
                       Boolean convert, unsigned char* text) {
  HostState& host = Serving("HostFormatValueEx");
  if (!NullChecked(host, units, "HostFormatValueEx", "the units record") ||
      !NullChecked(host, text, "HostFormatValueEx", "the text buffer"))
    return;
  Utf8ToPStr(FormatValueEx(value, *units, valueInUnits != 0, withUnit != 0, convert != 0), text, 256);
}

void HostDrawStringAt(ConstStr255Param, SInt16, SInt16, SInt16) { Unavailable("HostDrawStringAt", "drawing"); }
void HostDrawStringInRect(ConstStr255Param, const Rect*, SInt16) { Unavailable("HostDrawStringInRect", "drawing"); }

// ---- scale control ------------------------------------------------------------

void HostSetScaleRange(VXScaleRef, double, double) { Unavailable("HostSetScaleRange", "scales"); }
void HostGetScaleRange(VXScaleRef, double*, double*) { Unavailable("HostGetScaleRange", "scales"); }
void HostSetScaleOption(VXScaleRef, SInt32, Boolean) { Unavailable("HostSetScaleOption", "scales"); }
void HostSetScaleBounds(VXScaleRef, const Rect*, Boolean, SInt16) { Unavailable("HostSetScaleBounds", "scales"); }
ScaleAxisPoint HostGetScaleAxisPoint(VXScaleRef) { Unavailable("HostGetScaleAxisPoint", "scales"); }
void HostSetScaleUnits(VXScaleRef, const ScaleUnits*) { Unavailable("HostSetScaleUnits", "scales"); }
void HostSetScaleChannelInfo(VXScaleRef, const ChannelInfoRecord*, Boolean) {
  Unavailable("HostSetScaleChannelInfo", "scales");
}
VXScaleRef HostNewScale(const Rect*, double, double, Boolean, Boolean) { Unavailable("HostNewScale", "scales"); }
void HostDisposeScale(VXScaleRef) { Unavailable("HostDisposeScale", "scales"); }
void HostDrawScale(VXScaleRef, Boolean) { Unavailable("HostDrawScale", "scales"); }
SInt16 HostScaleClick(VXScaleRef, const EventRecord*) { Unavailable("HostScaleClick", "scales"); }
SInt16 HostScaleCursor(Point, VXScaleRef) { Unavailable("HostScaleCursor", "scales"); }

// Answers twice: the exact code through the pointer and a plain yes or no as the result. When an
// argument is null the result is false and the code field is not written.
Boolean HostEvaluateConversion(UnitConversion* conversion, const ChannelUnits* units, SInt16* code) {
  HostState& host = Serving("HostEvaluateConversion");
  if (!NullChecked(host, code, "HostEvaluateConversion", "the code field") ||
      !NullChecked(host, conversion, "HostEvaluateConversion", "the conversion") ||
      !NullChecked(host, units, "HostEvaluateConversion", "the units record"))
    return false;
  *code = EvaluateConversion(*conversion, *units, &host.store);
  // Derived from the code just stored, so the two answers cannot disagree.
  return *code == kConversionAccepted;
}

void HostGetScaleMapping(VXScaleRef, ScaleUnits*, ScaleLabels*, double*, double*) {
  Unavailable("HostGetScaleMapping", "scales");
}

void HostBroadcastMessageData(SInt16 messageId, SInt32 channel, const void* data) {
  Serving("HostBroadcastMessageData").messages.broadcastData(messageId, channel, data);
}

// Reads in two steps: first the address held in the payload field, then the disk record at that
// address. A null at any stage gives paramErr and leaves the conversion as it was.
SInt32 HostConvertDiskUnits(const void* source, UnitConversion* conversion) {
  HostState& host = Serving("HostConvertDiskUnits");
  // The source is the message record's payload field, which holds the
  // address of the disk record; the field need not be aligned.
  if (!NullChecked(host, source, "HostConvertDiskUnits", "the source") ||
      !NullChecked(host, conversion, "HostConvertDiskUnits", "the conversion"))
    return paramErr;
  const void* address = nullptr;
  // Copies the bytes of the pointer itself. Reading it through a cast pointer would need the field
  // to be aligned.
  std::memcpy(&address, source, sizeof address);
  if (!NullChecked(host, address, "HostConvertDiskUnits", "the disk record the source names")) return paramErr;
  VXDiskSetUnitConvertRec record;
  // The record is copied to a local too, so it may lie at any address, and the conversion works on
  // the copy and not on the extension's memory.
  std::memcpy(&record, address, sizeof record);
  // The assignment below replaces the whole conversion, this byte included. Saving it and putting
  // it back keeps whatever the extension had there.
  const UInt8 untouched = conversion->unused45;
  *conversion = FromDiskRecord(record);
  conversion->unused45 = untouched;
  return noErr;
}

// ---- sample store -------------------------------------------------------------

SInt32 HostBlockPosToTick(VXStoreRef store, const BlockPos* position) {
  HostState& host = Serving("HostBlockPosToTick");
  if (!StoreChecked(host, store, "HostBlockPosToTick") ||
      !NullChecked(host, position, "HostBlockPosToTick", "the position"))
    return 0;
  const SInt16 block = position->block;
  // The block after the last starts where the recording ends.
  if (block == host.store.lastBlock() + 1) return host.store.totalTicks() + position->offset;
  if (!host.store.validBlock(block)) return 0;
  return host.store.layout(block).startTick + position->offset;
}

SInt16 HostTickToBlock(VXStoreRef store, SInt32 tick) {
  HostState& host = Serving("HostTickToBlock");
  if (!StoreChecked(host, store, "HostTickToBlock")) return 0;
  return host.store.tickToBlock(tick);
}

// A place that does not exist gives null and takes no lock. Each handle returned adds one lock,
// which one call of HostUnlockSourceBlock gives back.
VXSampleHandle HostLockSourceBlock(VXStoreRef store, SInt16 channel, SInt16 block) {
  HostState& host = Serving("HostLockSourceBlock");
  if (!StoreChecked(host, store, "HostLockSourceBlock") || !ValidPlace(host, channel, block)) return nullptr;
  Store::Samples& samples = Reading(host, [&]() -> Store::Samples& { return host.store.recorded(channel, block); });
  // Counted only after the read has succeeded, so a failed read leaves no lock behind.
  ++samples.locks;
  // The handle is the address of the master pointer inside the store's Samples object, so it is
  // good only as long as that object stays in place.
  return &samples.master;
}

void HostUnlockSourceBlock(VXStoreRef store, SInt16 channel, SInt16 block) {
  HostState& host = Serving("HostUnlockSourceBlock");
  if (!StoreChecked(host, store, "HostUnlockSourceBlock")) return;
  // Uses find() and not recorded(), since an unlock has no reason to read a block. If nothing is
  // found, Unlock reports the block as not locked.
  Unlock(host, host.store.find(SampleFamily::kRecorded, channel, block), "HostUnlockSourceBlock", channel, block);
}

// Answers from the channel's settings without computing anything. True therefore does not mean
// that samples exist already; HostLockComputedBlock has them made.
Boolean HostComputedBlockHasData(VXStoreRef store, SInt16 channel, SInt16 block) {
  HostState& host = Serving("HostComputedBlockHasData");
  if (!StoreChecked(host, store, "HostComputedBlockHasData")) return false;
  return ValidPlace(host, channel, block) && host.settingsOf(channel) != nullptr;
}

// Computes on demand and then locks. Null means that no lock was taken, so only a handle that is
// not null is to be matched by HostUnlockComputedBlock.
VXSampleHandle HostLockComputedBlock(VXStoreRef store, SInt16 channel, SInt16 block) {
  HostState& host = Serving("HostLockComputedBlock");
  if (!StoreChecked(host, store, "HostLockComputedBlock") || !ValidPlace(host, channel, block) ||
      !host.function(channel))
    return nullptr;
  // The set holds the channel and block pairs now being computed. Without this test a function
  // that asks for its own output would start the same computation again from within itself.
  // Another block of the same channel passes.
  if (host.computing.count({channel, block})) {
    host.report("HostLockComputedBlock", "channel " + std::to_string(channel) + " block " + std::to_string(block) +
                                             " is being computed by this very call; its computed samples do not "
                                             "exist yet");
    return nullptr;
  }
  try {
    host.compute(channel, block);
  } catch (const HostError& e) {
    // A HostError becomes a diagnostic and a null handle, so the extension can go on. Exceptions
    // of other types are not caught here and travel on.
    host.diagnostic(std::string("vxhost: ") + e.what());
    return nullptr;
  }
  // Looked up only after compute(), which is what brings the samples into being. It may still find
  // none, and then the answer is null.
  Store::Samples* samples = host.store.find(SampleFamily::kComputed, channel, block);
  if (!samples) return nullptr;
  ++samples->locks;
  return &samples->master;
}

void HostUnlockComputedBlock(VXStoreRef store, SInt16 channel, SInt16 block) {
  HostState& host = Serving("HostUnlockComputedBlock");
  if (!StoreChecked(host, store, "HostUnlockComputedBlock")) return;
  Unlock(host, host.store.find(SampleFamily::kComputed, channel, block), "HostUnlockComputedBlock", channel,
         block);
}

SInt16 HostGetBlockLength(VXStoreRef store, SInt16 block) {
  HostState& host = Serving("HostGetBlockLength");
  if (!StoreChecked(host, store, "HostGetBlockLength") || !host.store.validBlock(block)) return 0;
  // The result has 16 bits, so lengths up to 32767 pass unchanged.
  return static_cast<SInt16>(host.store.layout(block).length);
}

void HostGetComputedUnits(VXStoreRef store, SInt16 channel, SInt16 block, ChannelUnits* units) {
  HostState& host = Serving("HostGetComputedUnits");
  if (!StoreChecked(host, store, "HostGetComputedUnits") ||
      !NullChecked(host, units, "HostGetComputedUnits", "the units record"))
    return;
  // The units belong to the channel's function, so the block number plays no part. A channel
  // without a function gets the default units.
  const ChannelFunction* f = host.function(channel);
  *units = f ? f->outputUnits : DefaultUnits();
}

// The number is that of the last block itself, not one past it; HostBlockPosToTick counts on this
// when it accepts the block after it.
SInt16 HostGetLastBlock(VXStoreRef store) {
  HostState& host = Serving("HostGetLastBlock");
  if (!StoreChecked(host, store, "HostGetLastBlock")) return 0;
  return host.store.lastBlock();
}

SInt16 HostGetBlockGroup(VXStoreRef store, SInt16 block) {
  HostState& host = Serving("HostGetBlockGroup");
  if (!StoreChecked(host, store, "HostGetBlockGroup") || !host.store.validBlock(block)) return 0;
  return host.store.layout(block).group;
}

Boolean HostSourceBlockHasData(VXStoreRef store, SInt16 channel, SInt16 block) {
  HostState& host = Serving("HostSourceBlockHasData");
  if (!StoreChecked(host, store, "HostSourceBlockHasData")) return false;
  // Every place within the recording counts as having data. Nothing is read to find out, so
  // locking the block can still fail.
  return ValidPlace(host, channel, block);
}

void HostGetSourceUnits(VXStoreRef store, SInt16 channel, SInt16 block, ChannelUnits* units) {
  HostState& host = Serving("HostGetSourceUnits");
  if (!StoreChecked(host, store, "HostGetSourceUnits") ||
      !NullChecked(host, units, "HostGetSourceUnits", "the units record"))
    return;
  *units = host.store.sourceUnits(channel, block);
}

// ---- selections ---------------------------------------------------------------

Boolean HostSelectionIsValid(const SelectionRecord* selection) {
  HostState& host = Serving("HostSelectionIsValid");
  if (!NullChecked(host, selection, "HostSelectionIsValid", "the selection")) return false;
  return (selection->flags & kSelectionValid) != 0;
}

// Needs an end strictly after the start. Ticks 10 to 20 are a range, 10 to 10 is a point for
// HostSelectionHasPoint, and 20 to 10 is neither.
Boolean HostSelectionHasRange(const SelectionRecord* selection) {
  HostState& host = Serving("HostSelectionHasRange");
  if (!NullChecked(host, selection, "HostSelectionHasRange", "the selection")) return false;
  return (selection->flags & kSelectionValid) && selection->endTick > selection->startTick;
}

Boolean HostSelectionHasPoint(const SelectionRecord* selection) {
  HostState& host = Serving("HostSelectionHasPoint");
  if (!NullChecked(host, selection, "HostSelectionHasPoint", "the selection")) return false;
  return (selection->flags & kSelectionValid) && selection->endTick == selection->startTick;
}

Boolean HostSelectionIsPrimary(const SelectionRecord* selection) {
  HostState& host = Serving("HostSelectionIsPrimary");
  if (!NullChecked(host, selection, "HostSelectionIsPrimary", "the selection")) return false;
  // The primary flag counts only together with the valid flag, so an invalid selection is not
  // primary whatever else its flags say.
  return (selection->flags & kSelectionValid) && (selection->flags & kSelectionPrimary);
}

SelectionRecord HostGetSelection() {
  HostState& host = Serving("HostGetSelection");
  // A copy, so setting or clearing the primary flag below does not alter the host's own record.
  // The flag always follows primaryInEffect, whatever the stored record holds.
  SelectionRecord record = host.primarySelection;
  if (host.primaryInEffect)
    record.flags |= kSelectionPrimary;
  else
    record.flags &= ~kSelectionPrimary;
  return record;
}

// Handed out as stored; the primary flag is not adjusted as it is in HostGetSelection.
SelectionRecord HostGetAltSelection() { return Serving("HostGetAltSelection").altSelection; }

// ---- channels -----------------------------------------------------------------

void HostSetPenColor(SInt16) { Unavailable("HostSetPenColor", "drawing"); }

void HostGetChannelInfo(SInt16 channel, ChannelInfoRecord* info) {
  HostState& host = Serving("HostGetChannelInfo");
  if (!NullChecked(host, info, "HostGetChannelInfo", "the info record")) return;
  // Clears the fields that are not filled below as well, and makes the answer for a channel that
  // does not exist a record of zeros.
  std::memset(info, 0, sizeof *info);
  if (!host.store.validChannel(channel)) {
    host.report("HostGetChannelInfo", "channel " + std::to_string(channel) + " does not exist");
    return;
  }
  // The record describes a whole channel while units are asked for by block, so block 1 stands for
  // all of them.
  const ChannelUnits units = host.store.sourceUnits(channel, 1);
  info->channel = channel;
  Utf8ToPStr(host.store.channelTitle(channel), info->title, sizeof info->title);
  std::memcpy(info->unitName, units.unitName, sizeof info->unitName);
  info->rangeHigh = units.rangeHigh;
  info->rangeLow = units.rangeLow;
  info->decimalPlaces = units.decimalPlaces;
}

// There is only one function, so the answer is either kFunctionId or 0, depending on whether the
// channel has it.
SInt16 HostGetChannelFunction(SInt16 channel) {
  return Serving("HostGetChannelFunction").function(channel) ? kFunctionId : 0;
}

// The caller must supply room for two doubles: the upper end goes first, the lower second. A
// function's own range takes precedence over a display range.
void HostGetChannelRange(SInt16 channel, double* range) {
  HostState& host = Serving("HostGetChannelRange");
  if (!NullChecked(host, range, "HostGetChannelRange", "the range")) return;
  if (const ChannelFunction* f = host.function(channel)) {
    range[0] = f->rangeUpper;
    range[1] = f->rangeLower;
    return;
  }
  // find() and not operator[], so that asking for a range does not create one. A channel without
  // an entry gets plus and minus kFullScale.
  auto it = host.displayRanges.find(channel);
  range[0] = it == host.displayRanges.end() ? kFullScale : it->second.first;
  range[1] = it == host.displayRanges.end() ? -kFullScale : it->second.second;
}

void HostSetChannelRange(SInt16 channelFromZero, double upper, double lower) {
  HostState& host = Serving("HostSetChannelRange");
  // This entry counts channels from 0, while HostGetChannelRange passes its number on unshifted. A
  // range set here for channel 0 is read back there as channel 1.
  const SInt16 channel = static_cast<SInt16>(channelFromZero + 1);
  if (!host.store.validChannel(channel)) {
    host.report("HostSetChannelRange", "channel " + std::to_string(channelFromZero) +
                                           " (counted from 0) does not exist");
    return;
  }
  // Writes to the same place that HostGetChannelRange reads. While the channel has a function, its
  // entry in displayRanges is left alone.
  if (ChannelFunction* f = host.function(channel)) {
    f->rangeUpper = upper;
    f->rangeLower = lower;
  } else {
    host.displayRanges[channel] = {upper, lower};
  }
}

void HostGetChannelTitle(SInt16 channel, unsigned char* title) {
  HostState& host = Serving("HostGetChannelTitle");
  if (!NullChecked(host, title, "HostGetChannelTitle", "the title buffer")) return;
  // Emptied first, so a channel that does not exist gives an empty title. That case is not
  // reported here, unlike in HostGetChannelInfo.
  title[0] = 0;
  if (host.store.validChannel(channel)) Utf8ToPStr(host.store.channelTitle(channel), title, 256);
}

// ---- the extension's resources, messages and name -----------------------------

void HostBeginResources(SInt16 extensionId) {
  HostState& host = Serving("HostBeginResources");
  CheckExtensionId(host, extensionId, "HostBeginResources");
  // The current file must be saved before the switch. The list works as a stack, so calls may
  // nest: with file 3 current and file 7 the extension's, two calls save 3 and then 7, and two of
  // HostEndResources restore 7 and then 3.
  host.savedResourceFiles.push_back(CurResFile());
  UseResFile(host.resourceFile);
}

void HostEndResources(SInt16 extensionId) {
  HostState& host = Serving("HostEndResources");
  CheckExtensionId(host, extensionId, "HostEndResources");
  // back() and pop_back() on an empty vector are undefined, so an unmatched call has to leave
  // here, with the current file unchanged.
  if (host.savedResourceFiles.empty()) {
    host.report("HostEndResources", "called without HostBeginResources");
    return;
  }
  UseResFile(host.savedResourceFiles.back());
  host.savedResourceFiles.pop_back();
}

SInt16 HostGetMessageId(SInt16 kind, SInt16 extensionId) {
  HostState& host = Serving("HostGetMessageId");
  CheckExtensionId(host, extensionId, "HostGetMessageId");
  // Ids are signed here but unsigned in the register calls. An id of 40000 would leave as -25536
  // and become 40000 again when passed as a UInt16.
  return static_cast<SInt16>(host.messages.idFor(kind, extensionId));
}

void HostGetExtensionName(SInt16 extensionId, unsigned char* name) {
  HostState& host = Serving("HostGetExtensionName");
  if (!NullChecked(host, name, "HostGetExtensionName", "the name buffer")) return;
  CheckExtensionId(host, extensionId, "HostGetExtensionName");
  Utf8ToPStr(host.extensionName, name, 256);
}

SInt16 HostFindFunctionByName(ConstStr255Param name) {
  HostState& host = Serving("HostFindFunctionByName");
  if (!NullChecked(host, name, "HostFindFunctionByName", "the name")) return kNoSuchFunction;
  const std::string text = PStrToUtf8(name);
  // The extension's name and the function's name both lead to the same id. The comparison is
  // exact, so case and spaces matter.
  return (text == host.extensionName || text == host.functionName) ? kFunctionId : kNoSuchFunction;
}

VXStoreRef HostGetDataStore(SInt16 which) {
  HostState& host = Serving("HostGetDataStore");
  if (which != 1) {
    host.report("HostGetDataStore", "store " + std::to_string(which) + " does not exist; the store is 1");
    return nullptr;
  }
  // The token is what StoreChecked compares against, so the extension must pass it back unchanged
  // to the sample store entries.
  return StoreToken();
}

SInt32 HostRegisterMessageDescriber(UInt16 messageId, VXMessageDescribeProc proc) {
  return Serving("HostRegisterMessageDescriber").messages.registerDescriber(messageId, proc);
}

SInt32 HostRegisterMessageName(UInt16 messageId, CFStringRef name) {
  return Serving("HostRegisterMessageName").messages.registerName(messageId, name);
}

}  // namespace entries

namespace {

// Every call of an entry passes here first, so that a test can make any one
// of them throw (FaultInjection).
void EnterEntry(const char* entry) {
  // The check for a running host and the right thread thus comes before the call is counted.
  HostState& host = Serving(entry);
  FaultInjection& f = host.faults;
  // Counts before comparing, so the first call is number 1. With throwAtEntryCall at 3, the third
  // call throws before the entry itself has done anything. Calls of unserved entries count too.
  if (++f.entryCalls == f.throwAtEntryCall)
    throw InjectedFault(std::string("vxhost: a fault made on purpose: ") + entry + " threw at entry call " +
                        std::to_string(f.entryCalls));
}

}  // namespace

namespace counted {
// Makes a wrapper with the same name and parameters as the entry. Args is the parenthesised
// argument list, and returning the call works for void entries as well, since C++ allows returning
// a void expression.
#define VX_COUNTED_HOST_ENTRY(offset, Result, Name, Params, Args) \
  Result Name Params {                                            \
    EnterEntry(#Name);                                            \
    return entries::Name Args;                                    \
  }
// One wrapper for each line of the list. A name listed there without a matching function in
// entries does not compile.
VX_HOST_ENTRIES(VX_COUNTED_HOST_ENTRY)
#undef VX_COUNTED_HOST_ENTRY
}  // namespace counted

// Built on the first call and shared from then on; the static lives until the program ends, so the
// reference may be kept.
const HostServiceTable& ServiceTable() {
  static const HostServiceTable table = [] {
    // The braces set every slot to null, so a slot that the list does not fill stays null and
    // holds no stray address.
    HostServiceTable t{};
    // The static_cast fails to compile unless the entry has exactly the
    // type that the list declares.
#define VX_FILL_HOST_ENTRY(offset, Result, Name, Params, Args) \
  t.entry[k##Name##Slot] = reinterpret_cast<HostEntry>(static_cast<Name##Proc>(&counted::Name));
    // Each address goes to the slot its name stands for, so HostNewPtr lands at kHostNewPtrSlot
    // whatever the order of the list. The slots share one general type, so a caller must cast back
    // to the entry's own type, such as HostNewPtrProc, before calling.
    VX_HOST_ENTRIES(VX_FILL_HOST_ENTRY)
#undef VX_FILL_HOST_ENTRY
    return t;
  }();
  return table;
}

}  // namespace vxhost
