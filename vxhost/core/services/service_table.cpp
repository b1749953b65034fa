// The service table, filled from the one list in vxabi/host_table.h: each
// slot holds a small function with exactly the row's signature that finds
// the active host and hands the call, with the row's name, to the entry of
// the same name in its family's file (messages, memory, units, dialogs,
// drawing, scales, store, channels, resources).
#include <cstdio>
#include <cstdlib>

#include "core/services/entry_call.h"

namespace vxhost {

namespace {

// The host a call of an entry serves. Every call passes here once, and is
// counted here once, so that a test can make any one of them throw
// (FaultInjection): the k-th call and the (k+1)-th are different calls.
HostState& Serving(const char* entry) {
  HostState* host = ActiveHost();
  if (!host) {
    // Only reachable by code that kept the table and called it outside any
    // call of the host; there is no host left to answer for.
    std::fprintf(stderr, "vxhost: %s was called while no host call was running; stopping\n", entry);
    std::abort();
  }
  host->checkMainThread(entry);
  FaultInjection& f = host->faults;
  if (f.recordEntries) f.entriesCalled.push_back(entry);
  if (++f.entryCalls == f.throwAtEntryCall) {
    f.thrownBy = entry;
    throw InjectedFault(std::string("vxhost: a fault made on purpose: ") + entry + " threw at entry call " +
                        std::to_string(f.entryCalls));
  }
  return *host;
}

}  // namespace

bool EntryCall::given(const void* p, const char* what) const {
  if (p) return true;
  report(std::string(what) + " is null");
  return false;
}

bool EntryCall::givenStore(VXStoreRef store) const {
  if (store == StoreToken()) return true;
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(store));
  report(std::string("store reference ") + text + " was never given by the host");
  return false;
}

void EntryCall::checkExtensionId(SInt16 extensionId) const {
  if (extensionId != host.extensionId)
    report("extension id " + std::to_string(extensionId) + " is not the id " + std::to_string(host.extensionId) +
           " the host gave");
}

// The row's arguments with the EntryCall in front.
#define VX_WITH_ENTRY_CALL(...) (EntryCall(vxHost, vxEntryName) __VA_OPT__(, ) __VA_ARGS__)

const HostServiceTable& ServiceTable() {
  static const HostServiceTable table = [] {
    HostServiceTable t{};
    // The static_cast fails to compile unless the function has exactly the
    // type that the list declares.
#define VX_FILL_HOST_ENTRY(offset, Result, Name, Params, Args)                                       \
  t.entry[k##Name##Slot] = reinterpret_cast<HostEntry>(static_cast<Name##Proc>([] Params -> Result { \
    static const char vxEntryName[] = #Name;                                                         \
    HostState& vxHost = Serving(vxEntryName);                                                        \
    return entries::Name VX_WITH_ENTRY_CALL Args;                                                    \
  }));
    VX_HOST_ENTRIES(VX_FILL_HOST_ENTRY)
#undef VX_FILL_HOST_ENTRY
    return t;
  }();
  return table;
}

}  // namespace vxhost
