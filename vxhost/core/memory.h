// The extension's handles and pointers, kept by the host so that it can
// check every one the extension hands back and report the leaks of a call.
// Private to the core: the service table's memory entries use it.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/host.h"

namespace vxhost {

class HostState;

// Handle state byte, as the classic memory manager keeps it.
constexpr uint8_t kHandleLocked = 0x80;
constexpr uint8_t kHandlePurgeable = 0x40;
constexpr uint8_t kHandleResource = 0x20;
constexpr uint8_t kHandleStateBits = kHandleLocked | kHandlePurgeable | kHandleResource;

// Handles and pointers of one extension. A handle is the address of its
// master pointer, which lives in the record here and points at the block.
class Memory {
 public:
  explicit Memory(HostState& host) : host_(host) {}
  ~Memory();

  Handle newHandle(int32_t size);  // nullptr when the size is unusable
  Ptr newPtr(int32_t size);
  // Each answers false (after a report) for a handle the host never gave.
  bool disposeHandle(Handle handle, const char* entry);
  bool disposePtr(Ptr pointer, const char* entry);
  bool lock(Handle handle, bool locked, const char* entry);
  bool getState(Handle handle, uint8_t* state, const char* entry) const;
  bool setState(Handle handle, uint8_t state, const char* entry);
  bool owns(Handle handle) const { return handles_.count(handle) != 0; }
  int32_t handleSize(Handle handle) const;

  // Allocation serials, so a call can tell what it allocated.
  uint64_t nextSerial() const { return serial_; }
  // Handles and pointers allocated from `serial` on that are still live and
  // not in `kept`, as "N bytes" texts; marks them reported.
  std::vector<std::string> unreportedLeaks(uint64_t serial, const std::set<Handle>& kept);
  std::set<Handle> lockedHandles() const;
  MemoryCounts counts() const;
  void releaseAll();

 private:
  struct HandleRecord {
    Ptr master = nullptr;  // the master pointer: the handle's address is &master
    int32_t size = 0;
    uint8_t state = 0;
    uint64_t serial = 0;
    bool reported = false;
  };
  struct PtrRecord {
    int32_t size = 0;
    uint64_t serial = 0;
    bool reported = false;
  };
  char* allocateBlock(int32_t size) const;
  // Counts the request; true when it is the one that must fail.
  bool injectedFailure() const;
  // The record of a handle the host gave; nullptr after a report for the entry.
  HandleRecord* given(Handle handle, const char* entry) const;

  HostState& host_;
  uint64_t serial_ = 1;
  std::unordered_map<Handle, std::unique_ptr<HandleRecord>> handles_;
  std::unordered_map<Ptr, PtrRecord> pointers_;
};

}  // namespace vxhost
