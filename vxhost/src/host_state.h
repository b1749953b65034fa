// What stands behind a Host: its memory, store, message system, loaded
// bundle and channels, shared by the host's own source files. Nothing here
// is reachable from the extension except through the service table
// (services/), which finds the host it serves with ActiveHost().
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "src/host.h"
#include "src/setup_readings.h"

namespace vxhost {

class HostState;
class DialogHost;  // dialogs/dialog_host.h

// The host whose call into the extension is running; nullptr between calls.
HostState* ActiveHost();

// Makes a host the active one for a call into the extension and restores
// the previous one afterwards (calls nest: a broadcast delivers inside one).
class ActiveScope {
 public:
  explicit ActiveScope(HostState* host);
  ~ActiveScope();
  ActiveScope(const ActiveScope&) = delete;
  ActiveScope& operator=(const ActiveScope&) = delete;

 private:
  HostState* previous_;
};

// The service table every call passes; the same for every host, since the
// entries find their host with ActiveHost().
const HostServiceTable& ServiceTable();

// Faults made on purpose, for tests that sweep every point where the
// extension can meet one: the k-th allocation it asks for answers null, or
// the k-th call of any table entry throws an InjectedFault instead of
// running. Counts start at 1 after a reset; 0 makes no fault. The counters
// run whether a fault is set or not, so a test can learn how many points a
// call has.
struct FaultInjection {
  int64_t allocations = 0;        // HostNewHandle and HostNewPtr requests so far
  int64_t entryCalls = 0;         // table entry calls so far
  int64_t failAllocation = 0;     // this request answers null
  int64_t throwAtEntryCall = 0;   // this call throws
  const char* thrownBy = nullptr; // the entry that threw, once it has
  void reset() { *this = FaultInjection{}; }
};

class InjectedFault : public HostError {
 public:
  using HostError::HostError;
};

// ---- Memory ---------------------------------------------------------------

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

  Handle newHandle(int32_t size);          // nullptr when the size is unusable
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
    Ptr master = nullptr;      // the master pointer: the handle's address is &master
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

// ---- Store ----------------------------------------------------------------

enum class SampleFamily { kRecorded = 0, kComputed = 1 };

// The store's reference as the extension sees it. The same for every host,
// since the extension keeps it for as long as it is loaded.
VXStoreRef StoreToken();

class Store {
 public:
  explicit Store(HostState& host) : host_(host) {}

  void attach(std::unique_ptr<Recording> recording);  // throws HostError, store unchanged
  const Recording* recording() const { return recording_.get(); }
  int16_t channelCount() const { return static_cast<int16_t>(channels_.size()); }
  int16_t lastBlock() const { return static_cast<int16_t>(blocks_.size()); }
  bool validChannel(int channel) const { return channel >= 1 && channel <= channelCount(); }
  bool validBlock(int block) const { return block >= 1 && block <= lastBlock(); }
  const BlockLayout& layout(int16_t block) const { return blocks_[block - 1].layout; }
  int32_t totalTicks() const;
  int16_t tickToBlock(int32_t tick) const;
  const std::string& channelTitle(int16_t channel) const { return channels_[channel - 1].title; }
  const std::string& channelUnit(int16_t channel) const { return channels_[channel - 1].unit; }

  // Units of a channel's recorded data in a block; block -1 means the
  // channel's current units, those of the last block. The record carries
  // the channel and block in bytes of the host's own (UnitsOrigin).
  ChannelUnits sourceUnits(int16_t channel, int16_t block) const;
  // The stored sample that a sample standing for `reading` (in the units of
  // the channel in the block) becomes, as Recording::sampleValueOfReading
  // finds it; false when none stands for it exactly.
  bool storedSampleOfReading(int16_t channel, int16_t block, double reading, float* stored) const;

