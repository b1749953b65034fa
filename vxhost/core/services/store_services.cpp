// Entries of the store of recorded data and of the selections: blocks and
// their ticks, groups and lengths, the locks on a block's samples, the units
// of recorded and computed data, and the host's two selections.
#include <algorithm>

#include "core/services/entry_call.h"

namespace vxhost {

namespace {

// Says nothing when the place does not exist: the entries below answer that with null or false,
// not with a report.
bool ValidPlace(HostState& host, SInt16 channel, SInt16 block) {
  return host.store.validChannel(channel) && host.store.validBlock(block);
}

// Reading a block can fail (a file gone, a short read). The error ends the
// extension's call through its catch-all, as a failing service does; the
// host keeps the text so that the operation that made the call fails too.
template <typename F>
auto Reading(HostState& host, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    host.diagnostic(std::string("vxhost: ") + e.what());
    // The first failure is kept; a later one reaches the diagnostics but does not replace it.
    if (host.pendingFailure.empty()) host.pendingFailure = e.what();
    throw HostError(e.what());
  }
}

// Shared by both sample families. The samples are null when the store's lookup found none, which
// is reported like a block without locks, so the count never falls below 0.
void Unlock(const EntryCall& call, Store::Samples* samples, SInt16 channel, SInt16 block) {
  if (!samples || samples->locks <= 0) {
    call.report("channel " + std::to_string(channel) + " block " + std::to_string(block) + " is not locked");
    return;
  }
  --samples->locks;
  // Keeps the reported count from exceeding the locks still held: with 2 locks, both reported, one
  // unlock leaves 1 and 1; with none reported it stays 0.
  samples->reportedLocks = std::min(samples->reportedLocks, samples->locks);
}

}  // namespace

