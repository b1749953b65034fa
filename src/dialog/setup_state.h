// The setup dialog's working record for one run, and the numbers of the
// items of dialog 3610 that the dialog's code reads or draws.
//
// The record lives in a non-relocatable host block from the moment the
// dialog opens until it closes, hung on the dialog window as its reference
// constant; the item drawing procedures and the event filter find it there
// (SetupStateOf). Only the dialog's own code reads it: the host never sees
// its layout.
#ifndef ABSORBANCE_DIALOG_SETUP_STATE_H
#define ABSORBANCE_DIALOG_SETUP_STATE_H

#include "render/drawing_state.h"
#include "vxabi/host_table.h"

enum SetupDialogItem : SInt16 {
  kItemOK = 1,
  kItemCancel = 2,
  kItemTitle = 3,           // static text with the channel's title put in
  kItemHostDrawnOne = 4,    // drawn by the host's first user-item procedure
  kItemZeroFromRange = 6,   // button: the range mean becomes the 0 %T reading
  kItemZeroReading = 7,     // editable text: source reading for 0 %T
  kItemZeroValue = 9,       // static text: what 0 %T is in the output
  kItemFullFromRange = 10,  // button: the range mean becomes the 100 %T reading
  kItemFullReading = 11,    // editable text: source reading for 100 %T
  kItemFullValue = 13,      // static text: what 100 %T is in the output
  kItemOutputPopup = 15,    // 1 %T, 2 absorbance
  kItemDecimals = 17,       // numeric control: decimal places of the output
  kItemSeparatorOne = 19,
  kItemSeparatorTwo = 20,
  kItemSeparatorThree = 21,  // shares the separator procedure, draws nothing
  kItemPlot = 22,
  kItemScale = 23,
  kItemHostDrawnTwo = 24,  // drawn by the host's second user-item procedure
  kItemMarkers = 25,
  kItemSourceView = 28,
  kItemSourceReadout = 29,
  kItemOutputView = 30,
  kItemOutputReadout = 31,
  kItemCalibrationText = 32
};

// Codes of `status`: 0 a preview is shown, otherwise the entry of string
// list 3600 that the plot shows instead.
enum PreviewStatus : SInt16 {
  kPreviewShown = 0,
  kPreviewNoSelection = 2,
  kPreviewNoData = 3,
  kPreviewTooLong = 4,
  kPreviewTooShort = 5,
  kPreviewUnitsChange = 7
};

// The calibration status that stands for a calibration the host accepted
// (its code 0 plus 8); also the calibration text's entry for it.
enum { kCalibrationAccepted = 8 };

// The limits of the preview: the longest and shortest selection loaded, in
// ticks, and the most points read from it.
enum { kPreviewMostTicks = 16000, kPreviewFewestTicks = 10, kPreviewMostPoints = 500 };

struct SetupDialogState {
  ChannelInstance** owner;      // the instance being set up, as the host passed it
  LocalDataType** settings;     // the working copy, locked while it exists
  SInt16 status;                // PreviewStatus
  SInt32 previewCount;          // at most kPreviewMostPoints
  float** previewRaw;           // previewCount source values, or null
  float** previewComputed;      // the same points as output values, or null
  double ticksPerPoint;         // set only with a preview
  SInt16 firstBlock;            // block of the selection's first tick; 0: none
  SInt16 lastBlock;             // block of the selection's end tick
  SInt32 selectionStart;        // first tick, -1 without a selection
  SInt32 selectionEnd;          // end tick (not included), -1 without a selection
  ChannelUnits sourceUnits;     // the source's units in firstBlock, or the defaults
  ScaleUnits outputConversion;  // output conversion (bytes 0-45) and output units
  UInt8 showComputed;           // 1: output view, 0: source view
  VXScaleRef scale;             // the preview's scale, or null
  double computedRange[2];      // the output view's range: lower end, upper end
  Rect plotRect;                // item 22
  Rect dragRect;                // the highlighted range, empty when none
  SInt32 rangeFirst;            // first selected preview index; negative: none
  SInt32 rangeLast;             // last selected preview index, included
  double xScale;                // pixel x = index x xScale + xOffset
  double yScale;                // pixel y = value x yScale + yOffset
  double xOffset;
  double yOffset;
  float rangeMean, rangeMin, rangeMax;                          // over previewRaw
  float rangeComputedMean, rangeComputedMax, rangeComputedMin;  // over previewComputed
  Rect markerRect;                                              // item 25
  TextBoxContext markerBox;
  TextBoxContext rawReadoutBox;
  TextBoxContext computedReadoutBox;
  SInt16 defaultItem;   // the range-mean button a double-click stands for: 6 or 10
  UInt32 nextIdleTick;  // TickCount after which the filter's idle refresh runs
};

// The record hung on the dialog's window.
inline SetupDialogState* SetupStateOf(DialogRef dialog) {
  return reinterpret_cast<SetupDialogState*>(GetWRefCon(GetDialogWindow(dialog)));
}

// The working copy's record; the copy stays locked while the dialog runs.
inline LocalDataType* WorkingCopy(const SetupDialogState* state) { return *state->settings; }

#endif
