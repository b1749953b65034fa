// The preview's vertical scale: a host scale control beside the plot with
// the plot's rows, mapping stored sample values to pixel rows and labelled in
// the units of the view shown.
#ifndef ABSORBANCE_DIALOG_PREVIEW_SCALE_H
#define ABSORBANCE_DIALOG_PREVIEW_SCALE_H

#include "dialog/setup_state.h"

// Creates the scale for item 23 and sets its options, bounds, range (the
// owner channel's display range, also kept as computedRange), channel and
// units; leaves `scale` null, and sets nothing else, when the host gives
// none. Runs after the preview is loaded and showComputed is settled.
void CreatePreviewScale(DialogRef dialog, SetupDialogState* state);

// True when the scale's mapping differs from offset and factor (a NaN on
// either side counts as a difference): a click has changed it since the
// plot took its mapping.
bool ScaleMappingChanged(VXScaleRef scale, double offset, double factor);

void SetScaleChannel(VXScaleRef scale, SInt16 channel, UInt8 flag);

// The units record of the view shown: the output conversion and output units
// in the output view; zeros and the source units in the source view; byte
// 44 (UCvtOn) is showComputed in both.
ScaleUnits ViewScaleUnits(const SetupDialogState& state);

#endif
