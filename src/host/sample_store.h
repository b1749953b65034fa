// Access to the host's store of recorded data and to its current selection.
//
// Every part of the extension other than the block and ring computations
// (which get their sample arrays with the selector) reaches samples, block
// properties and the selection only through these operations.
#ifndef ABSORBANCE_SAMPLE_STORE_H
#define ABSORBANCE_SAMPLE_STORE_H

#include "vxabi/host_table.h"

// The host's store reference: null at load, fetched by the first store
// operation that finds it null and kept from then on, also across Main1 calls
// with other host tables. Owned by the host; never released.
extern VXStoreRef SampleStore;

SInt32 StoreBlockPosToTick(const BlockPos* position);
SInt16 StoreTickToBlock(SInt32 tick);
// A lock answers the channel's samples in the block, or null when the host
// has none; every call is paired with the matching unlock by the caller.
VXSampleHandle StoreLockSourceBlock(SInt16 channel, SInt16 block);
void StoreUnlockSourceBlock(SInt16 channel, SInt16 block);
Boolean StoreComputedBlockHasData(SInt16 channel, SInt16 block);
VXSampleHandle StoreLockComputedBlock(SInt16 channel, SInt16 block);
void StoreUnlockComputedBlock(SInt16 channel, SInt16 block);
SInt16 StoreBlockLength(SInt16 block);
void StoreGetComputedUnits(SInt16 channel, SInt16 block, ChannelUnits* units);
SInt16 StoreLastBlock();
SInt16 StoreBlockGroup(SInt16 block);
Boolean StoreSourceBlockHasData(SInt16 channel, SInt16 block);
void StoreGetSourceUnits(SInt16 channel, SInt16 block, ChannelUnits* units);

// The tick of the block's first sample.
SInt32 BlockStartTick(SInt16 block);

// Each asks the host for its selection anew; none keeps a record.
Boolean SelectionHasRange();
Boolean SelectionHasPoint();
Boolean SelectionIsPrimary();
// The selection in effect, valid or not: callers ask the predicates first.
SelectionRecord GetEffectiveSelection();

#endif
