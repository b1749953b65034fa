// Bringing the setup dialog up to date after a change of output, of a
// reference reading, or of the view.
#ifndef ABSORBANCE_DIALOG_DIALOG_REFRESH_H
#define ABSORBANCE_DIALOG_DIALOG_REFRESH_H

#include "dialog/setup_state.h"

// With recompute: the host judges the working copy's calibration (kept as
// calibrationStatus = code + 8), the coefficients, output points, output
// statistics and output conversion follow the copy, OK and the output-view
// items are enabled exactly for an accepted calibration, and the view falls
// back to the source view when it is not accepted. setTexts puts the copy's
// readings back into items 7 and 11. In every case the view items are set
// and what the change can affect is redrawn, statistics before the plot,
// the plot before the markers, the output readout last.
void RefreshDialog(DialogRef dialog, SetupDialogState* state, bool recompute, bool setTexts);

#endif
