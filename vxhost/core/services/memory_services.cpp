// Entries of the memory manager: handles and pointers of the extension,
// their lock state, and copies between blocks.
#include <cstring>

#include "core/services/entry_call.h"

namespace vxhost {
namespace entries {

Handle HostNewHandle(const EntryCall& call, SInt32 size) { return call.host.memory.newHandle(size); }
Ptr HostNewPtr(const EntryCall& call, SInt32 size) { return call.host.memory.newPtr(size); }
// Lock and unlock are one call of the host's memory, told apart by the flag. The entry's name is
// passed along because the EntryCall is not.
void HostLockHandle(const EntryCall& call, Handle handle) { call.host.memory.lock(handle, true, call.name); }
void HostUnlockHandle(const EntryCall& call, Handle handle) { call.host.memory.lock(handle, false, call.name); }
void HostDisposePtr(const EntryCall& call, Ptr pointer) { call.host.memory.disposePtr(pointer, call.name); }
void HostDisposeHandle(const EntryCall& call, Handle handle) { call.host.memory.disposeHandle(handle, call.name); }

void HostCopyBytes(const EntryCall& call, const void* source, void* destination, SInt32 count) {
  // Refused before the cast below, which would turn -1 into the largest size_t.
  if (count < 0) {
    call.report("count " + std::to_string(count) + " is negative");
    return;
  }
  // Nothing to copy, so null blocks are not reported for a count of 0.
  if (count == 0) return;
  if (!call.given(source, "the source") || !call.given(destination, "the destination")) return;
  // memmove rather than memcpy, so the two blocks may overlap.
  std::memmove(destination, source, static_cast<size_t>(count));
}

SInt8 HostGetHandleState(const EntryCall& call, Handle handle) {
  // Starts at 0, which is the answer if getState writes nothing.
  uint8_t state = 0;
  call.host.memory.getState(handle, &state, call.name);
  return static_cast<SInt8>(state);
}

void HostSetHandleState(const EntryCall& call, Handle handle, SInt8 state) {
  call.host.memory.setState(handle, static_cast<uint8_t>(state), call.name);
}

}  // namespace entries
}  // namespace vxhost
