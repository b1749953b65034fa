// What stands behind a Host: its memory, store, message system, loaded
// bundle and channels, shared by the host's own source files. Private to
// the core (core/ and core/services/); the layers above use core/host.h. Nothing here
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

#include "base/host_context.h"
#include "base/host_text.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/setup_readings.h"
#include "core/store.h"
#include "core/units.h"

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
  DialogHost* previousDialogs_;
};

// "selector 15 (ring): channel 1, start 99, end 199, length 1000": a call
// into the extension with its arguments, for --trace.
std::string DescribeSelectorCall(int16_t selector, const void* params);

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
  int64_t allocations = 0;         // HostNewHandle and HostNewPtr requests so far
  int64_t entryCalls = 0;          // table entry calls so far
  int64_t failAllocation = 0;      // this request answers null
  int64_t throwAtEntryCall = 0;    // this call throws
  const char* thrownBy = nullptr;  // the entry that threw, once it has
  // With recordEntries, the name of every entry called, in order.
  bool recordEntries = false;
  std::vector<const char*> entriesCalled;
  // Clears the counts and the faults; recordEntries stays as it was set.
  void reset() {
    const bool record = recordEntries;
    *this = FaultInjection{};
    recordEntries = record;
  }
};

class InjectedFault : public HostError {
 public:
  using HostError::HostError;
};

// ---- Channels with the function ----------------------------------------------

struct ChannelFunction {
  Handle instance = nullptr;   // the extension's ChannelInstance, kept by the host
  ChannelUnits outputUnits{};  // selector 11's answer
  // The last message of each kind that reached the instance in a form the
  // host keeps: value kinds by value, the conversion as a disk record.
  std::map<int16_t, int16_t> lastValues;
  bool hasConversion = false;
  VXDiskSetUnitConvertRec lastConversion{};
  double rangeUpper = kFullScale, rangeLower = -kFullScale;  // display range, stored values
  bool rangeSet = false;  // by HostSetChannelRange or a setup file; setup files keep only a set one
  // Where the readings came from, kept in setup files; "" for typed.
  std::string zeroFrom, hundredFrom;
  // What the setup file that set the channel up said of it in words.
  std::optional<SetupReadings> loadedReadings;
};

// ---- The host ----------------------------------------------------------------

class HostState : public HostContext {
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
  std::map<int16_t, ChannelFunction> functions;                // by channel
  std::map<int16_t, std::pair<double, double>> displayRanges;  // channels without the function
  ChannelFunction* function(int16_t channel);
  Handle ensureInstance(int16_t channel);
  LocalDataType* settingsOf(int16_t channel);
  // A message to the channel's instance as selector 10; records it and, with
  // `notify`, sends notification 100 and forgets the computed samples.
  void deliver(int16_t channel, uint16_t kind, uint16_t format, int16_t value, const void* payload, int32_t size,
               bool notify);
  void settingsChanged(int16_t channel);
  // The channel's computed samples of the block; with `keep`, the store
  // keeps them for the next call, else hands them over. `zeros`: see
  // runComputeBlock.
  std::vector<float> compute(int16_t channel, int16_t block, bool keep = true, std::vector<float> zeros = {});
  // Selector 8 on the given source samples (stored form) of the channel in
  // the block, into `zeros` where it holds as many samples as the source,
  // every one 0, else into a new array of zeros: what the extension leaves
  // unwritten reads 0 either way.
  std::vector<float> runComputeBlock(ChannelFunction& f, int16_t channel, int16_t block, Store::Samples& source,
                                     std::vector<float> zeros = {});
  std::vector<double> outputValues(int16_t channel, const std::vector<float>& samples);
  // Selector 13, request 1, of a channel with the function.
  UnitConversion outputConversion(int16_t channel);
  OutputScaling outputScaling(int16_t channel);
  // The display range in the output's units once it is set (display_range.cpp).
  std::optional<DisplayRange> displayRange(int16_t channel);
  void setDisplayRange(int16_t channel, const DisplayRange& range);
  std::set<std::pair<int16_t, int16_t>> computing;  // (channel, block) whose computation is running
  // Disposes the channel's instance and settings; the channel no longer
  // uses the function.
  void disposeChannel(int16_t channel);

  // Resources and busy state
  std::vector<int16_t> savedResourceFiles;  // HostBeginResources nesting
  int busyDepth = 0;
  int32_t idleCalls = 0;

  // Selections
  SelectionRecord primarySelection{}, altSelection{};
  bool primaryInEffect = true;

  // Logs
  std::vector<std::string> errorLog, misbehaviourLog, traceLog;
  size_t reportsAtCallStart = 0;
  void report(const std::string& entry, const std::string& why) override;
  void showError(const std::string& utf8);
  void trace(const std::string& line) override;
  void diagnostic(const std::string& line) const override;
  void runExtensionProcedure(const std::function<void()>& procedure) override {
    ActiveScope scope(this);
    procedure();
  }
};

template <typename F>
auto HostState::callProcedure(const char* what, F&& f) -> decltype(f()) {
  ActiveScope scope(this);
  return f();
}

}  // namespace vxhost
