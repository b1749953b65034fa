// What every entry of the host service table gets besides its arguments: the
// host it serves and its own name, for the reports it makes. The table
// (service_table.cpp) fills both from the entry's row of the list in
// vxabi/host_table.h, so no entry types its own name.
//
// Each entry checks what the extension hands it: a handle, pointer, store,
// dialog, scale or message id the host never gave, an unlock without a lock,
// a null record. Such a call is reported as "extension misbehaving: <entry>:
// <why>" and answered as harmlessly as the entry allows; nothing is thrown
// back into the extension for it.
#pragma once

#include <string>

#include "core/host_state.h"

namespace vxhost {

class EntryCall {
 public:
  EntryCall(HostState& h, const char* n) : host(h), name(n) {}

  HostState& host;
  const char* const name;

  void report(const std::string& why) const { host.report(name, why); }
  // False, after a report that `what` is null, when p is null.
  bool given(const void* p, const char* what) const;
  // False, after a report, for a store reference the host never gave.
  bool givenStore(VXStoreRef store) const;
  // Reports an extension id that is not the one the host gave.
  void checkExtensionId(SInt16 extensionId) const;
};

// Each entry, as the table's row declares it, with the EntryCall in front:
// entries::HostNewHandle(const EntryCall&, SInt32) and so on. A definition
// whose parameters differ from the row is another function, and the table
// then fails to link.
template <typename Proc>
struct WithEntryCall;
template <typename Result, typename... Params>
struct WithEntryCall<Result (*)(Params...)> {
  using type = Result(const EntryCall&, Params...);
};

namespace entries {
#define VX_DECLARE_ENTRY(offset, Result, Name, Params, Args) WithEntryCall<Name##Proc>::type Name;
VX_HOST_ENTRIES(VX_DECLARE_ENTRY)
#undef VX_DECLARE_ENTRY
}  // namespace entries

}  // namespace vxhost
