// Entries of dialogs and their items, the modal loop, the mouse and the
// cursor, on the toolbox's Dialog Manager (dialogs/dialog_host.h keeps what
// the host knows of each dialog). A dialog, item or window the host cannot
// use is reported and answered as harmlessly as the entry allows: an empty
// rectangle or text, a value of 0, nothing changed.
#include <cstring>

#include "core/services/entry_call.h"
#include "toolbox/dialogs.h"
#include "toolbox/tbhost.h"
#include "ui/dialogs/dialog_host.h"

namespace vxhost {

namespace {

std::string Pointer(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

bool GivenDialog(const EntryCall& call, DialogRef dialog) {
  if (!dialog) {
    call.report("the dialog is null");
    return false;
  }
  if (!call.host.dialogs().known(dialog)) {
    call.report("dialog " + Pointer(dialog) + " was never made by HostGetNewDialog, or is disposed");
    return false;
  }
  return true;
}

bool GivenItem(const EntryCall& call, DialogRef dialog, SInt16 item) {
  if (!GivenDialog(call, dialog)) return false;
  const DialogItemIndex count = CountDITL(dialog);
  if (item < 1 || item > count) {
    call.report("item " + std::to_string(item) + " is not in the dialog, which has items 1 to " +
                std::to_string(count));
    return false;
  }
  return true;
}

// The placeholder of HostSubstituteParamText.
constexpr char kPlaceholder[] = "^0";

}  // namespace

namespace entries {

DialogRef HostGetNewDialog(const EntryCall& call, SInt16 resourceId) {
  // Made from the resources current now: the extension's, inside its
  // HostBeginResources .. HostEndResources. No such dialog: null, which the
  // extension expects and handles.
  return call.host.dialogs().newDialog(resourceId);
}

void HostModalDialog(const EntryCall& call, ModalFilterUPP filter, SInt16* itemHit) {
  if (!call.given(itemHit, "the place for the item hit")) return;
  DialogHost& dialogs = call.host.dialogs();
  if (!dialogs.inModalState()) call.report("called outside HostBeginModal .. HostEndModal");
  // Without a script or a window nobody could ever close the dialog.
  if (InputSource::attachedCount() == 0)
    dialogs.inputEnded(InputEnded(InputEnded::Why::kNoInput,
                                  "no source of input (a script or a window) is attached; the dialog was cancelled"));
  if (dialogs.endOfInput()) {
    // The script ran out or the window was closed: Cancel, without asking
    // the filter about anything.
    *itemHit = kStdCancelItemIndex;
  } else {
    try {
      DialogItemIndex hit = *itemHit;
      ModalDialog(filter, &hit);
      *itemHit = hit;
    } catch (const InputEnded& e) {
      dialogs.inputEnded(e);
      *itemHit = kStdCancelItemIndex;
    }
  }
  dialogs.lastItemHit = *itemHit;
}

void HostSubstituteParamText(const EntryCall& call, unsigned char* text, ConstStr255Param insertion) {
  if (!call.given(text, "the text") || !call.given(insertion, "the insertion")) return;
  const std::string with(reinterpret_cast<const char*>(insertion + 1), insertion[0]);
  std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
  for (size_t at = s.find(kPlaceholder); at != std::string::npos; at = s.find(kPlaceholder, at + with.size()))
    s.replace(at, std::strlen(kPlaceholder), with);
  if (s.size() > 255) s.resize(255);
  text[0] = static_cast<unsigned char>(s.size());
  std::memcpy(text + 1, s.data(), s.size());
}

void HostFlashButton(const EntryCall& call, DialogRef dialog, SInt16 item) {
  if (!GivenItem(call, dialog, item)) return;
  if (TBFlashDialogItem(dialog, item) != noErr) call.report("item " + std::to_string(item) + " is not a push button");
}

Rect HostGetItemRect(const EntryCall& call, DialogRef dialog, SInt16 item) {
  Rect r{0, 0, 0, 0};
  if (GivenItem(call, dialog, item)) TBGetDialogItemRect(dialog, item, &r);
  return r;
}

void HostSetItemText(const EntryCall& call, DialogRef dialog, SInt16 item, ConstStr255Param text) {
  if (!GivenItem(call, dialog, item) || !call.given(text, "the text")) return;
  TBSetDialogItemText(dialog, item, text);
}

Str255Value HostGetItemText(const EntryCall& call, DialogRef dialog, SInt16 item) {
  Str255Value text{};
  if (GivenItem(call, dialog, item)) TBGetDialogItemText(dialog, item, text.text);
  return text;
}

void HostEnableItem(const EntryCall& call, DialogRef dialog, SInt16 item, Boolean enabled) {
  if (GivenItem(call, dialog, item)) TBSetDialogItemEnabled(dialog, item, enabled != 0);
}

void HostSetItemFlag(const EntryCall& call, DialogRef dialog, SInt16 item, Boolean on) {
  if (!GivenItem(call, dialog, item)) return;
  TBSetDialogItemFlag(dialog, item, on != 0);
  switch (TBGetDialogItemKind(dialog, item)) {
    case kTBItemRadioButton:
    case kTBItemCheckBox:
      TBSetDialogItemValue(dialog, item, on ? 1 : 0);
      break;
    case kTBItemUser:
      call.host.dialogs().setUserItemChosen(dialog, item, on != 0);
      break;
    default:
      break;  // kept, shown nowhere
  }
}

void HostSetItemValue(const EntryCall& call, DialogRef dialog, SInt16 item, SInt16 value) {
  if (GivenItem(call, dialog, item)) TBSetDialogItemValue(dialog, item, value);
}

SInt16 HostGetItemValue(const EntryCall& call, DialogRef dialog, SInt16 item) {
  SInt16 value = 0;
  if (GivenItem(call, dialog, item)) TBGetDialogItemValue(dialog, item, &value);
  return value;
}

// The host's two user-item procedures. One: a help mark, for the help the
// window was registered with. Two: a swatch of the trace colour of the
// channel being set up.
void HostUserItemProcOne(const EntryCall& call, DialogRef dialog, SInt16 item) {
  if (!GivenItem(call, dialog, item)) return;
  Rect r;
  TBGetDialogItemRect(dialog, item, &r);
  DrawHelpMark(r, call.host.dialogs().help(GetDialogWindow(dialog)).has_value());
}

void HostUserItemProcTwo(const EntryCall& call, DialogRef dialog, SInt16 item) {
  if (!GivenItem(call, dialog, item)) return;
  Rect r;
  TBGetDialogItemRect(dialog, item, &r);
  const int16_t channel = call.host.dialogs().channelInSetup;
  if (channel > 0) DrawColourSwatch(r, PenColour(static_cast<int16_t>(kGridColour + channel)));
}

void HostSetItemDrawProc(const EntryCall& call, DialogRef dialog, SInt16 item, VXUserItemProc proc) {
  if (!GivenItem(call, dialog, item)) return;
  if (!call.host.dialogs().setItemProc(dialog, item, proc))
    call.report("item " + std::to_string(item) + " is not a user item; only user items take a drawing procedure");
}

void HostBeginModal(const EntryCall& call, DialogRef dialog) {
  if (GivenDialog(call, dialog)) call.host.dialogs().beginModal(dialog);
}

void HostEndModal(const EntryCall& call, DialogRef dialog) {
  if (!GivenDialog(call, dialog)) return;
  std::string why;
  if (!call.host.dialogs().endModal(dialog, &why)) call.report(why);
}

void HostSetCursorKind(const EntryCall& call, SInt16 kind) {
  if (kind < 0 || kind > kLastCursorKind) {
    call.report("cursor kind " + std::to_string(kind) + " is not one of the host's (0 to " +
                std::to_string(kLastCursorKind) + "); the arrow is shown");
    kind = kArrowCursor;
  }
  call.host.dialogs().setCursor(kind);
}

Boolean HostIsDoubleClick(const EntryCall& call, const EventRecord* event) {
  if (!call.given(event, "the event")) return false;
  // The toolbox keeps every mouse event taken out of the queue, whoever
  // took it, and judges by the double-click time and distance.
  return TBIsDoubleClick(event);
}

void HostTrackMouse(const EntryCall& call, double, Point* where) {
  if (!call.given(where, "the place for the point")) return;
  // In the modal dialog's coordinates; reading the mouse is one poll of
  // the input while the button is down.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (DialogRef dialog = call.host.dialogs().modalDialog()) SetPortDialogPort(dialog);
  GetMouse(where);
  SetPort(saved);
}

void HostAttachWindowHelp(const EntryCall& call, WindowRef window, ConstStr255Param name, OSType type,
                          SInt16 resourceId, SInt16 value, SInt32 flags) {
  if (!call.given(window, "the window") || !call.given(name, "the name")) return;
  DialogHost& dialogs = call.host.dialogs();
  if (!dialogs.knownWindow(window)) {
    call.report("window " + Pointer(window) + " is no dialog's that HostGetNewDialog made");
    return;
  }
  const WindowHelp help{PStrToUtf8(name), type, resourceId, value, flags};
  dialogs.setHelp(window, help);
  const char code[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
  call.host.trace("help for the window of dialog " + std::to_string(resourceId) + ": \"" + help.name + "\", " + code +
                  " " + std::to_string(resourceId) + " (" + std::to_string(value) + ", " + std::to_string(flags) + ")");
}

}  // namespace entries
}  // namespace vxhost
