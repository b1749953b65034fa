// A small extension for the host's tests. Built several times, once per
// PROBE_KIND, into bundles that are broken in one way each; the "probe"
// build does, on selector 9, the one thing its script number asks for, so a
// test can make it misbehave on purpose and see the host's check fire; the
// "ProbeDialog" build runs its test dialog there instead (probe_dialog.cpp).
//
// It reaches the host only through the table, like any extension.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "probe_host.h"
#include "probe_scripts.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "vxabi/entry.h"

#if PROBE_KIND != PROBE_NO_MAIN1
const HostServiceTable* gProbeHost = nullptr;
SInt16 gProbeId = 0;

namespace {

char gSelectorsSeen[64] = "";  // the life cycle as it arrived, told on selector 4
int gBlocksComputed = 0;       // selector 8 calls, written into the samples they compute

// The names of the table's entries that are null, "" when none is.
void CheckTable(char* missing, size_t size) {
  missing[0] = 0;
#define PROBE_CHECK(offset, Result, Name, Params, Args)                        \
  if (!gProbeHost->entry[k##Name##Slot] && std::strlen(missing) + 40 < size) { \
    std::strcat(missing, " " #Name);                                           \
  }
  VX_HOST_ENTRIES(PROBE_CHECK)
#undef PROBE_CHECK
}

int32_t RunScript(int16_t script, Handle instance) {
  switch (script) {
    case kLeakHandle:
      return HOST(HostNewHandle)(16) != nullptr;
    case kLeakPointer:
      return HOST(HostNewPtr)(24) != nullptr;
    case kKeepStoreLock: {
      VXStoreRef store = HOST(HostGetDataStore)(1);
      return HOST(HostLockSourceBlock)(store, 1, 1) != nullptr;
    }
    case kDisposeForeignHandle: {
      static char block[8];
      static Ptr master = block;
      HOST(HostDisposeHandle)(&master);
      return 1;
    }
    case kDoubleDispose: {
      Handle h = HOST(HostNewHandle)(4);
      HOST(HostDisposeHandle)(h);
      HOST(HostDisposeHandle)(h);
      return 1;
    }
    case kUnlockNeverLocked: {
      VXStoreRef store = HOST(HostGetDataStore)(1);
      HOST(HostUnlockSourceBlock)(store, 1, 1);
      return 1;
    }
    case kBeginResourcesOnly:
      HOST(HostBeginResources)(gProbeId);
      return 1;
    case kEndResourcesOnly:
      HOST(HostEndResources)(gProbeId);
      return 1;
    case kBusyNotEnded:
      HOST(HostBeginBusy)();
      return 1;
    case kEndBusyOnly:
      HOST(HostEndBusy)();
      return 1;
    case kServiceFailureCaught:
      // As the extension's catch-all does: the message of list 2015 from
      // whichever file is current.
      try {
        VXStoreRef store = HOST(HostGetDataStore)(1);
        HOST(HostLockSourceBlock)(store, 1, kProbeUnreadableBlock);
      } catch (...) {
        Str255 text;
        GetIndString(text, 2015, 1);
        HOST(HostShowErrorMessage)(text);
        return 1;
      }
      return 0;
    case kLeaveHandleLocked:
      HOST(HostLockHandle)(instance);
      return 1;
    case kClean: {
      Handle h = HOST(HostNewHandle)(32);
      Ptr p = HOST(HostNewPtr)(8);
      HOST(HostLockHandle)(h);
      HOST(HostUnlockHandle)(h);
      VXStoreRef store = HOST(HostGetDataStore)(1);
      VXSampleHandle samples = HOST(HostLockSourceBlock)(store, 1, 1);
      if (samples) HOST(HostUnlockSourceBlock)(store, 1, 1);
      HOST(HostBeginResources)(gProbeId);
      HOST(HostBeginResources)(gProbeId);
      HOST(HostEndResources)(gProbeId);
      HOST(HostEndResources)(gProbeId);
      HOST(HostBeginBusy)();
      HOST(HostIdleProgress)(15);
      HOST(HostEndBusy)();
      HOST(HostDisposePtr)(p);
      HOST(HostDisposeHandle)(h);
      return 1;
    }
    case kResourceSwitch: {
      // Answers 1 when the bracket makes this bundle's file current (its
      // list 3600 readable) and then restores exactly what was current.
      UseResFile(0);
      HOST(HostBeginResources)(gProbeId);
      const SInt16 inside = CurResFile();
      Str255 name;
      GetIndString(name, 3600, 1);
      HOST(HostEndResources)(gProbeId);
      const SInt16 after = CurResFile();
      return inside != 0 && name[0] > 0 && after == 0;
    }
    case kExceptionEscapes: {
      VXStoreRef store = HOST(HostGetDataStore)(1);
      HOST(HostLockSourceBlock)(store, 1, kProbeUnreadableBlock);
      return 0;
    }
    case kEndModalWithoutBegin:
    case kDisposeInModalState:
    case kKeepDialog: {
      HOST(HostBeginResources)(gProbeId);
      DialogRef d = HOST(HostGetNewDialog)(3610);
      HOST(HostEndResources)(gProbeId);
      if (!d) return 0;
      if (script == kEndModalWithoutBegin) HOST(HostEndModal)(d);
      if (script == kDisposeInModalState) HOST(HostBeginModal)(d);
      if (script != kKeepDialog) DisposeDialog(d);
      return 1;
    }
    case kNoSuchDialog: {
      HOST(HostBeginResources)(gProbeId);
      DialogRef d = HOST(HostGetNewDialog)(3611);
      HOST(HostEndResources)(gProbeId);
      return d == nullptr;
    }
    case kReadFreshByte: {
      Handle h = HOST(HostNewHandle)(4);
      const int32_t first = static_cast<unsigned char>((*h)[0]);
      HOST(HostDisposeHandle)(h);
      return first;
    }
  }
  return -1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) SInt32 Main1(SInt16 selector, void* params,
                                                               const HostServiceTable* host) {
  gProbeHost = host;
  if (selector >= 0 && selector <= 4 && std::strlen(gSelectorsSeen) + 3 < sizeof gSelectorsSeen) {
    const char seen[] = {' ', static_cast<char>('0' + selector), 0};
    std::strcat(gSelectorsSeen, seen);
  }
  switch (selector) {
    case kSelSetExtensionId:
      gProbeId = static_cast<const SetExtensionIdParams*>(params)->extensionId;
      return 0;
    case kSelGetInterfaceVersion:
      return PROBE_KIND == PROBE_WRONG_VERSION ? 65538 : kInterfaceVersion;
    case kSelIsAvailable:
      return PROBE_KIND == PROBE_NOT_AVAILABLE ? 0 : 1;
    case kSelHook3: {
      char missing[4096];
      CheckTable(missing, sizeof missing);
      Say(missing[0] ? missing : "table complete");
      return 0;
    }
    case kSelRegisterMessages: {
      char text[96];
      std::snprintf(text, sizeof text, "life cycle:%s, id %d", gSelectorsSeen, gProbeId);
      Say(text);
      return 0;
    }
    case kSelNewInstance: {
      auto* p = static_cast<NewInstanceParams*>(params);
      p->flag = 1;
      Handle h = HOST(HostNewHandle)(8);
      if (h) std::memset(*h, 0, 8);
      if (h) reinterpret_cast<ChannelInstance*>(*h)->channel = p->channel;
      return reinterpret_cast<intptr_t>(h);
    }
    case kSelRunSetupDialog: {
      auto* p = static_cast<RunSetupDialogParams*>(params);
      if (PROBE_KIND == PROBE_DIALOG) return RunProbeDialog(p->channel);
      return RunScript(p->channel, p->instance);
    }
    case kSelComputeBlock: {
      auto* p = static_cast<ComputeBlockParams*>(params);
      ++gBlocksComputed;
      if (p->channel == kProbeSelfReadingChannel) {
        VXStoreRef store = HOST(HostGetDataStore)(1);
        if (HOST(HostLockComputedBlock)(store, p->channel, p->block))
          HOST(HostUnlockComputedBlock)(store, p->channel, p->block);
      }
      const SInt16 end =
          p->block == kProbeHalfWrittenBlock ? static_cast<SInt16>(p->first + (p->end - p->first) / 2) : p->end;
      for (SInt16 i = p->first; i < end; ++i) (*p->destination)[i] = static_cast<float>(gBlocksComputed);
      return 0;
    }
    case kSelIsSourceValid:
      return static_cast<const IsSourceValidParams*>(params)->block != kProbeBlockWithoutSource;
    default:
      return 0;
  }
}
#else
extern "C" __attribute__((visibility("default"))) SInt32 NotTheEntry(SInt16, void*, const void*) { return 0; }
#endif
