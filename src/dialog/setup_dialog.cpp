/*
 * Runs the modal setup dialog of one channel on a private copy of its settings. RunSetupDialog
 * allocates a state record, fills the copy, loads the preview, builds the dialog and then passes
 * item hits to HandleItem until OK or Cancel. The handlers write each choice into the copy and let
 * RefreshDialog judge the calibration and redraw what depends on it. The channel hears of the
 * choices only after OK, through WriteBack, once the dialog is closed. DisposeSetupState releases
 * the record and all it owns.
 */
#include "dialog/setup_dialog.h"

#include <cstring>
#include <exception>

#include "compute/range_statistics.h"
#include "dialog/dialog_filter.h"
#include "dialog/dialog_refresh.h"
#include "dialog/preview_loading.h"
#include "dialog/preview_scale.h"
#include "dialog/reading_text.h"
#include "entry/extension_classes.h"
#include "host/host_scopes.h"
#include "render/item_drawing.h"
#include "settings/channel_settings.h"
#include "settings/pstr.h"
#include "toolbox/events.h"
#include "toolbox/textedit.h"

namespace {

enum { kEntryLimit = 11 };  // a reference entry keeps at most 10 characters
// The largest SInt16. No Pascal string is longer than 255 characters, so a selection from 0 to
// here covers the whole field.
enum { kWholeTextEnd = 32767 };
enum { kReadoutFont = applFont, kReadoutSize = 9 };

const unsigned char kEmpty[] = "";
// The length byte is a literal of its own because a hex escape takes every hex digit that follows:
// "\x040 %T" would begin with the single character 0x40 instead of a length of 4 and a "0".
const unsigned char kZeroPercentT[] =
    "\x04"
    "0 %T";
const unsigned char kHundredPercentT[] =
    "\x06"
    "100 %T";
const unsigned char kInfinity[] = "\x01\xB0";  // MacRoman's infinity sign
const unsigned char kZero[] =
    "\x01"
    "0";

void DrawHostItemOne(DialogRef dialog, SInt16 item) { HostUserItemProcOne(dialog, item); }
void DrawHostItemTwo(DialogRef dialog, SInt16 item) { HostUserItemProcTwo(dialog, item); }

// What 0 %T and 100 %T are in the output chosen.
void SetReferenceLabels(DialogRef dialog, SInt16 outputMode) {
  // Any mode but transmittance gets the absorbance labels: with A = -log10(T), 0 %T is infinite
  // and 100 %T is 0.
  const bool transmittance = outputMode == kOutputTransmittance;
  HostSetItemText(dialog, kItemZeroValue, transmittance ? kZeroPercentT : kInfinity);
  HostSetItemText(dialog, kItemFullValue, transmittance ? kHundredPercentT : kZero);
}

// One procedure can serve several items because it is called with the item number: DrawSeparator
// has three, DrawRangeReadout both readouts.
void InstallItemProcedures(DialogRef dialog) {
  const struct {
    SInt16 item;
    VXUserItemProc procedure;
  } procedures[] = {
      {kItemHostDrawnOne, DrawHostItemOne},
      {kItemSeparatorOne, DrawSeparator},
      {kItemSeparatorTwo, DrawSeparator},
      {kItemSeparatorThree, DrawSeparator},
      {kItemPlot, DrawPreviewPlot},
      {kItemScale, DrawScaleItem},
      {kItemMarkers, DrawRangeMarkers},
      {kItemHostDrawnTwo, DrawHostItemTwo},
      {kItemSourceReadout, DrawRangeReadout},
      {kItemOutputReadout, DrawRangeReadout},
      {kItemCalibrationText, DrawCalibrationText},
  };
  for (const auto& p : procedures) HostSetItemDrawProc(dialog, p.item, p.procedure);
}

// The working copy of the channel's settings: the instance's record, or the
// defaults for the channel the host names when it has none yet.
void FillWorkingCopy(SetupDialogState* state, SInt16 channel) {
  Handle source = (*state->owner)->settingsHandle;
  if (source == nullptr)
    SetDefaultSettings(channel, state->settings);
  else
    std::memcpy(*state->settings, *source, sizeof(LocalDataType));
  // Locked for the life of the dialog: the handlers keep plain pointers into the copy across host
  // calls, and a relocatable block that moved would leave them dangling. LoadPreview also expects
  // the lock.
  HostLockHandle(reinterpret_cast<Handle>(state->settings));
}

// The fields the opening gives a first value, before anything is loaded.
void SetFirstValues(SetupDialogState* state) {
  state->previewCount = 0;
  // LoadPreview writes a status only when it finds a problem, so the good one has to be there
  // beforehand.
  state->status = kPreviewShown;
  // A negative rangeFirst means that no range is marked; the range buttons and TakeRangeMean test
  // for it.
  state->rangeFirst = state->rangeLast = -1;
  state->selectionStart = state->selectionEnd = -1;
  const LocalDataType* copy = WorkingCopy(state);
  const bool zeroTyped = PStrCompare(copy->conversion.TextEntry[0], kEmpty) != 0;
  const bool fullTyped = PStrCompare(copy->conversion.TextEntry[2], kEmpty) != 0;
  // The default is the reading still to be given. With an entry for 0 %T and none for 100 %T it is
  // the 100 %T button; with both, neither or only the 100 %T entry it is the 0 %T button.
  state->defaultItem = zeroTyped && !fullTyped ? kItemFullFromRange : kItemZeroFromRange;
  // Block 0 stands for no block: if the selection gives none, LoadPreview takes the host's default
  // units.
  state->firstBlock = 0;
}

// Readies the new dialog for the modal loop. The order matters: the view and the plot rectangle
// are settled before the scale is made, and the scale exists before the first refresh gives it
// units and draws it.
void SetUpItems(DialogRef dialog, SetupDialogState* state, SInt16 channel) {
  Str255Value text = HostGetItemText(dialog, kItemTitle);
  Str255 title;
  // An empty string to start with, so that a title the host leaves unwritten is not read from an
  // uninitialised buffer.
  title[0] = 0;
  HostGetChannelTitle(channel, title);
  HostSubstituteParamText(text.text, title);
  HostSetItemText(dialog, kItemTitle, text.text);

  // The window carries the state's address, since the item procedures receive only the dialog and
  // an item number. It is stored before they are installed. The cast needs pointers that fit in 32
  // bits.
  SetWRefCon(GetDialogWindow(dialog), reinterpret_cast<SInt32>(state));
  InstallItemProcedures(dialog);
  SetPortDialogPort(dialog);
  // The output view can open only with output points to show. The refresh below may still fall
  // back to the source view if the calibration is not accepted.
  state->showComputed = state->showComputed == 1 && state->previewComputed != nullptr ? 1 : 0;

  state->plotRect = HostGetItemRect(dialog, kItemPlot);
  state->markerRect = HostGetItemRect(dialog, kItemMarkers);
  SetRect(&state->dragRect, 0, 0, 0, 0);
  SetupTextBox(state->markerRect, kReadoutFont, kReadoutSize, &state->markerBox);
  SetupTextBox(HostGetItemRect(dialog, kItemSourceReadout), kReadoutFont, kReadoutSize, &state->rawReadoutBox);
  SetupTextBox(HostGetItemRect(dialog, kItemOutputReadout), kReadoutFont, kReadoutSize, &state->computedReadoutBox);
  // The mapping a drag needs exists before the plot is first drawn.
  SetPlotHorizontalMapping(state);
  state->yOffset = state->yScale = 0.0;
  CreatePreviewScale(dialog, state);

  const LocalDataType* copy = WorkingCopy(state);
  HostSetItemValue(dialog, kItemOutputPopup, copy->outputMode);
  SetReferenceLabels(dialog, copy->outputMode);
  HostSetItemValue(dialog, kItemDecimals, copy->conversion.UDecPlaces);
  // No range is marked yet; RangeDragged enables both buttons once there is one.
  HostEnableItem(dialog, kItemZeroFromRange, false);
  HostEnableItem(dialog, kItemFullFromRange, false);
  RefreshDialog(dialog, state, true, true);
  // Each range button's reading field is the item numbered one higher. The selection follows the
  // refresh because that sets the field texts.
  SelectDialogItemText(dialog, static_cast<SInt16>(state->defaultItem + 1), 0, kWholeTextEnd);
  state->nextIdleTick = TickCount();
}

// Reads the verdict of the last recompute. HandleItem's changes of output or reading are each
// followed by one, so the answer fits the copy.
bool Accepted(const SetupDialogState* state) { return WorkingCopy(state)->calibrationStatus == kCalibrationAccepted; }

// Puts the mean of the marked range into the reading beside the button, both in the field and in
// the copy, and makes the other button the default so that the second reference comes next.
void TakeRangeMean(DialogRef dialog, SetupDialogState* state, SInt16 button) {
  // Without a range there is no mean to take (the buttons are disabled).
  if (state->rangeFirst < 0) return;
  Str255 text;
  FormatReading(static_cast<double>(state->rangeMean), &state->sourceUnits, text);
  const SInt16 field = static_cast<SInt16>(button + 1);
  HostSetItemText(dialog, field, text);
  state->defaultItem = button == kItemZeroFromRange ? kItemFullFromRange : kItemZeroFromRange;
  LocalDataType* copy = WorkingCopy(state);
  // Stored before the refresh, which judges the copy and writes its entries back into the fields;
  // an entry not yet stored would bring the old text back. Entry 0 is the 0 %T reading, entry 2
  // the 100 %T reading.
  PStrCopyLimited(copy->conversion.TextEntry[button == kItemZeroFromRange ? 0 : 2], text, kEntryLimit);
  RefreshDialog(dialog, state, true, true);
  // The refresh sets the entry's text again, which leaves the caret at its
  // end; selected afterwards, the reading is replaced by what is typed next.
  SelectDialogItemText(dialog, field, 0, kWholeTextEnd);
}

void TakeTypedReading(DialogRef dialog, SetupDialogState* state, SInt16 field) {
  const Str255Value text = HostGetItemText(dialog, field);
  unsigned char* entry = WorkingCopy(state)->conversion.TextEntry[field == kItemZeroReading ? 0 : 2];
  // A report that leaves the text equal to the entry costs no recompute or redraw.
  if (PStrCompare(text.text, entry) == 0) return;
  PStrCopyLimited(entry, text.text, kEntryLimit);
  // The field already shows what was typed, so the texts are not set again; doing so would move
  // the caret while the user types.
  RefreshDialog(dialog, state, true, false);
}

// Switches between the source view (0) and the output view (1). When the preview has no plot to
// show, an accepted calibration is enough for the output view, and the switch then affects the
// scale and its units.
void ShowView(DialogRef dialog, SetupDialogState* state, UInt8 output) {
  if (state->showComputed == output) return;
  // The output view needs output points and an accepted calibration. A
  // host that reports the switch while it is disabled may have turned it on
  // already: the switches are put back to the view shown.
  if (output && (!Accepted(state) || (state->status == kPreviewShown && state->previewComputed == nullptr))) {
    HostSetItemFlag(dialog, kItemSourceView, true);
    HostSetItemFlag(dialog, kItemOutputView, false);
    HostSetItemFlag(dialog, kItemOutputReadout, false);
    return;
  }
  state->showComputed = output;
  // Only the view changes, so nothing is recomputed; setTexts has no effect without a recompute.
  RefreshDialog(dialog, state, false, true);
}

void ScaleChanged(DialogRef dialog, SetupDialogState* state) {
  if (state->scale == nullptr) return;
  double upper = 0.0, lower = 0.0;
  HostGetScaleRange(state->scale, &upper, &lower);
  // Only a range set in the output view is kept, lower end first, since WriteBack may make it the
  // channel's display range. A change in the source view lasts no longer than the scale's own
  // setting.
  if (state->showComputed != 0) {
    state->computedRange[0] = lower;
    state->computedRange[1] = upper;
  }
  DrawScaleItem(dialog, kItemScale);
  if (state->status != kPreviewShown) return;
  DrawPreviewPlot(dialog, kItemPlot);
  // The status is read again after the plot is drawn, so the markers appear only if the preview
  // still counts as shown.
  if (state->status == kPreviewShown) DrawRangeMarkers(dialog, kItemMarkers);
}

void RangeDragged(DialogRef dialog, SetupDialogState* state) {
  if (state->previewRaw == nullptr) return;
  // The statistics come first, because the readouts drawn below show the new range.
  UpdateRangeStatistics(state);
  DrawRangeMarkers(dialog, kItemMarkers);
  DrawRangeReadout(dialog, kItemSourceReadout);
  DrawRangeReadout(dialog, kItemOutputReadout);
  HostEnableItem(dialog, kItemZeroFromRange, state->rangeFirst >= 0);
  HostEnableItem(dialog, kItemFullFromRange, state->rangeFirst >= 0);
}

void HandleItem(DialogRef dialog, SetupDialogState* state, SInt16 itemHit) {
  LocalDataType* copy = WorkingCopy(state);
  switch (itemHit) {
    case kItemOutputPopup: {
      const SInt16 v = HostGetItemValue(dialog, kItemOutputPopup);
      if (v == copy->outputMode) break;
      // The copy has to hold the new mode before the refresh, which derives the calibration
      // verdict, coefficients and output points from it.
      copy->outputMode = v;
      SetReferenceLabels(dialog, v);
      RefreshDialog(dialog, state, true, true);
      break;
    }
    case kItemDecimals: {
      const SInt16 v = HostGetItemValue(dialog, kItemDecimals);
      // Set in both records by hand: the copy is what WriteBack sends, and no recompute runs here
      // to bring outputConversion into line with it.
      state->outputConversion.UDecPlaces = v;
      copy->conversion.UDecPlaces = v;
      DrawRangeReadout(dialog, kItemOutputReadout);
      break;
    }
    case kItemPlot:
      RangeDragged(dialog, state);
      break;
    case kItemScale:
      ScaleChanged(dialog, state);
      break;
    case kItemSourceView:
    // A click on a readout chooses its view just as the switch does.
    case kItemSourceReadout:
      ShowView(dialog, state, 0);
      break;
    case kItemOutputView:
    case kItemOutputReadout:
      ShowView(dialog, state, 1);
      break;
    case kItemZeroFromRange:
    case kItemFullFromRange:
      TakeRangeMean(dialog, state, itemHit);
      break;
    case kItemZeroReading:
    case kItemFullReading:
      TakeTypedReading(dialog, state, itemHit);
      break;
    default:
      break;
  }
}

// The two messages that carry the dialog's choices to the channel, and the
// display range of the output view first.
void WriteBack(VarnixExtensionBase& extension, SetupDialogState* state, SInt16 channel) {
  const SInt16 ownerChannel = (*state->owner)->channel;
  // In the source view the channel's range stays untouched. The host takes the upper end first, so
  // a computedRange of {0, 2} is passed as 2, 0.
  if (state->showComputed == 1 && state->scale != nullptr)
    HostSetChannelRange(static_cast<SInt16>(ownerChannel - 1), state->computedRange[1], state->computedRange[0]);
  const LocalDataType* copy = WorkingCopy(state);
  HostBroadcastMessageValue(static_cast<UInt16>(extension.GetMessageId(kChangeUnitsMessage)), channel,
                            copy->outputMode);
  HostBroadcastMessageData(extension.GetMessageId(kChangeConversionMessage), channel, &copy->conversion);
}

}  // namespace

