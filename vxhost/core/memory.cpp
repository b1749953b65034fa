// The extension's memory: relocatable blocks behind master pointers and
// plain blocks, every one counted, so that a call can be told what it left
// behind and an entry can refuse a handle it never gave.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/host_state.h"

namespace vxhost {

namespace {
// Larger requests answer null, as a request the memory cannot meet would.
constexpr int32_t kLargestBlock = 64 * 1024 * 1024;

std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}
}  // namespace

Memory::~Memory() { releaseAll(); }

char* Memory::allocateBlock(int32_t size) const {
  // One byte at least, so that an empty block still has an address of its own.
  char* block = static_cast<char*>(std::malloc(size > 0 ? size : 1));
  // The content of a new block is always defined: zeros, or kFreshMemoryByte throughout when
  // fillNewMemory is set, which makes a read of memory the extension never wrote easy to
  // recognise.
  if (block) std::memset(block, host_.options.fillNewMemory ? kFreshMemoryByte : 0, size > 0 ? size : 1);
  return block;
}

// The counter moves on every request, so exactly one is refused: with failAllocation 3 and a count
// starting at 0, the third request fails and the fourth is served again. Handles and pointers
// share the count.
bool Memory::injectedFailure() const {
  FaultInjection& f = host_.faults;
  return ++f.allocations == f.failAllocation;
}

Handle Memory::newHandle(int32_t size) {
  // The injected failure is tested first so that a request refused for its size is counted as
  // well. A size of 0 is served, and so is exactly 67108864 bytes; one byte more answers null.
  if (injectedFailure() || size < 0 || size > kLargestBlock) return nullptr;
  char* block = allocateBlock(size);
  if (!block) return nullptr;
  auto record = std::make_unique<HandleRecord>();
  record->master = block;
  record->size = size;
  record->serial = serial_++;
  // The handle is an address inside the record, so the record must never move. Moving the
  // unique_ptr into the map leaves the record itself where it is, and the handle stays good until
  // disposal.
  Handle handle = &record->master;
  handles_.emplace(handle, std::move(record));
  return handle;
}

Ptr Memory::newPtr(int32_t size) {
  if (injectedFailure() || size < 0 || size > kLargestBlock) return nullptr;
  char* block = allocateBlock(size);
  if (!block) return nullptr;
  pointers_.emplace(block, PtrRecord{size, serial_++, false});
  return block;
}

// The handle is only looked up by its value and not followed until it is found, so a stale or
// foreign one can be reported without reading its memory.
bool Memory::disposeHandle(Handle handle, const char* entry) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) {
    host_.report(entry, "handle " + Address(handle) + " was never given by the host (or is already disposed)");
    return false;
  }
  // The block goes first, because erasing the entry destroys the record that holds its address.
  std::free(it->second->master);
  handles_.erase(it);
  return true;
}

bool Memory::disposePtr(Ptr pointer, const char* entry) {
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) {
    host_.report(entry, "pointer " + Address(pointer) + " was never given by the host (or is already disposed)");
    return false;
  }
  std::free(pointer);
  pointers_.erase(it);
  return true;
}

Memory::HandleRecord* Memory::given(Handle handle, const char* entry) const {
  auto it = handles_.find(handle);
  if (it != handles_.end()) return it->second.get();
  host_.report(entry, "handle " + Address(handle) + " was never given by the host");
  return nullptr;
}

bool Memory::lock(Handle handle, bool locked, const char* entry) {
  HandleRecord* record = given(handle, entry);
  if (!record) return false;
  // Unlocking a handle that is not locked is reported but still succeeds. The lock is one bit and
  // not a count, so a single unlock undoes any number of locks.
  if (!locked && !(record->state & kHandleLocked)) host_.report(entry, "handle " + Address(handle) + " is not locked");
  record->state = locked ? (record->state | kHandleLocked) : (record->state & ~kHandleLocked);
  return true;
}

bool Memory::getState(Handle handle, uint8_t* state, const char* entry) const {
  const HandleRecord* record = given(handle, entry);
  if (!record) return false;
  *state = record->state;
  return true;
}

bool Memory::setState(Handle handle, uint8_t state, const char* entry) {
  HandleRecord* record = given(handle, entry);
  if (!record) return false;
  // Other bits are dropped: 0xFF is kept as 0xE0. The lock bit can change here too, without the
  // report that lock makes.
  record->state = state & kHandleStateBits;
  return true;
}

// An unknown handle answers -1 without a report, since 0 is the size of a valid empty block.
int32_t Memory::handleSize(Handle handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? -1 : it->second->size;
}

// Meant for a serial taken from nextSerial before a call: if that was 41, a block numbered 40 is
// older and is passed over. Marking a block keeps it from being named twice. A kept handle is
// skipped unmarked, so a later search can still name it; pointers have no such exemption.
std::vector<std::string> Memory::unreportedLeaks(uint64_t serial, const std::set<Handle>& kept) {
  std::vector<std::string> leaks;
  for (auto& [handle, record] : handles_) {
    if (record->serial < serial || record->reported || kept.count(handle)) continue;
    record->reported = true;
    leaks.push_back("a handle of " + std::to_string(record->size) + " bytes (" + Address(handle) + ")");
  }
  for (auto& [pointer, record] : pointers_) {
    if (record.serial < serial || record.reported) continue;
    record.reported = true;
    leaks.push_back("a pointer of " + std::to_string(record.size) + " bytes (" + Address(pointer) + ")");
  }
  return leaks;
}

std::set<Handle> Memory::lockedHandles() const {
  std::set<Handle> locked;
  for (const auto& [handle, record] : handles_)
    if (record->state & kHandleLocked) locked.insert(handle);
  return locked;
}

MemoryCounts Memory::counts() const {
  MemoryCounts c;
  c.handles = static_cast<int32_t>(handles_.size());
  c.pointers = static_cast<int32_t>(pointers_.size());
  // These are the sizes asked for, so an empty block adds 0 although a byte was allocated for it.
  for (const auto& [handle, record] : handles_) c.bytes += record->size;
  for (const auto& [pointer, record] : pointers_) c.bytes += record.size;
  return c;
}

// Clearing the maps makes a second call harmless, such as the destructor's. serial_ runs on, so
// later blocks still get higher numbers than the released ones.
void Memory::releaseAll() {
  for (auto& [handle, record] : handles_) std::free(record->master);
  handles_.clear();
  for (auto& [pointer, record] : pointers_) std::free(pointer);
  pointers_.clear();
}

}  // namespace vxhost
