// The preview of the setup dialog: the host's current selection judged and,
// when it can be shown, read into at most 500 points of source values and
// the same points as output values.
#ifndef ABSORBANCE_DIALOG_PREVIEW_LOADING_H
#define ABSORBANCE_DIALOG_PREVIEW_LOADING_H

#include "dialog/setup_state.h"

// Sets status, the selection fields, firstBlock, lastBlock, sourceUnits and
// outputConversion, and with status 0 previewCount, ticksPerPoint and the two
// arrays (either may stay null when memory is short). The caller has set
// status 0, firstBlock 0, the selection to -1, previewCount 0 and both arrays
// to null, and holds the working copy locked. Problems with the selection
// are status codes, never errors.
void LoadPreview(SetupDialogState* state);

// The conversion part (bytes 0-44) of a units record, from the working copy
// as the output conversion of a computed channel has it; the units part and
// the spare byte stay as they are.
void FillOutputConversionPart(ScaleUnits* units, LocalDataType** settings);

#endif