// Releases whatever the record holds, complete or not, and then the record itself, so the pointer
// is dead afterwards. The fields tested here must have been set to null or cleared beforehand.
void DisposeSetupState(SetupDialogState* state) {
  std::exception_ptr failure;
  // Runs one step and holds back its exception, so that a failing host call does not keep the
  // later steps from running. The first failure is the one rethrown at the end.
  auto release = [&failure](auto step) {
    try {
      step();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  auto disposeHandle = [&release](auto& handle) {
    if (handle == nullptr) return;
    Handle h = reinterpret_cast<Handle>(handle);
    // The field is cleared before the call, so a disposal that throws leaves no stale handle
    // behind.
    handle = nullptr;
    release([h] { HostDisposeHandle(h); });
  };
  if (state->scale != nullptr) {
    VXScaleRef scale = state->scale;
    state->scale = nullptr;
    release([scale] { HostDisposeScale(scale); });
  }
  DisposeTextBox(&state->markerBox);
  DisposeTextBox(&state->rawReadoutBox);
  DisposeTextBox(&state->computedReadoutBox);
  disposeHandle(state->previewRaw);
  disposeHandle(state->previewComputed);
  disposeHandle(state->settings);
  // Last of the steps, because the others read their handles from this record.
  release([state] { HostDisposePtr(reinterpret_cast<Ptr>(state)); });
  if (failure) std::rethrow_exception(failure);
}

// True only when OK was chosen and the instance has a settings record afterwards. Cancel, a null
// owner, lack of memory and a dialog that cannot be made all give false.
bool RunSetupDialog(VarnixExtensionBase& extension, SInt16 channel, ChannelInstance** owner) {
  if (owner == nullptr) return false;
  SetupDialogState* state = reinterpret_cast<SetupDialogState*>(HostNewPtr(sizeof(SetupDialogState)));
  if (state == nullptr) {
    HostShowErrorMessage(kOutOfMemoryMessage);
    return false;
  }
  // What DisposeSetupState reads is set before any host call that could
  // fail, so that the record is released on every way out from here.
  state->settings = nullptr;
  state->previewRaw = state->previewComputed = nullptr;
  state->scale = nullptr;
  ClearTextBox(&state->markerBox);
  ClearTextBox(&state->rawReadoutBox);
  ClearTextBox(&state->computedReadoutBox);
  auto stateScope = CloseOnExit([state] { DisposeSetupState(state); });

  state->owner = owner;
  state->settings = reinterpret_cast<LocalDataType**>(HostNewHandle(sizeof(LocalDataType)));
  if (state->settings == nullptr) {
    HostShowErrorMessage(kOutOfMemoryMessage);
    return false;
  }
  FillWorkingCopy(state, channel);
  SetFirstValues(state);
  LoadPreview(state);

  const SInt16 function = HostGetChannelFunction(channel);
  const Str255Value name = extension.GetExtensionName();
  // A channel that already runs this extension's function opens in the output view, subject to the
  // checks in SetUpItems.
  state->showComputed = function == HostFindFunctionByName(name.text) ? 1 : 0;

  GrafPtr savedPort = nullptr;
  // Saved before the dialog exists, since SetUpItems makes the dialog's port the current one.
  GetPort(&savedPort);
  auto portScope = CloseOnExit([savedPort] { SetPort(savedPort); });
  DialogRef dialog;
  {
    // The extension's resources are needed only while the dialog is built; the inner block ends
    // their use before the loop starts, also when NewDialog throws.
    extension.BeginResources();
    auto resources = CloseOnExit([&extension] { extension.EndResources(); });
    dialog = extension.NewDialog(kSetupDialogResource);
  }
  if (dialog == nullptr) return false;
  auto dialogScope = CloseOnExit([dialog] { DisposeDialog(dialog); });

  SetUpItems(dialog, state, channel);
  ModalFilterUPP filter = NewModalFilterUPP(SetupDialogFilter);
  auto filterScope = CloseOnExit([filter] { DisposeModalFilterUPP(filter); });
  HostBeginModal(dialog);
  auto modalScope = CloseOnExit([dialog] { HostEndModal(dialog); });

  DialogItemIndex itemHit;
  for (;;) {
    // Cleared on each pass, so a call that reports nothing is not taken for the previous item;
    // HandleItem ignores 0.
    itemHit = 0;
    HostModalDialog(filter, &itemHit);
    if (itemHit == kItemCancel) break;
    // OK counts only while it is enabled, whatever the host reports.
    if (itemHit == kItemOK) {
      if (Accepted(state)) break;
      continue;
    }
    HandleItem(dialog, state, itemHit);
  }

  filterScope.Release();
  const bool confirmed = itemHit == kItemOK;
  // The popup's final value is taken while the dialog still exists to be asked.
  if (confirmed) WorkingCopy(state)->outputMode = HostGetItemValue(dialog, kItemOutputPopup);
  modalScope.Release();
  dialogScope.Release();
  portScope.Release();

  bool result = false;
  if (confirmed) {
    WriteBack(extension, state, channel);
    // The host may deliver the messages inside the broadcasts; the first
    // creates a settings record the instance did not have.
    result = (*owner)->settingsHandle != nullptr;
  }
  // The state outlives the dialog because WriteBack reads the copy and hands the host a pointer
  // into it.
  stateScope.Release();
  return result;
}

YesNo AbsorbanceExtension::RunSetupDialog(SInt16 channel, InstanceHandle instance) {
  // The leading :: picks the free function; inside the class the plain name would find this member
  // itself.
  return ::RunSetupDialog(*this, channel, instance) ? 1 : 0;
}
