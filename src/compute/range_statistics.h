// Mean, minimum and maximum of the preview points the user selected in the
// setup dialog's plot, over the source values and over the output values.
#ifndef ABSORBANCE_COMPUTE_RANGE_STATISTICS_H
#define ABSORBANCE_COMPUTE_RANGE_STATISTICS_H

#include "dialog/setup_state.h"

// Recomputes the six statistics from rangeFirst .. rangeLast (inclusive)
// of previewRaw and previewComputed; without previewComputed only the three
// source values change, and with rangeFirst negative nothing does. The
// caller keeps the range inside the preview. Allocates nothing and calls no
// host service: it runs on every mouse movement of a drag.
//
// Extremes move only on a strict comparison that holds, so a NaN point is
// never an extreme but makes the mean NaN.
void UpdateRangeStatistics(SetupDialogState* state);

#endif