  // Loaded samples of one channel in one block, in one family.
  struct Samples {
    float* master = nullptr;   // the handle the extension gets is &master
    std::vector<float> data;
    int32_t locks = 0;         // extension's locks
    int32_t hostLocks = 0;     // the host's own, while it computes
    int32_t reportedLocks = 0; // extension's locks already reported as never released
    uint64_t lastUse = 0;
    bool offered = false;      // recorded samples read elsewhere, kept until computed
  };
  // The recorded samples, read from the recording when not loaded.
  Samples& recorded(int16_t channel, int16_t block);
  // Recorded samples read elsewhere, in the channel's units; kept (never the
  // least recently used one dropped) until release(). Replaces what was loaded.
  Samples& offer(int16_t channel, int16_t block, std::vector<float> values);
  // The same with samples already turned into stored ones.
  Samples& offerStored(int16_t channel, int16_t block, std::vector<float> samples);
  // The channel's unitScale in the block (stored sample = value / unitScale).
  double unitScale(int16_t channel, int16_t block) const;
  // Values in the channel's units in the block turned into stored samples,
  // as every read of recorded samples turns them.
  void toStoredValues(int16_t channel, int16_t block, std::vector<float>* values) const;
  // The loaded entry, or nullptr; loads nothing.
  Samples* find(SampleFamily family, int16_t channel, int16_t block);
  Samples& putComputed(int16_t channel, int16_t block, std::vector<float> data);
  void dropComputed(int16_t channel);  // all blocks of one channel
  void dropUnlocked();
  int residentCount() const { return static_cast<int>(loaded_.size()); }
  // The extension's locks still held, as texts, for the checks after a call.
  std::vector<std::string> heldLocks();
  Samples* findByHandle(VXSampleHandle handle);

 private:
  struct ChannelLayout {
    std::string title, unit;
    double sampleRate = 0;
  };
  struct BlockRecord {
    BlockLayout layout;
    std::vector<double> unitScale;         // per channel
    std::vector<double> rangeLow, rangeHigh;
  };
  using Key = std::array<int32_t, 3>;  // family, channel, block
  Samples& insert(const Key& key, std::vector<float> data);
  static bool held(const Samples& s) { return s.locks || s.hostLocks || s.offered; }
  void enforceLimit();

  HostState& host_;
  std::unique_ptr<Recording> recording_;
  std::vector<ChannelLayout> channels_;
  std::vector<BlockRecord> blocks_;
  std::map<Key, std::unique_ptr<Samples>> loaded_;
  uint64_t useClock_ = 0;
};

// ---- Units ----------------------------------------------------------------

// HostGetDefaultUnits(8, 1): the normalized full scale, +-kFullScale stored
// reads as +-1, so unitScale = 1 / kFullScale.
ChannelUnits DefaultUnits();
// The units of a physical input range: full scale R = max(|low|, |high|)
// maps onto +-kFullScale, unitScale = R / kFullScale.
ChannelUnits PhysicalUnits(const std::string& unitUtf8, double low, double high);
// value as text in the units: value x unitScale when `scaled`, with the
// decimal places and, when `withUnit`, a space and the unit name.
std::string FormatValue(double value, const ChannelUnits& units, bool withUnit, bool scaled);
std::string FormatValueEx(double value, const ScaleUnits& units, bool valueInUnits, bool withUnit,
                          bool convert);
// A calibration line that arrives made (a setup file), judged as
// EvaluateConversion's last step: kLineNotFinite unless the scale is a
// normal number and the offset finite.
int16_t JudgeCalibrationLine(double scale, double offset);

// Conversions between the three forms of a unit conversion.
VXSetUnitConvertPtr3 ToMessageBlock(const UnitConversion& conversion);
VXDiskSetUnitConvertRec ToDiskRecord(const VXSetUnitConvertPtr3& block);
UnitConversion FromDiskRecord(const VXDiskSetUnitConvertRec& record);

// Where a units record came from, in bytes the extension does not read
// (reserved58): the store's channel and block, or false for units that are
// not a channel's (the default units, a record the extension made).
void MarkUnitsOrigin(ChannelUnits* units, int16_t channel, int16_t block);
bool UnitsOrigin(const ChannelUnits& units, int16_t* channel, int16_t* block);
// The judgement of HostEvaluateConversion: judges the calibration against
// the units and, on code 0, writes UOffset and UScale, anchored:
// where the store holds a sample that stands exactly for a reading, the
// calibration maps that stored sample exactly onto its reference value, so
// that a sample at the 0 %T reading has no value in absorbance rather than
// one of floating-point noise. `store` may be nullptr.
int16_t EvaluateConversion(UnitConversion& conversion, const ChannelUnits& units, const Store* store = nullptr);

// Text helpers: PStr (MacRoman) to and from UTF-8.
std::string PStrToUtf8(const unsigned char* pstr);
// A CoreFoundation string as UTF-8.
std::string Utf8Of(CFStringRef text);
// Writes at most capacity - 1 characters; characters MacRoman lacks become '?'.
void Utf8ToPStr(const std::string& text, unsigned char* pstr, size_t capacity);

// ---- Messages ---------------------------------------------------------------

class MessageSystem {
 public:
  explicit MessageSystem(HostState& host) : host_(host) {}

