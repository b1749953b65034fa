#include "dialog/preview_loading.h"

#include <cmath>
#include <cstring>

#include "compute/decimating_reader.h"
#include "compute/output_conversion.h"
#include "compute/transform.h"
#include "host/host_scopes.h"

namespace {

// The recorded or the computed data of the source, as the working copy says.
bool FirstBlockHasData(const LocalDataType& copy, SInt16 block) {
  if (copy.sourceIsComputed != 0) return StoreComputedBlockHasData(copy.sourceChannel, block) != 0;
  return StoreSourceBlockHasData(copy.sourceChannel, block) != 0;
}

double RecordedUnitScale(SInt16 channel, SInt16 block) {
  ChannelUnits units;
  StoreGetSourceUnits(channel, block, &units);
  return units.unitScale;
}

// Judges the selection: the status, the selection's ticks (the end cut where
// the first block without recorded data begins) and its blocks.
void JudgeSelection(SetupDialogState* state, const LocalDataType& copy) {
  if (!SelectionHasRange() && !SelectionHasPoint()) {
    state->status = kPreviewNoSelection;
    return;
  }
  const SelectionRecord selection = GetEffectiveSelection();
  state->selectionStart = selection.startTick;
  state->selectionEnd = selection.endTick;
  state->firstBlock = StoreTickToBlock(state->selectionStart);

  const SInt32 length = state->selectionEnd - state->selectionStart;
  if (!SelectionHasRange()) {
    state->status = kPreviewNoSelection;
  } else if (length > kPreviewMostTicks) {
    state->status = kPreviewTooLong;
  } else if (length < kPreviewFewestTicks) {
    state->status = kPreviewTooShort;
  } else if (!FirstBlockHasData(copy, state->firstBlock)) {
    state->status = kPreviewNoData;
    state->firstBlock = 0;
  } else {
    // The blocks that hold a tick of the selection: the end tick is not
    // included, so a selection that ends where a block begins does not
    // reach into that block, and that block's units cannot refuse it.
    const SInt16 endBlock = StoreTickToBlock(state->selectionEnd - 1);
    // Later blocks are judged on the recorded data, whatever the family of
    // the first block's test.
    const double reference = RecordedUnitScale(copy.sourceChannel, state->firstBlock);
    for (SInt32 b = state->firstBlock + 1; b <= endBlock; ++b) {
      const SInt16 block = static_cast<SInt16>(b);
      if (!StoreSourceBlockHasData(copy.sourceChannel, block)) {
        state->selectionEnd = BlockStartTick(block);
        break;
      }
      // A NaN on either side counts as a change.
      if (!(RecordedUnitScale(copy.sourceChannel, block) == reference)) {
        state->status = kPreviewUnitsChange;
        break;
      }
    }
  }
  state->lastBlock = StoreTickToBlock(state->selectionEnd);
}

void FillUnits(SetupDialogState* state, LocalDataType** settings) {
  const LocalDataType& copy = **settings;
  if (state->firstBlock != 0) {
    if (copy.sourceIsComputed != 0)
      StoreGetComputedUnits(copy.sourceChannel, state->firstBlock, &state->sourceUnits);
    else
      StoreGetSourceUnits(copy.sourceChannel, state->firstBlock, &state->sourceUnits);
  } else {
    HostGetDefaultUnits(kDefaultUnitsKind, kDefaultUnitsVariant, &state->sourceUnits);
  }
  HostGetDefaultUnits(kDefaultUnitsKind, kDefaultUnitsVariant, &state->outputConversion.units);
  FillOutputConversionPart(&state->outputConversion, settings);
}

void ReadPreviewPoints(SetupDialogState* state, LocalDataType** settings) {
  const SInt32 length = state->selectionEnd - state->selectionStart;
  // Only a host whose blocks begin before the selection could cut it to
  // nothing; there is then nothing to read.
  if (length < 1) {
    state->status = kPreviewTooShort;
    return;
  }
  state->previewCount = length < kPreviewMostPoints ? length : kPreviewMostPoints;
  state->ticksPerPoint = static_cast<double>(length) / static_cast<double>(state->previewCount);

  state->previewRaw = reinterpret_cast<float**>(HostNewHandle(4 * state->previewCount));
  if (state->previewRaw == nullptr) return;
  {
    auto busy = BusyScope();
    SInt32 tickCount = length;
    ReadDecimated(state->previewRaw, &state->previewCount, (*settings)->sourceChannel, state->selectionStart,
                  &tickCount, kDecimatePick, (*settings)->sourceIsComputed == 0 ? 1 : 0, nullptr, 0);
  }
  state->previewComputed = reinterpret_cast<float**>(HostNewHandle(4 * state->previewCount));
  if (state->previewComputed == nullptr) return;
  for (SInt32 i = 0; i < state->previewCount; ++i)
    (*state->previewComputed)[i] = TransformSample(settings, static_cast<double>((*state->previewRaw)[i]));
}

}  // namespace

void FillOutputConversionPart(ScaleUnits* units, LocalDataType** settings) {
  // The first 45 bytes of a ScaleUnits are those of a UnitConversion.
  enum { kConversionPart = 45 };
  UnitConversion conversion;
  std::memcpy(&conversion, units, kConversionPart);
  FillOutputConversion(&conversion, settings);
  std::memcpy(units, &conversion, kConversionPart);
}

void LoadPreview(SetupDialogState* state) {
  LocalDataType** settings = state->settings;
  JudgeSelection(state, **settings);
  FillUnits(state, settings);
  if (state->status == kPreviewShown) ReadPreviewPoints(state, settings);
}
