// The drawing procedures of the setup dialog's user items, and the pure
// geometry they share. Each procedure is installed for its item with
// HostSetItemDrawProc and also called directly by the dialog after changes;
// each finds the dialog's SetupDialogState through the window's reference
// constant and leaves the port's drawing state as it found it.
#ifndef ABSORBANCE_RENDER_ITEM_DRAWING_H
#define ABSORBANCE_RENDER_ITEM_DRAWING_H

#include "dialog/setup_state.h"

// ---- item 22: the preview plot ---------------------------------------------

// The trace, grid, block-group boundaries and highlighted range, or the
// message of the status; writes the plot's mapping (xScale, xOffset, yScale,
// yOffset) and turns status 0 into 3 when the points or the scale are
// missing. The clip is the whole window afterwards when the plot was drawn.
void DrawPreviewPlot(DialogRef dialog, SInt16 item);
// The polyline of `points` with the mapping already set and the clip on the
// plot, broken at block-group boundaries, where a dotted line is drawn.
void DrawPreviewTrace(float** points, const SetupDialogState* state);

// The plot's horizontal mapping: the first point on the left edge, the last
// on the right. A single point sits on the left edge, with the plot's width
// as its scale, so that the mapping stays defined.
void SetPlotHorizontalMapping(SetupDialogState* state);

struct StatusBoxSize {
  SInt16 width;
  SInt16 height;  // one, two or three lines of 9-point text
};
// The box in which the plot shows a status message of `textWidth` pixels.
StatusBoxSize StatusBoxFor(SInt16 textWidth, const Rect& plotRect);

// The pixel row of a value on the plot's vertical mapping, limited to
// -32000 .. 32000; a NaN goes to -32000, above the plot.
SInt16 PlotRow(double value, const SetupDialogState& state);

// ---- items 25, 29, 31, 32, 23, 19-21 ----------------------------------------

// Markers of the range's mean, maximum and minimum beside the plot, in the
// view's values; nothing without a range.
void DrawRangeMarkers(DialogRef dialog, SInt16 item);
// Item 29: the range mean in source units; item 31: in output units, only
// while the calibration is accepted. Nothing at all without a range.
void DrawRangeReadout(DialogRef dialog, SInt16 item);
// The calibration text: entry calibrationStatus of string list 3600.
void DrawCalibrationText(DialogRef dialog, SInt16 item);
// The host's scale and its axis line along the plot; nothing without a scale.
void DrawScaleItem(DialogRef dialog, SInt16 item);
// A separator along the item's bottom edge; item 21 stays blank.
void DrawSeparator(DialogRef dialog, SInt16 item);

#endif
