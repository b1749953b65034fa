/*
 * Forwards each store request to the matching host call with one shared store reference, and
 * answers questions about the host's current selection. The store operations obtain that reference
 * through ObtainStore, so no setup call has to come before the first of them. The selection
 * functions don't touch the store: each works on a record fetched from the host during the call.
 */
#include "host/sample_store.h"

#include "host/host_calls.h"

VXStoreRef SampleStore = nullptr;

namespace {

// While the host answers null, every store operation asks again; the null is
// passed on as the store argument of that one call.
VXStoreRef ObtainStore() {
  if (SampleStore == nullptr) SampleStore = HostGetDataStore(1);
  return SampleStore;
}

}  // namespace

SInt32 StoreBlockPosToTick(const BlockPos* position) { return HostBlockPosToTick(ObtainStore(), position); }
SInt16 StoreTickToBlock(SInt32 tick) { return HostTickToBlock(ObtainStore(), tick); }
VXSampleHandle StoreLockSourceBlock(SInt16 channel, SInt16 block) {
  return HostLockSourceBlock(ObtainStore(), channel, block);
}
void StoreUnlockSourceBlock(SInt16 channel, SInt16 block) { HostUnlockSourceBlock(ObtainStore(), channel, block); }
Boolean StoreComputedBlockHasData(SInt16 channel, SInt16 block) {
  return HostComputedBlockHasData(ObtainStore(), channel, block);
}
VXSampleHandle StoreLockComputedBlock(SInt16 channel, SInt16 block) {
  return HostLockComputedBlock(ObtainStore(), channel, block);
}
void StoreUnlockComputedBlock(SInt16 channel, SInt16 block) { HostUnlockComputedBlock(ObtainStore(), channel, block); }
SInt16 StoreBlockLength(SInt16 block) { return HostGetBlockLength(ObtainStore(), block); }
void StoreGetComputedUnits(SInt16 channel, SInt16 block, ChannelUnits* units) {
  HostGetComputedUnits(ObtainStore(), channel, block, units);
}
SInt16 StoreLastBlock() { return HostGetLastBlock(ObtainStore()); }
SInt16 StoreBlockGroup(SInt16 block) { return HostGetBlockGroup(ObtainStore(), block); }
Boolean StoreSourceBlockHasData(SInt16 channel, SInt16 block) {
  return HostSourceBlockHasData(ObtainStore(), channel, block);
}
void StoreGetSourceUnits(SInt16 channel, SInt16 block, ChannelUnits* units) {
  HostGetSourceUnits(ObtainStore(), channel, block, units);
}

SInt32 BlockStartTick(SInt16 block) {
  BlockPos position;
  position.block = block;
  position.offset = 0;
  return StoreBlockPosToTick(&position);
}

Boolean SelectionHasRange() {
  SelectionRecord selection = HostGetSelection();
  // Both questions go to the same local record, so they judge one and the same selection. The
  // validity test comes first and, by short-circuit, the range question is put only for a valid
  // record.
  return HostSelectionIsValid(&selection) != 0 && HostSelectionHasRange(&selection) != 0;
}

Boolean SelectionHasPoint() {
  SelectionRecord selection = HostGetSelection();
  return HostSelectionIsValid(&selection) != 0 && HostSelectionHasPoint(&selection) != 0;
}

Boolean SelectionIsPrimary() {
  SelectionRecord selection = HostGetSelection();
  return HostSelectionIsValid(&selection) != 0 && HostSelectionIsPrimary(&selection) != 0;
}

// An invalid selection counts as not primary, so it leads to the alternative selection, which is
// returned without a validity test. The primary record is fetched a second time here because
// SelectionIsPrimary answers only yes or no.
SelectionRecord GetEffectiveSelection() {
  if (SelectionIsPrimary()) return HostGetSelection();
  return HostGetAltSelection();
}
