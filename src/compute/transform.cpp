/*
 * Works out the two straight lines that TransformSample applies to each sample. The first depends
 * on the block's units, so ComputeBlock refreshes it before its loop, while ComputeRing uses the
 * coefficients as last stored.
 */
#include "compute/transform.h"

#include "host/host_calls.h"
#include "host/sample_store.h"

namespace {

constexpr double kAbsorbanceSpan = 3.2;
constexpr double kAbsorbanceLowEnd = -0.2;
constexpr double kTransmittanceSpan = 140.0;
constexpr double kTransmittanceLowEnd = -20.0;

}  // namespace

void ComputeCoefficients(SInt16 block, LocalDataType** settings) {
  Handle handle = reinterpret_cast<Handle>(settings);
  // Locked while the host fills the units, so the record cannot move under
  // the reads below; the caller's lock state is put back afterwards.
  SInt8 savedState = HostGetHandleState(handle);
  HostLockHandle(handle);

  ChannelUnits units = {};
  if (block == 0)
    HostGetDefaultUnits(kDefaultUnitsKind, kDefaultUnitsVariant, &units);
  else if ((*settings)->sourceIsComputed != 0)
    StoreGetComputedUnits((*settings)->sourceChannel, block, &units);
  else
    StoreGetSourceUnits((*settings)->sourceChannel, block, &units);

  LocalDataType* record = *settings;
  // One factor does two steps: unitScale gives the channel's units, and UScale turns those into
  // %T.
  record->inputScale = record->conversion.UScale * units.unitScale;
  record->inputOffset = record->conversion.UOffset;
  if (record->outputMode == kOutputAbsorbance) {
    // This gives 1.953125 / 3.2 = 0.6103515625 and an offset of -0.8544921875, so absorbance 3.0
    // lands on +0.9765625 and -0.2 on the low bound.
    record->outputScale = (StoreHighBound - StoreLowBound) / kAbsorbanceSpan;
    record->outputOffset = StoreLowBound - record->outputScale * kAbsorbanceLowEnd;
  } else {
    record->outputScale = (StoreHighBound - StoreLowBound) / kTransmittanceSpan;
    record->outputOffset = StoreLowBound - record->outputScale * kTransmittanceLowEnd;
  }

  HostSetHandleState(handle, savedState);
}