  // The kind's id, given on first request.
  uint16_t idFor(int16_t kind, int16_t extensionId);
  // The id the loaded extension was given for the kind, if it asked; gives none.
  std::optional<uint16_t> idOf(int16_t kind) const;
  // Each answers 0, or paramErr for an id the host never gave (after a report).
  int32_t registerSwapper(uint16_t id, VXMessageSwapProc proc);
  int32_t registerDescriber(uint16_t id, VXMessageDescribeProc proc);
  int32_t registerName(uint16_t id, CFStringRef name);
  std::string nameOfKind(int16_t kind) const;   // "" when none registered
  VXMessageSwapProc swapperOfKind(int16_t kind) const;
  bool kindRegistered(int16_t kind) const;
  // What this extension registered, by message id.
  std::vector<MessageKindInfo> registrations() const;
  // The description of a block by the kind's describer; "" when it has none.
  std::string describe(int16_t kind, const void* block, int32_t size);

  // The entries' broadcasts: deliver to the channel's instance.
  void broadcastValue(uint16_t id, int32_t channel, int16_t value);
  void broadcastData(int16_t id, int32_t channel, const void* data);
  // Forgets every id and registration (the bundle is unloaded).
  void clear();

 private:
  struct Registration {
    int16_t kind = 0;
    int16_t extensionId = 0;
    std::string name;
    VXMessageSwapProc swapper = nullptr;
    VXMessageDescribeProc describer = nullptr;
  };
  // The registration of an id the host gave; nullptr after a report for the entry.
  Registration* given(uint16_t id, const char* entry);
  // Whether the channel has an instance to deliver to; traces it when not.
  bool hasRecipient(uint16_t id, int32_t channel) const;
  HostState& host_;
  std::map<std::pair<int16_t, int16_t>, uint16_t> ids_;
  std::map<uint16_t, Registration> byId_;
  uint16_t nextId_ = 256;
};

// ---- Channels with the function ----------------------------------------------

struct ChannelFunction {
  Handle instance = nullptr;           // the extension's ChannelInstance, kept by the host
  ChannelUnits outputUnits{};          // selector 11's answer
  // The last message of each kind that reached the instance in a form the
  // host keeps: value kinds by value, the conversion as a disk record.
  std::map<int16_t, int16_t> lastValues;
  bool hasConversion = false;
  VXDiskSetUnitConvertRec lastConversion{};
  double rangeUpper = kFullScale, rangeLower = -kFullScale;  // display range, stored values
  // Where the readings came from, kept in setup files; "" for typed.
  std::string zeroFrom, hundredFrom;
  // What the setup file that set the channel up said of it in words.
  std::optional<SetupReadings> loadedReadings;
};

// ---- The host ----------------------------------------------------------------

class HostState {
 public:
  explicit HostState(HostOptions options);
  ~HostState();

