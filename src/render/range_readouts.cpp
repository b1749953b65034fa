// Items 25, 29 and 31: where the selected range's mean, maximum and minimum
// lie beside the plot, and the range mean in source and in output units.
#include "host/host_calls.h"
#include "render/item_drawing.h"

namespace {

// Icon set 8008 of the host: 1 the mean, 2 the maximum, 3 the minimum; an
// icon's top sits 7 pixels above its value's row.
enum { kMarkerIcons = 8008, kMeanIcon = 1, kMaximumIcon = 2, kMinimumIcon = 3 };
enum { kIconRowOffset = 7, kIconMode = 1 };
enum { kReadoutBaseline = 10 };

}  // namespace

void DrawRangeMarkers(DialogRef dialog, SInt16 item) {
  SetupDialogState* state = SetupStateOf(dialog);
  DialogTextScope text(dialog);
  Rect r;
  TextBoxScope box(&state->markerBox, &r);
  EraseRect(&r);
  if (state->previewRaw == nullptr || state->rangeFirst < 0) return;

  const bool output = state->showComputed != 0;
  const SInt16 mean = PlotRow(output ? state->rangeComputedMean : state->rangeMean, *state);
  const SInt16 maximum = PlotRow(output ? state->rangeComputedMax : state->rangeMax, *state);
  const SInt16 minimum = PlotRow(output ? state->rangeComputedMin : state->rangeMin, *state);
  // The extremes only when the maximum lies strictly above the minimum on
  // screen. A pixel or two apart they still overlap the mean's marker, which
  // is drawn last so that it stays whole on top of them.
  if (maximum < minimum) {
    HostDrawIndicator(kMarkerIcons, kMaximumIcon, r.left, static_cast<SInt16>(maximum - kIconRowOffset), kIconMode);
    HostDrawIndicator(kMarkerIcons, kMinimumIcon, r.left, static_cast<SInt16>(minimum - kIconRowOffset), kIconMode);
  }
  HostDrawIndicator(kMarkerIcons, kMeanIcon, r.left, static_cast<SInt16>(mean - kIconRowOffset), kIconMode);
}

void DrawRangeReadout(DialogRef dialog, SInt16 item) {
  SetupDialogState* state = SetupStateOf(dialog);
  if (state->rangeFirst < 0) return;
  DialogTextScope text(dialog);
  const bool source = item == kItemSourceReadout;
  Rect r;
  TextBoxScope box(source ? &state->rawReadoutBox : &state->computedReadoutBox, &r);
  EraseRect(&r);
  Str255 value;
  value[0] = 0;
  if (source) {
    HostFormatValue(static_cast<double>(state->rangeMean), &state->sourceUnits, true, true, value);
  } else if (WorkingCopy(state)->calibrationStatus == kCalibrationAccepted) {
    HostFormatValueEx(static_cast<double>(state->rangeComputedMean), &state->outputConversion, false, true, true,
                      value);
  }
  HostDrawStringAt(value, r.left, static_cast<SInt16>(r.top + kReadoutBaseline), 0);
}
