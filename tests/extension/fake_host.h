// A host service table for the tests: every entry records its call (name and
// arguments) and then runs a behaviour that a test may replace, to script
// answers or to inject failures (a null allocation, an exception).
//
// Two fakes can exist at once, in slots 0 and 1, each with its own table, so
// that a test can see which table a call went through. The defaults keep
// real host memory (handles with lock states, checked on every use) and a
// small store of blocks; misuse that the fake notices is listed in problems.
#ifndef TESTS_EXTENSION_FAKE_HOST_H
#define TESTS_EXTENSION_FAKE_HOST_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "vxabi/host_table.h"

struct RecordedArg {
  enum Kind { kInt, kReal, kPointer } kind;
  long long i = 0;
  double d = 0.0;
  const void* p = nullptr;
};

struct RecordedCall {
  std::string name;
  std::vector<RecordedArg> args;
  long long Int(std::size_t k) const { return args.at(k).i; }
  double Real(std::size_t k) const { return args.at(k).d; }
  const void* Ptr(std::size_t k) const { return args.at(k).p; }
};

template <typename T>
RecordedArg ToRecordedArg(T value) {
  RecordedArg arg{RecordedArg::kInt};
  if constexpr (std::is_integral<T>::value || std::is_enum<T>::value) {
    arg.i = static_cast<long long>(value);
  } else if constexpr (std::is_floating_point<T>::value) {
    arg.kind = RecordedArg::kReal;
    arg.d = value;
  } else if constexpr (std::is_pointer<T>::value) {
    arg.kind = RecordedArg::kPointer;
    arg.p = reinterpret_cast<const void*>(value);
  } else if constexpr (std::is_same<T, Point>::value) {
    arg.i = (static_cast<long long>(value.v) << 16) | static_cast<UInt16>(value.h);
  }
  return arg;
}

template <typename... T>
std::vector<RecordedArg> RecordArgs(T... values) {
  return {ToRecordedArg(values)...};
}

// The store reference every fake answers: the extension keeps the first one
// it is given for as long as it is loaded, across tests.
extern const VXStoreRef kFakeStore;

class FakeHost {
 public:
  explicit FakeHost(int slot = 0);
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  const HostServiceTable* table() const;
  static FakeHost& At(int slot);

  // One behaviour per entry, run after the call is recorded; an empty one
  // answers zero.
#define VX_FAKE_BEHAVIOUR(offset, Result, Name, Params, Args) std::function<Result Params> Name;
  VX_HOST_ENTRIES(VX_FAKE_BEHAVIOUR)
#undef VX_FAKE_BEHAVIOUR

  // ---- the record -------------------------------------------------------
  std::vector<RecordedCall> calls;
  std::vector<std::string> Names() const;
  std::vector<RecordedCall> CallsTo(const std::string& name) const;
  std::size_t Count(const std::string& name) const;
  void Record(const char* name, std::vector<RecordedArg> args);

  // ---- memory -------------------------------------------------------------
  // Handles made here are host handles like any other, not recorded.
  Handle MakeHandle(std::size_t size, unsigned char fill);
  std::size_t LiveHandles() const { return handles_.size(); }
  bool IsLocked(Handle handle) const;
  unsigned char newMemoryFill = 0xA5;  // what a new handle holds

  // ---- the store ------------------------------------------------------------
  struct Block {
    SInt32 startTick = 0;
    SInt16 length = 0;
    std::map<int, std::vector<float>> recorded;  // by channel
    std::map<int, std::vector<float>> computed;
    std::map<int, double> recordedUnitScale;  // default 1.0
    std::map<int, double> computedUnitScale;
  };
  std::vector<Block> blocks;
  // Blocks of `length` samples one after another from tick 0; the recorded
  // samples of `channel` are f(tick).
  void AddBlocks(int count, SInt16 length, int channel, const std::function<float(SInt32)>& f);
  int OpenSampleLocks() const;
  int mostSampleLocksAtOnce = 0;
  BlockPos lastBlockPosition{};  // the record HostBlockPosToTick last received
  double defaultUnitScale = 1.0;
  SInt32 channelCount = 8;

  // ---- text -----------------------------------------------------------------
  std::vector<std::string> errorMessages;  // the texts of HostShowErrorMessage
  SInt16 extensionResourceFile = 0;        // made current by HostBeginResources

  // Misuse that the fake noticed: unknown handles, unlocks without a lock,
  // a store reference it never gave.
  std::vector<std::string> problems;

 private:
  struct HandleBlock {
    std::unique_ptr<unsigned char[]> bytes;
    std::unique_ptr<Ptr> master;
    std::size_t size = 0;
    SInt8 state = 0;
  };
  void InstallDefaults();
  HandleBlock* Find(Handle handle, const char* entry);
  VXSampleHandle LockSamples(bool computed, VXStoreRef store, SInt16 channel, SInt16 block);
  void UnlockSamples(bool computed, VXStoreRef store, SInt16 channel, SInt16 block);
  void CheckStore(VXStoreRef store, const char* entry);

  int slot_;
  std::map<Handle, HandleBlock> handles_;
  std::map<std::tuple<bool, int, int>, int> sampleLocks_;
  std::map<std::tuple<bool, int, int>, std::unique_ptr<float*>> sampleMasters_;
  std::vector<SInt16> savedResourceFiles_;
};

enum { kHandleLockedBit = 0x80 };

#endif
