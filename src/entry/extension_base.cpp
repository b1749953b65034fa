#include "entry/extension_classes.h"

#include "toolbox/dialogs.h"

Str255Value VarnixExtensionBase::GetExtensionName() {
  Str255Value name;
  name.text[0] = 0;
  HostGetExtensionName(ExtensionId, name.text);
  return name;
}

// The host's identifier is signed; the registration entries take it as the
// unsigned 16-bit value with the same bits.
SInt32 VarnixExtensionBase::RegisterMessageSwapper(UInt16 kind, VXMessageSwapProc procedure) {
  SInt16 id = GetMessageId(kind);
  return HostRegisterMessageSwapper(static_cast<UInt16>(id), procedure);
}

SInt32 VarnixExtensionBase::RegisterMessageDescriber(UInt16 kind, VXMessageDescribeProc procedure) {
  SInt16 id = GetMessageId(kind);
  return HostRegisterMessageDescriber(static_cast<UInt16>(id), procedure);
}

SInt32 VarnixExtensionBase::RegisterMessageName(UInt16 kind, CFStringRef name) {
  SInt16 id = GetMessageId(kind);
  return HostRegisterMessageName(static_cast<UInt16>(id), name);
}

namespace {

const OSType kDialogResourceType = FOUR_CHAR_CODE('D', 'L', 'O', 'G');
// Passed as the host expects; what it means is the host's own.
const SInt32 kWindowHelpFlags = 8;

}  // namespace

void VarnixExtensionBase::AttachWindowHelp(DialogRef dialog, SInt16 resourceId, SInt16 value) {
  Str255Value name = GetExtensionName();
  HostAttachWindowHelp(GetDialogWindow(dialog), name.text, kDialogResourceType, resourceId, value, kWindowHelpFlags);
}

DialogRef VarnixExtensionBase::NewDialog(SInt16 resourceId) {
  DialogRef dialog = HostGetNewDialog(resourceId);
  if (dialog != nullptr) AttachWindowHelp(dialog, resourceId, 0);
  return dialog;
}

SInt32 VarnixExtensionBase::Dispatch(SInt32 selector, void* params, const HostServiceTable* host) {
  StoreHostTable(host);
  switch (selector) {
    case kSelSetExtensionId:
      SetExtensionId(ParamField<SInt16>(params, offsetof(SetExtensionIdParams, extensionId)));
      return 0;
    case kSelGetInterfaceVersion:
      return GetInterfaceVersion();
    case kSelIsAvailable:
      return IsYes(IsAvailable()) ? 1 : 0;
    case kSelHook3:
      OnSelector3();
      return 0;
    case kSelRegisterMessages:
      RegisterMessages();
      return 0;
    default:
      return 0;
  }
}

void ShowCatchAllMessage() {
  // The message must not raise a second exception out of Main1: a host entry
  // that throws here ends the handler silently.
  try {
    Str255 message;
    GetIndString(message, 2015, 1);
    HostShowErrorMessage(message);
  } catch (...) {
  }
}