namespace entries {

// ---- sample store -------------------------------------------------------------

SInt32 HostBlockPosToTick(const EntryCall& call, VXStoreRef store, const BlockPos* position) {
  if (!call.givenStore(store) || !call.given(position, "the position")) return 0;
  Store& s = call.host.store;
  // With a last block of 9, block 10 counts from the end of the recording, while block 11 is not
  // valid and gives 0. A block that starts at tick 5000 with offset 20 gives 5020.
  const SInt16 block = position->block;
  // The block after the last starts where the recording ends.
  if (block == s.lastBlock() + 1) return s.totalTicks() + position->offset;
  if (!s.validBlock(block)) return 0;
  return s.layout(block).startTick + position->offset;
}

SInt16 HostTickToBlock(const EntryCall& call, VXStoreRef store, SInt32 tick) {
  if (!call.givenStore(store)) return 0;
  return call.host.store.tickToBlock(tick);
}

VXSampleHandle HostLockSourceBlock(const EntryCall& call, VXStoreRef store, SInt16 channel, SInt16 block) {
  HostState& host = call.host;
  if (!call.givenStore(store) || !ValidPlace(host, channel, block)) return nullptr;
  // The lambda's return type must be spelled as a reference. Deduced, it would be a value, and the
  // lock and the address returned below would belong to a copy instead of the store's samples.
  Store::Samples& samples = Reading(host, [&]() -> Store::Samples& { return host.store.recorded(channel, block); });
  // Counted only after the read has succeeded, so a read that throws leaves no lock behind.
  ++samples.locks;
  // The handle is the address of a field inside the store's own samples, so it is good only as
  // long as they stay where they are. Each lock is to be paid back with one HostUnlockSourceBlock.
  return &samples.master;
}

void HostUnlockSourceBlock(const EntryCall& call, VXStoreRef store, SInt16 channel, SInt16 block) {
  if (!call.givenStore(store)) return;
  // Uses find, not the read that locking goes through, and leaves a place without samples to
  // Unlock to report.
  Unlock(call, call.host.store.find(SampleFamily::kRecorded, channel, block), channel, block);
}

Boolean HostComputedBlockHasData(const EntryCall& call, VXStoreRef store, SInt16 channel, SInt16 block) {
  if (!call.givenStore(store)) return false;
  // Judged from the channel's settings alone; nothing is computed to answer it.
  return ValidPlace(call.host, channel, block) && call.host.settingsOf(channel) != nullptr;
}

VXSampleHandle HostLockComputedBlock(const EntryCall& call, VXStoreRef store, SInt16 channel, SInt16 block) {
  HostState& host = call.host;
  // A channel without a function has no computed samples, which is a plain null and not
  // misbehaviour.
  if (!call.givenStore(store) || !ValidPlace(host, channel, block) || !host.function(channel)) return nullptr;
  // Asking for the block whose computation is under way would start that computation again from
  // within itself, so it is refused before compute is called.
  if (host.computing.count({channel, block})) {
    call.report("channel " + std::to_string(channel) + " block " + std::to_string(block) +
                " is being computed by this very call; its computed samples do not exist yet");
    return nullptr;
  }
  try {
    // Must come before the lookup, which only finds samples and does not make them.
    host.compute(channel, block);
  } catch (const HostError& e) {
    // Unlike a failed read of recorded samples, a HostError here goes no further: the text is kept
    // in the diagnostics and the extension gets null. Other exceptions pass through.
    host.diagnostic(std::string("vxhost: ") + e.what());
    return nullptr;
  }
  Store::Samples* samples = host.store.find(SampleFamily::kComputed, channel, block);
  if (!samples) return nullptr;
  ++samples->locks;
  return &samples->master;
}

void HostUnlockComputedBlock(const EntryCall& call, VXStoreRef store, SInt16 channel, SInt16 block) {
  if (!call.givenStore(store)) return;
  Unlock(call, call.host.store.find(SampleFamily::kComputed, channel, block), channel, block);
}

SInt16 HostGetBlockLength(const EntryCall& call, VXStoreRef store, SInt16 block) {
  // An invalid block gives 0 without a report, before its layout is asked for.
  if (!call.givenStore(store) || !call.host.store.validBlock(block)) return 0;
  return static_cast<SInt16>(call.host.store.layout(block).length);
}

void HostGetComputedUnits(const EntryCall& call, VXStoreRef store, SInt16 channel, SInt16 block, ChannelUnits* units) {
  if (!call.givenStore(store) || !call.given(units, "the units record")) return;
  // The units belong to the channel's function, so the block plays no part; a channel without a
  // function gets the default units.
  const ChannelFunction* f = call.host.function(channel);
  *units = f ? f->outputUnits : DefaultUnits();
}

SInt16 HostGetLastBlock(const EntryCall& call, VXStoreRef store) {
  if (!call.givenStore(store)) return 0;
  return call.host.store.lastBlock();
}

SInt16 HostGetBlockGroup(const EntryCall& call, VXStoreRef store, SInt16 block) {
  if (!call.givenStore(store) || !call.host.store.validBlock(block)) return 0;
  return call.host.store.layout(block).group;
}

Boolean HostSourceBlockHasData(const EntryCall& call, VXStoreRef store, SInt16 channel, SInt16 block) {
  if (!call.givenStore(store)) return false;
  return ValidPlace(call.host, channel, block);
}

void HostGetSourceUnits(const EntryCall& call, VXStoreRef store, SInt16 channel, SInt16 block, ChannelUnits* units) {
  if (!call.givenStore(store) || !call.given(units, "the units record")) return;
  *units = call.host.store.sourceUnits(channel, block);
}

VXStoreRef HostGetDataStore(const EntryCall& call, SInt16 which) {
  // The token returned here is what givenStore compares against in the other store entries, so the
  // extension needs it before it can use them.
  if (which != 1) {
    call.report("store " + std::to_string(which) + " does not exist; the store is 1");
    return nullptr;
  }
  return StoreToken();
}

// ---- selections ---------------------------------------------------------------

Boolean HostSelectionIsValid(const EntryCall& call, const SelectionRecord* selection) {
  if (!call.given(selection, "the selection")) return false;
  return (selection->flags & kSelectionValid) != 0;
}

Boolean HostSelectionHasRange(const EntryCall& call, const SelectionRecord* selection) {
  if (!call.given(selection, "the selection")) return false;
  // Range and point exclude each other: ticks 100 to 200 are a range, 100 to 100 a point. An end
  // before the start is neither, and without the valid flag the ticks are not looked at.
  return (selection->flags & kSelectionValid) && selection->endTick > selection->startTick;
}

Boolean HostSelectionHasPoint(const EntryCall& call, const SelectionRecord* selection) {
  if (!call.given(selection, "the selection")) return false;
  return (selection->flags & kSelectionValid) && selection->endTick == selection->startTick;
}

Boolean HostSelectionIsPrimary(const EntryCall& call, const SelectionRecord* selection) {
  if (!call.given(selection, "the selection")) return false;
  // Both flags are needed, so a primary mark on an invalid selection does not count.
  return (selection->flags & kSelectionValid) && (selection->flags & kSelectionPrimary);
}

SelectionRecord HostGetSelection(const EntryCall& call) {
  // A copy, so the flag set below goes to the extension while the host's own selection keeps its
  // flags.
  SelectionRecord record = call.host.primarySelection;
  // The flag is worked out at each call and cleared as well as set, so a bit left in the stored
  // record cannot contradict primaryInEffect.
  if (call.host.primaryInEffect)
    record.flags |= kSelectionPrimary;
  else
    record.flags &= ~kSelectionPrimary;
  return record;
}

// Handed out with its flags as stored; the primary flag is not adjusted here.
SelectionRecord HostGetAltSelection(const EntryCall& call) { return call.host.altSelection; }

}  // namespace entries
}  // namespace vxhost
