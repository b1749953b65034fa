#include "dialog/preview_scale.h"

#include <cstring>

#include "compute/transform.h"
#include "host/host_calls.h"

namespace {

// The host's option bits; what each means is the host's own.
enum : SInt32 { kScaleOption4 = 4, kScaleOption8 = 8, kScaleOption32 = 32, kScaleOption64 = 64, kScaleOption128 = 128 };
enum { kScaleBoundsValue = 16 };

}  // namespace

ScaleUnits ViewScaleUnits(const SetupDialogState& state) {
  ScaleUnits units;
  if (state.showComputed != 0) {
    units = state.outputConversion;
  } else {
    std::memset(&units, 0, sizeof units);
    units.units = state.sourceUnits;
  }
  units.UCvtOn = state.showComputed;
  return units;
}

void SetScaleChannel(VXScaleRef scale, SInt16 channel, UInt8 flag) {
  ChannelInfoRecord info;
  std::memset(&info, 0, sizeof info);
  HostGetChannelInfo(channel, &info);
  HostSetScaleChannelInfo(scale, &info, flag);
}

bool ScaleMappingChanged(VXScaleRef scale, double offset, double factor) {
  ScaleUnits units;
  ScaleLabels labels;
  double hostOffset = 0.0, hostFactor = 0.0;
  HostGetScaleMapping(scale, &units, &labels, &hostOffset, &hostFactor);
  // Written as negated equalities so that a NaN counts as a change.
  return !(offset == hostOffset) || !(factor == hostFactor);
}

void CreatePreviewScale(DialogRef dialog, SetupDialogState* state) {
  // The scale item's columns with the plot's rows, so that the scale's
  // pixel rows are the plot's.
  Rect r = HostGetItemRect(dialog, kItemScale);
  r.top = state->plotRect.top;
  r.bottom = state->plotRect.bottom;
  state->scale = HostNewScale(&r, StoreHighBound, StoreLowBound, true, true);
  if (state->scale == nullptr) return;
  VXScaleRef scale = state->scale;

  HostSetScaleOption(scale, kScaleOption128, false);
  HostSetScaleOption(scale, kScaleOption32, true);
  HostSetScaleOption(scale, kScaleOption64, true);
  HostSetScaleBounds(scale, &r, true, kScaleBoundsValue);

  const SInt16 ownerChannel = (*state->owner)->channel;
  double range[2] = {0.0, 0.0};  // upper end first
  HostGetChannelRange(ownerChannel, range);
  state->computedRange[0] = range[1];
  state->computedRange[1] = range[0];
  HostSetScaleRange(scale, range[0], range[1]);

  HostSetScaleOption(scale, kScaleOption4, true);
  HostSetScaleOption(scale, kScaleOption8, false);
  SetScaleChannel(scale, ownerChannel, true);

  const ScaleUnits units = ViewScaleUnits(*state);
  HostSetScaleUnits(scale, &units);
}
