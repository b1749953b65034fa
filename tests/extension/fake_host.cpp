/*
 * Turns the plain function pointers of a host table back into calls on a live C++ object. Each
 * slot has its own set of static functions, and these find the current FakeHost through gSlots,
 * record the call and then run the matching std::function member. The defaults installed by the
 * constructor work on shared state: the handle map, the block list and the sample lock counts. A
 * table may be called only while a FakeHost is alive in its slot, because the lookup dereferences
 * the slot directly.
 */
#include "fake_host.h"

#include <algorithm>
#include <cstring>

#include "toolbox/resources.h"

// A made-up address that is compared and passed on here but never dereferenced. Both slots answer
// the same value, so a reference kept from one fake still passes CheckStore in the next.
const VXStoreRef kFakeStore = reinterpret_cast<VXStoreRef>(static_cast<std::uintptr_t>(0x57000000u));

namespace {

FakeHost* gSlots[2] = {nullptr, nullptr};

// A table entry is a bare function pointer with no room for an object, so the slot number is
// compiled into each function as N. Recording comes before the behaviour, so a call whose
// behaviour throws or answers null is still in calls. Result() gives zero or null for scalar types
// and is also valid where Result is void.
template <int N>
struct FakeEntries {
#define VX_FAKE_ENTRY(offset, Result, Name, Params, Args) \
  static Result Name Params {                             \
    FakeHost& host = FakeHost::At(N);                     \
    host.Record(#Name, RecordArgs Args);                  \
    if (host.Name) return host.Name Args;                 \
    return Result();                                      \
  }
  VX_HOST_ENTRIES(VX_FAKE_ENTRY)
#undef VX_FAKE_ENTRY

  static HostServiceTable MakeTable() {
    HostServiceTable table;
    // Entries that VX_HOST_ENTRIES does not name stay zero. Offsets are divided by four to get the
    // index, so offset 8 lands in entry[2].
    std::memset(&table, 0, sizeof table);
#define VX_FAKE_SLOT(offset, Result, Name, Params, Args) \
  table.entry[(offset) / 4] = reinterpret_cast<HostEntry>(&FakeEntries<N>::Name);
    VX_HOST_ENTRIES(VX_FAKE_SLOT)
#undef VX_FAKE_SLOT
    return table;
  }
};

const HostServiceTable gTables[2] = {FakeEntries<0>::MakeTable(), FakeEntries<1>::MakeTable()};

std::string PStrText(const unsigned char* text) {
  return std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
}

}  // namespace

// The slot must be 0 or 1 and hold one live host at a time: a second host would take over the
// entry, and either destructor would clear it.
FakeHost::FakeHost(int slot) : slot_(slot) {
  gSlots[slot_] = this;
  InstallDefaults();
}

FakeHost::~FakeHost() { gSlots[slot_] = nullptr; }

const HostServiceTable* FakeHost::table() const { return &gTables[slot_]; }

FakeHost& FakeHost::At(int slot) { return *gSlots[slot]; }

void FakeHost::Record(const char* name, std::vector<RecordedArg> args) {
  calls.push_back(RecordedCall{name, std::move(args)});
}

std::vector<std::string> FakeHost::Names() const {
  std::vector<std::string> names;
  for (const RecordedCall& call : calls) names.push_back(call.name);
  return names;
}

std::vector<RecordedCall> FakeHost::CallsTo(const std::string& name) const {
  std::vector<RecordedCall> found;
  for (const RecordedCall& call : calls)
    if (call.name == name) found.push_back(call);
  return found;
}

std::size_t FakeHost::Count(const std::string& name) const { return CallsTo(name).size(); }

Handle FakeHost::MakeHandle(std::size_t size, unsigned char fill) {
  HandleBlock block;
  block.bytes.reset(new unsigned char[size == 0 ? 1 : size]);
  std::memset(block.bytes.get(), fill, size);
  block.master.reset(new Ptr(reinterpret_cast<Ptr>(block.bytes.get())));
  block.size = size;
  // The handle is the address of the master pointer. It is read before the move, which empties
  // block, and it stays valid afterwards because moving a unique_ptr does not move the object it
  // owns.
  Handle handle = block.master.get();
  handles_[handle] = std::move(block);
  return handle;
}

// Reports an unknown handle under the name of the calling entry; the null answer makes the caller
// skip its work.
FakeHost::HandleBlock* FakeHost::Find(Handle handle, const char* entry) {
  auto found = handles_.find(handle);
  if (found == handles_.end()) {
    problems.push_back(std::string(entry) + ": a handle this host never gave");
    return nullptr;
  }
  return &found->second;
}

bool FakeHost::IsLocked(Handle handle) const {
  auto found = handles_.find(handle);
  return found != handles_.end() && (found->second.state & kHandleLockedBit) != 0;
}

void FakeHost::AddBlocks(int count, SInt16 length, int channel, const std::function<float(SInt32)>& f) {
  // New blocks continue where the last one ends: with one block of 10 present, the next starts at
  // tick 10, and with length 10 its samples are f(10) to f(19).
  SInt32 tick = blocks.empty() ? 0 : blocks.back().startTick + blocks.back().length;
  for (int b = 0; b < count; ++b) {
    Block block;
    block.startTick = tick;
    block.length = length;
    std::vector<float>& samples = block.recorded[channel];
    for (SInt32 k = 0; k < length; ++k) samples.push_back(f(tick + k));
    blocks.push_back(std::move(block));
    tick += length;
  }
}

int FakeHost::OpenSampleLocks() const {
  int open = 0;
  for (const auto& lock : sampleLocks_) open += lock.second;
  return open;
}

void FakeHost::CheckStore(VXStoreRef store, const char* entry) {
  if (store != kFakeStore) problems.push_back(std::string(entry) + ": a store this host never gave");
}

// The count rises before the range and channel checks, so a lock that answers null is open too and
// must be matched by an unlock.
VXSampleHandle FakeHost::LockSamples(bool computed, VXStoreRef store, SInt16 channel, SInt16 block) {
  CheckStore(store, computed ? "HostLockComputedBlock" : "HostLockSourceBlock");
  ++sampleLocks_[std::make_tuple(computed, channel, block)];
  mostSampleLocksAtOnce = std::max(mostSampleLocksAtOnce, OpenSampleLocks());
  if (block < 0 || block >= static_cast<SInt16>(blocks.size())) return nullptr;
  auto& family = computed ? blocks[block].computed : blocks[block].recorded;
  auto found = family.find(channel);
  if (found == family.end()) return nullptr;
  // One float pointer is kept for each family, channel and block, so repeated locks answer the
  // same handle; its target is refreshed each time in case the vector was replaced.
  auto& master = sampleMasters_[std::make_tuple(computed, channel, block)];
  if (!master) master.reset(new float*);
  *master = found->second.data();
  return master.get();
}

void FakeHost::UnlockSamples(bool computed, VXStoreRef store, SInt16 channel, SInt16 block) {
  const char* entry = computed ? "HostUnlockComputedBlock" : "HostUnlockSourceBlock";
  CheckStore(store, entry);
  // A key never locked starts at 0 here. The count stays at 0 on a surplus unlock, so
  // OpenSampleLocks cannot be pulled down by it.
  int& count = sampleLocks_[std::make_tuple(computed, channel, block)];
  if (count == 0)
    problems.push_back(std::string(entry) + ": block " + std::to_string(block) + " is not locked");
  else
    --count;
}

// Entries given no behaviour here stay empty and answer a zero value through FakeEntries. The
// lambdas read the members at call time, so a test may change blocks, channelCount or
// newMemoryFill after construction.
void FakeHost::InstallDefaults() {
  // ---- memory
  HostNewHandle = [this](SInt32 size) { return MakeHandle(static_cast<std::size_t>(size), newMemoryFill); };
  HostDisposeHandle = [this](Handle handle) {
    if (Find(handle, "HostDisposeHandle")) handles_.erase(handle);
  };
  HostLockHandle = [this](Handle handle) {
    if (HandleBlock* block = Find(handle, "HostLockHandle")) block->state |= kHandleLockedBit;
  };
  HostUnlockHandle = [this](Handle handle) {
    if (HandleBlock* block = Find(handle, "HostUnlockHandle"))
      block->state = static_cast<SInt8>(block->state & ~kHandleLockedBit);
  };
  HostGetHandleState = [this](Handle handle) -> SInt8 {
    HandleBlock* block = Find(handle, "HostGetHandleState");
    return block ? block->state : 0;
  };
  HostSetHandleState = [this](Handle handle, SInt8 state) {
    if (HandleBlock* block = Find(handle, "HostSetHandleState")) block->state = state;
  };
  HostCopyBytes = [](const void* source, void* destination, SInt32 count) {
    std::memmove(destination, source, static_cast<std::size_t>(count));
  };

  // ---- text, resources, messages
  HostShowErrorMessage = [this](ConstStr255Param message) { errorMessages.push_back(PStrText(message)); };
  HostBeginResources = [this](SInt16) {
    savedResourceFiles_.push_back(CurResFile());
    if (extensionResourceFile > 0) UseResFile(extensionResourceFile);
  };
  HostEndResources = [this](SInt16) {
    if (savedResourceFiles_.empty()) {
      problems.push_back("HostEndResources without HostBeginResources");
      return;
    }
    UseResFile(savedResourceFiles_.back());
    savedResourceFiles_.pop_back();
  };
  HostGetMessageId = [](SInt16 kind, SInt16) { return static_cast<SInt16>(kind - 8000); };
  HostGetInfo = [this](SInt16 selector) -> SInt32 { return selector == 1539 ? channelCount : 0; };

  // ---- units
  auto fillUnits = [](ChannelUnits* units, double unitScale) {
    std::memset(units, 0, sizeof *units);
    units->unitScale = unitScale;
  };
  // The helper lambdas are captured by copy, since the stored behaviours outlive this function's
  // locals.
  HostGetDefaultUnits = [this, fillUnits](SInt16, SInt16, ChannelUnits* units) { fillUnits(units, defaultUnitScale); };
  auto unitScaleOf = [this](bool computed, SInt16 channel, SInt16 block) {
    if (block < 0 || block >= static_cast<SInt16>(blocks.size())) return 1.0;
    auto& scales = computed ? blocks[block].computedUnitScale : blocks[block].recordedUnitScale;
    auto found = scales.find(channel);
    return found == scales.end() ? 1.0 : found->second;
  };
  HostGetSourceUnits = [this, fillUnits, unitScaleOf](VXStoreRef store, SInt16 channel, SInt16 block,
                                                      ChannelUnits* units) {
    CheckStore(store, "HostGetSourceUnits");
    fillUnits(units, unitScaleOf(false, channel, block));
  };
  HostGetComputedUnits = [this, fillUnits, unitScaleOf](VXStoreRef store, SInt16 channel, SInt16 block,
                                                        ChannelUnits* units) {
    CheckStore(store, "HostGetComputedUnits");
    fillUnits(units, unitScaleOf(true, channel, block));
  };

  // ---- the store
  HostGetDataStore = [](SInt16) { return kFakeStore; };
  HostBlockPosToTick = [this](VXStoreRef store, const BlockPos* position) -> SInt32 {
    CheckStore(store, "HostBlockPosToTick");
    // The whole record is kept before the range check, so a test can look at its raw bytes even
    // when the block is out of range.
    std::memcpy(&lastBlockPosition, position, sizeof lastBlockPosition);
    if (position->block < 0 || position->block >= static_cast<SInt16>(blocks.size())) return 0;
    return blocks[position->block].startTick + position->offset;
  };
  HostTickToBlock = [this](VXStoreRef store, SInt32 tick) -> SInt16 {
    CheckStore(store, "HostTickToBlock");
    // The first block ending after tick wins: with blocks of 10, tick 9 gives 0 and tick 10 gives
    // 1. A negative tick gives block 0, and one past the end gives the last block.
    for (std::size_t b = 0; b < blocks.size(); ++b)
      if (tick < blocks[b].startTick + blocks[b].length) return static_cast<SInt16>(b);
    return static_cast<SInt16>(blocks.empty() ? 0 : blocks.size() - 1);
  };
  HostGetBlockLength = [this](VXStoreRef store, SInt16 block) -> SInt16 {
    CheckStore(store, "HostGetBlockLength");
    if (block < 0 || block >= static_cast<SInt16>(blocks.size())) return 0;
    return blocks[block].length;
  };
  HostGetLastBlock = [this](VXStoreRef store) -> SInt16 {
    CheckStore(store, "HostGetLastBlock");
    // With no blocks this is -1.
    return static_cast<SInt16>(blocks.size()) - 1;
  };
  HostLockSourceBlock = [this](VXStoreRef store, SInt16 channel, SInt16 block) {
    return LockSamples(false, store, channel, block);
  };
  HostLockComputedBlock = [this](VXStoreRef store, SInt16 channel, SInt16 block) {
    return LockSamples(true, store, channel, block);
  };
  HostUnlockSourceBlock = [this](VXStoreRef store, SInt16 channel, SInt16 block) {
    UnlockSamples(false, store, channel, block);
  };
  HostUnlockComputedBlock = [this](VXStoreRef store, SInt16 channel, SInt16 block) {
    UnlockSamples(true, store, channel, block);
  };
  auto hasData = [this](bool computed, SInt16 channel, SInt16 block) -> Boolean {
    if (block < 0 || block >= static_cast<SInt16>(blocks.size())) return 0;
    auto& family = computed ? blocks[block].computed : blocks[block].recorded;
    return family.count(channel) != 0;
  };
  HostSourceBlockHasData = [this, hasData](VXStoreRef store, SInt16 channel, SInt16 block) {
    CheckStore(store, "HostSourceBlockHasData");
    return hasData(false, channel, block);
  };
  HostComputedBlockHasData = [this, hasData](VXStoreRef store, SInt16 channel, SInt16 block) {
    CheckStore(store, "HostComputedBlockHasData");
    return hasData(true, channel, block);
  };
}
