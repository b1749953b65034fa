// Entries that serve the extension as a whole: its error messages, its
// resources and name, the busy and idle marks of long work, and the host's
// answers to HostGetInfo.
#include "core/services/entry_call.h"
#include "toolbox/resources.h"
#include "ui/dialogs/dialog_host.h"

namespace vxhost {

namespace entries {

void HostShowErrorMessage(const EntryCall& call, ConstStr255Param message) {
  if (!call.given(message, "the message")) return;
  call.host.showError(PStrToUtf8(message));
}

void HostIdleProgress(const EntryCall& call, SInt16) { ++call.host.idleCalls; }

void HostBeginBusy(const EntryCall& call) { ++call.host.busyDepth; }

void HostEndBusy(const EntryCall& call) {
  if (call.host.busyDepth == 0) {
    call.report("called without HostBeginBusy");
    return;
  }
  --call.host.busyDepth;
}

SInt32 HostGetInfo(const EntryCall& call, SInt16 selector) {
  switch (selector) {
    case 1539:
      return call.host.store.channelCount();
    case 201:
      return static_cast<SInt32>(reinterpret_cast<intptr_t>(call.host.dialogs().standardFilter()));
    default:
      return 0;  // this host has nothing to say on other selectors
  }
}

void HostBeginResources(const EntryCall& call, SInt16 extensionId) {
  call.checkExtensionId(extensionId);
  call.host.savedResourceFiles.push_back(CurResFile());
  UseResFile(call.host.resourceFile);
}

void HostEndResources(const EntryCall& call, SInt16 extensionId) {
  call.checkExtensionId(extensionId);
  if (call.host.savedResourceFiles.empty()) {
    call.report("called without HostBeginResources");
    return;
  }
  UseResFile(call.host.savedResourceFiles.back());
  call.host.savedResourceFiles.pop_back();
}

void HostGetExtensionName(const EntryCall& call, SInt16 extensionId, unsigned char* name) {
  if (!call.given(name, "the name buffer")) return;
  call.checkExtensionId(extensionId);
  Utf8ToPStr(call.host.extensionName, name, 256);
}

}  // namespace entries
}  // namespace vxhost
