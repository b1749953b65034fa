#include "dialog/dialog_refresh.h"

#include "compute/range_statistics.h"
#include "compute/transform.h"
#include "dialog/preview_loading.h"
#include "dialog/preview_scale.h"
#include "host/host_calls.h"
#include "render/item_drawing.h"

namespace {

// What the status becomes if the host leaves the code unwritten: 0, which
// is no calibration text and not an accepted calibration.
constexpr SInt16 kCodeNotWritten = -kCalibrationAccepted;

// The host's verdict on the copy's calibration, as a calibration status.
// The host writes its code into a field of the dialog's own rather than
// into the copy, so that a code it leaves unwritten cannot be taken from
// whatever the copy held before.
SInt16 JudgeCalibration(SetupDialogState* state) {
  SInt16 code = kCodeNotWritten;
  HostEvaluateConversion(&WorkingCopy(state)->conversion, &state->sourceUnits, &code);
  return static_cast<SInt16>(code + kCalibrationAccepted);
}

void RecomputeOutputPoints(SetupDialogState* state) {
  if (state->previewComputed == nullptr) return;
  float* out = *state->previewComputed;
  const float* in = *state->previewRaw;
  for (SInt32 i = 0; i < state->previewCount; ++i)
    out[i] = TransformSample(state->settings, static_cast<double>(in[i]));
  UpdateRangeStatistics(state);
}

}  // namespace

void RefreshDialog(DialogRef dialog, SetupDialogState* state, bool recompute, bool setTexts) {
  LocalDataType* copy = WorkingCopy(state);
  bool forced = false;
  if (recompute) {
    copy->calibrationStatus = JudgeCalibration(state);
    ComputeCoefficients(state->firstBlock, state->settings);
    if (state->showComputed == 1 && copy->calibrationStatus != kCalibrationAccepted) {
      state->showComputed = 0;
      forced = true;
    }
  }

  HostSetItemFlag(dialog, kItemSourceView, state->showComputed == 0);
  HostSetItemFlag(dialog, kItemOutputView, state->showComputed);
  HostSetItemFlag(dialog, kItemOutputReadout, state->showComputed);

  if (recompute) {
    const bool accepted = copy->calibrationStatus == kCalibrationAccepted;
    DrawCalibrationText(dialog, kItemCalibrationText);
    HostEnableItem(dialog, kItemOK, accepted);
    if (setTexts) {
      HostSetItemText(dialog, kItemZeroReading, copy->conversion.TextEntry[0]);
      HostSetItemText(dialog, kItemFullReading, copy->conversion.TextEntry[2]);
    }
    RecomputeOutputPoints(state);
    FillOutputConversionPart(&state->outputConversion, state->settings);
    HostEnableItem(dialog, kItemOutputView, accepted);
    HostEnableItem(dialog, kItemOutputReadout, accepted);
  }

  // A recompute in the source view that kept it changes neither the source
  // points nor the source units: the preview stays as drawn.
  if (state->showComputed == 1 || !recompute || forced) {
    if (state->scale != nullptr) {
      const ScaleUnits units = ViewScaleUnits(*state);
      HostSetScaleUnits(state->scale, &units);
      DrawScaleItem(dialog, kItemScale);
    }
    if (state->status == kPreviewShown) {
      DrawPreviewPlot(dialog, kItemPlot);
      if (state->status == kPreviewShown) DrawRangeMarkers(dialog, kItemMarkers);
    }
  }
  DrawRangeReadout(dialog, kItemOutputReadout);
}