  HostOptions options;
  // The thread that made the host: the extension is called there only, and
  // its host entries answer there only (CheckMainThread stops otherwise).
  const std::thread::id mainThread = std::this_thread::get_id();
  void checkMainThread(const char* what) const;
  FaultInjection faults;
  Memory memory{*this};
  Store store{*this};
  MessageSystem messages{*this};
  DialogHost& dialogs() { return *dialogHost; }
  std::unique_ptr<DialogHost> dialogHost;

  // Bundle
  std::string bundlePath, extensionName, functionName;
  void* library = nullptr;
  Main1Proc main1 = nullptr;
  int16_t extensionId = 0;
  int16_t resourceFile = -1;
  std::string loadedCodePath;  // the real path of the code, while it is loaded
  void load(const std::string& path);
  void unload();
  // Entry index of the extension's string list listId as UTF-8, read with
  // its resources current; "" when there is none.
  std::string extensionString(int16_t listId, int16_t index) const;

  // One call into the extension with the checks that follow the outermost
  // call; throws MisbehaviourError there under the fatal policy.
  int32_t call(int16_t selector, void* params);
  // Runs a procedure the extension handed over (describer, swapper) as a call.
  template <typename F>
  auto callProcedure(const char* what, F&& f) -> decltype(f());
  int callDepth = 0;
  // The first failure of a service during the current outermost call (a
  // recording that could not be read), which the extension only saw as an
  // exception its catch-all swallowed.
  std::string pendingFailure;

  // Channels
  std::map<int16_t, ChannelFunction> functions;   // by channel
  std::map<int16_t, std::pair<double, double>> displayRanges;  // channels without the function
  ChannelFunction* function(int16_t channel);
  Handle ensureInstance(int16_t channel);
  LocalDataType* settingsOf(int16_t channel);
  // A message to the channel's instance as selector 10; records it and, with
  // `notify`, sends notification 100 and forgets the computed samples.
  void deliver(int16_t channel, uint16_t kind, uint16_t format, int16_t value, const void* payload,
               int32_t size, bool notify);
  void settingsChanged(int16_t channel);
  std::vector<float> compute(int16_t channel, int16_t block);
  // Selector 8 on the given source samples (stored form) of the channel in
  // the block, into a new array.
  std::vector<float> runComputeBlock(ChannelFunction& f, int16_t channel, int16_t block, Store::Samples& source);
  std::vector<double> outputValues(int16_t channel, const std::vector<float>& samples);
  // Selector 13, request 1, of a channel with the function.
  UnitConversion outputConversion(int16_t channel);
  OutputScaling outputScaling(int16_t channel);
  std::set<std::pair<int16_t, int16_t>> computing;  // (channel, block) whose computation is running
  // Disposes the channel's instance and settings; the channel no longer
  // uses the function.
  void disposeChannel(int16_t channel);

  // Resources and busy state
  std::vector<int16_t> savedResourceFiles;   // HostBeginResources nesting
  int busyDepth = 0;
  int32_t idleCalls = 0;

  // Selections
  SelectionRecord primarySelection{}, altSelection{};
  bool primaryInEffect = true;

  // Logs
  std::vector<std::string> errorLog, misbehaviourLog, traceLog;
  size_t reportsAtCallStart = 0;
  void report(const std::string& entry, const std::string& why);
  void showError(const std::string& utf8);
  void trace(const std::string& line);
  void diagnostic(const std::string& line) const;
};

template <typename F>
auto HostState::callProcedure(const char* what, F&& f) -> decltype(f()) {
  ActiveScope scope(this);
  return f();
}

}  // namespace vxhost
