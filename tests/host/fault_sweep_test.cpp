// Every point of every selector where the extension can meet a fault, met in
// turn: each allocation it asks for answered null, and each call of a host
// entry made to throw. The extension must answer each as its failure rules
// say, and the host must find it sound on the next call.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "host_fixtures.h"
#include "toolbox/tbhost.h"
#include "ui/script/script_source.h"

using namespace vxhost;
using vxhost_test::Quiet;

namespace {

// One valid call of a selector: what it needs is made before the counted
// call and undone after, so that every run of it starts alike.
struct SelectorCall {
  int16_t selector;
  // Called afresh for every run and ahead of the counter reset in Run, so what it allocates is
  // neither counted nor failed. Returns null where the selector is called without a record.
  std::function<void*()> prepare;               // the parameter record
  // Gets the call's result because that may be a handle to free. Runs with the faults disarmed and
  // before the memory is counted.
  std::function<void(int32_t result)> cleanup;  // may be empty
  std::function<std::vector<float>()> output;   // what the call wrote, when it writes samples
};

// What one run of a call showed.
struct Outcome {
  int32_t result = 0;
  std::vector<std::string> errors, reports;
  std::vector<float> output;
  // Taken after cleanup, so a difference from the counts before the run is something the call left
  // behind.
  MemoryCounts memoryAfterCleanup;
};

// Bytes are compared as well as the numbers, so a handle left at another size by a failed call
// shows even when none is missing or extra.
bool SameCounts(const MemoryCounts& a, const MemoryCounts& b) {
  return a.handles == b.handles && a.pointers == b.pointers && a.bytes == b.bytes;
}

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    host.loadBundle();
    // Block 1 has six samples, the length the block computation in Calls uses. The recording's
    // second signal gives a channel 2, which gets no settings here.
    host.attachRecording(vxhost_test::TransmittanceRecording({{100, 10, 1, 50, 20, 5}, {50, 60}}));
    // The calibration points are the fixture's own 0 %T and 100 %T voltages: a detector sample of
    // 1.0 V reads (1.0 - 0.5) x 20 = 10 %T, which is absorbance 2 - log10(10) = 1.
    ASSERT_EQ(host.setUpChannel(1, ChannelSetup{"0.50 V", "5.50 V", kOutputAbsorbance, 2}), kConversionAccepted);
    // Channel 1's finished conversion becomes the payload of the calibration message sent to
    // channel 2, so it can be taken only after the setup above.
    block = ToMessageBlock(host.channelSettings(1)->conversion);
    catchAll = host.extensionName() + ": " + host.extensionString(2015, 1);
    ASSERT_NE(catchAll, host.extensionName() + ": ");
    host.clearLogs();
  }

  HostState& s() { return host.state(); }
  // Looked up inside prepare on each run, not once in Calls, because channel 2's instance is made
  // and disposed of again by every run of its message call. The channel must have a function at
  // that moment.
  Handle InstanceOf(int16_t channel) { return s().function(channel)->instance; }

  std::vector<SelectorCall> Calls() {
    std::vector<SelectorCall> calls;
    auto simple = [&](int16_t selector, std::function<void*()> prepare) {
      calls.push_back(SelectorCall{selector, std::move(prepare), nullptr, nullptr});
    };
    simple(kSelSetExtensionId, [this] {
      idParams.extensionId = host.extensionId();
      return &idParams;
    });
    for (int16_t selector : {kSelGetInterfaceVersion, kSelIsAvailable, kSelHook3, kSelRegisterMessages, kSelHook5})
      simple(selector, [] { return nullptr; });
    // A new instance, which the host does not keep.
    calls.push_back(SelectorCall{kSelNewInstance,
                                 [this] {
                                   newInstance = NewInstanceParams{};
                                   newInstance.channel = 2;
                                   return &newInstance;
                                 },
                                 [this](int32_t result) {
                                   if (result)
                                     s().memory.disposeHandle(reinterpret_cast<Handle>(static_cast<intptr_t>(result)),
                                                              "test");
                                 },
                                 nullptr});
    simple(kSelGetFunctionName, [this] {
      nameParams = GetFunctionNameParams{InstanceOf(1), name};
      return &nameParams;
    });
    calls.push_back(SelectorCall{kSelComputeBlock,
                                 [this] {
                                   destination.assign(6, -7.0f);
                                   destinationPtr = destination.data();
                                   computeParams = ComputeBlockParams{};
                                   computeParams.instance = InstanceOf(1);
                                   computeParams.source = &s().store.recorded(1, 1).master;
                                   computeParams.destination = &destinationPtr;
                                   computeParams.channel = 1;
                                   computeParams.block = 1;
                                   computeParams.end = 6;
                                   return &computeParams;
                                 },
                                 nullptr, [this] { return destination; }});
    // The dialog opens and is cancelled by a script, on the virtual clock.
    calls.push_back(SelectorCall{kSelRunSetupDialog,
                                 [this] {
                                   TBUseVirtualClock(true);
                                   cancel = std::make_unique<ScriptedSource>(ParseScript("item 2\n", "cancel"));
                                   cancel->attach();
                                   dialogParams = RunSetupDialogParams{InstanceOf(1), 1};
                                   return &dialogParams;
                                 },
                                 [this](int32_t) {
                                   cancel.reset();
                                   TBUseVirtualClock(false);
                                 },
                                 nullptr});
    // A calibration for a channel that has no settings yet: they are made.
    calls.push_back(SelectorCall{
        kSelHandleMessage,
        [this] {
          s().ensureInstance(2);
          message = MessageRecord{kPayloadMessageBlock, kChangeConversionMessage, {}, sizeof block, &block};
          messageParams = HandleMessageParams{InstanceOf(2), &message};
          return &messageParams;
        },
        [this](int32_t) { s().disposeChannel(2); }, nullptr});
    simple(kSelGetOutputUnits, [this] {
      unitsParams = GetOutputUnitsParams{};
      unitsParams.instance = InstanceOf(1);
      return &unitsParams;
    });
    simple(kSelIsSourceValid, [this] {
      validParams = IsSourceValidParams{InstanceOf(1), 2, 0};
      return &validParams;
    });
    simple(kSelGetOutputConversion, [this] {
      conversionParams = GetOutputConversionParams{};
      conversionParams.instance = InstanceOf(1);
      conversionParams.request = 1;
      conversionParams.conversion = &conversion;
      return &conversionParams;
    });
    simple(kSelHandleNotification, [this] {
      notifyParams = HandleNotificationParams{};
      notifyParams.instance = InstanceOf(1);
      notifyParams.code = kNotifyRefreshCoefficients;
      return &notifyParams;
    });
    calls.push_back(SelectorCall{kSelComputeRing,
                                 [this] {
                                   raw = {0.1f, 0.2f, 0.3f, 0.4f};
                                   computed.assign(4, -7.0f);
                                   ringParams = ComputeRingParams{};
                                   ringParams.instance = InstanceOf(1);
                                   ringParams.start = 0;
                                   ringParams.end = 3;
                                   ringParams.length = 4;
                                   ringParams.channel = 1;
                                   ringParams.rawRows[0] = raw.data();
                                   ringParams.computedRows[0] = computed.data();
                                   return &ringParams;
                                 },
                                 nullptr, [this] { return computed; }});
    simple(kSelUsesChannel, [this] {
      usesParams = UsesChannelParams{InstanceOf(1), 1, 1};
      return &usesParams;
    });
    simple(kSelGetFunctionInfo, [this] {
      infoParams = GetFunctionInfoParams{InstanceOf(1), &info};
      return &infoParams;
    });
    return calls;
  }

  // One run of the call with the faults given (none: 0, 0); the counters of
  // the run are left in s().faults.
  Outcome Run(const SelectorCall& call, int64_t failAllocation, int64_t throwAtEntryCall) {
    host.clearLogs();
    void* params = call.prepare();
    // Reset only after prepare, so fault number 1 is the first allocation or entry call of the
    // selector call itself.
    s().faults.reset();
    s().faults.failAllocation = failAllocation;
    s().faults.throwAtEntryCall = throwAtEntryCall;
    Outcome o;
    o.result = host.callExtension(call.selector, params);
    // The counts are set aside and the faults disarmed before output and cleanup run; otherwise
    // cleanup could add to the counts or meet the fault meant for the call.
    const FaultInjection counted = s().faults;
    s().faults.reset();
    o.errors = host.errorMessages();
    o.reports = host.misbehaviourReports();
    if (call.output) o.output = call.output();
    if (call.cleanup) call.cleanup(o.result);
    o.memoryAfterCleanup = host.memoryCounts();
    // Put back for the caller to read, with both fault numbers zeroed so that host work between
    // runs meets no fault.
    s().faults = counted;
    s().faults.failAllocation = s().faults.throwAtEntryCall = 0;
    return o;
  }

  // After a fault, the same call again without one answers as a call that
  // never met one.
  void ExpectSound(const SelectorCall& call, const Outcome& clean) {
    const Outcome again = Run(call, 0, 0);
    EXPECT_EQ(again.result != 0, clean.result != 0);
    // A new instance's result is a handle whose value may differ from run to run, so for that
    // selector only zero against non-zero is compared.
    if (call.selector != kSelNewInstance) {
      EXPECT_EQ(again.result, clean.result);
    }
    EXPECT_EQ(again.errors, clean.errors);
    EXPECT_EQ(again.reports, clean.reports);
    EXPECT_EQ(again.output, clean.output);
  }

  Host host{Quiet()};
  std::string catchAll;
  VXSetUnitConvertPtr3 block{};
  SetExtensionIdParams idParams{};
  NewInstanceParams newInstance{};
  Str255 name{};
  GetFunctionNameParams nameParams{};
  std::vector<float> destination, raw, computed;
  float* destinationPtr = nullptr;
  ComputeBlockParams computeParams{};
  RunSetupDialogParams dialogParams{};
  std::unique_ptr<ScriptedSource> cancel;
  MessageRecord message{};
  HandleMessageParams messageParams{};
  GetOutputUnitsParams unitsParams{};
  IsSourceValidParams validParams{};
  UnitConversion conversion{};
  GetOutputConversionParams conversionParams{};
  HandleNotificationParams notifyParams{};
  ComputeRingParams ringParams{};
  UsesChannelParams usesParams{};
  FunctionInfoRecord info{};
  GetFunctionInfoParams infoParams{};
};

TEST_F(FaultSweep, EveryAllocationOfEverySelectorFailedInTurnLeavesNoLeakAndOneMessageAtMost) {
  const std::string outOfMemory = host.extensionName() + ": Out of memory";
  int64_t swept = 0;
  for (const SelectorCall& call : Calls()) {
    SCOPED_TRACE("selector " + std::to_string(call.selector));
    const MemoryCounts before = host.memoryCounts();
    const Outcome clean = Run(call, 0, 0);
    const int64_t allocations = s().faults.allocations;
    ASSERT_TRUE(SameCounts(clean.memoryAfterCleanup, before));
    for (int64_t k = 1; k <= allocations; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(allocations));
      const Outcome failed = Run(call, k, 0);
      EXPECT_EQ(failed.reports, std::vector<std::string>()) << "no leak, no lock left, no exception out";
      EXPECT_LE(std::count(failed.errors.begin(), failed.errors.end(), outOfMemory), 1);
      for (const std::string& e : failed.errors) EXPECT_TRUE(e == outOfMemory || e == catchAll) << e;
      // An operation that drops its work for want of memory may stop before
      // the point where the clean run met the catch-all.
      const auto catchAlls = std::count(failed.errors.begin(), failed.errors.end(), catchAll);
      const auto cleanCatchAlls = std::count(clean.errors.begin(), clean.errors.end(), catchAll);
      if (std::count(failed.errors.begin(), failed.errors.end(), outOfMemory) == 0)
        EXPECT_EQ(catchAlls, cleanCatchAlls);
      else
        EXPECT_LE(catchAlls, cleanCatchAlls);
      EXPECT_TRUE(SameCounts(failed.memoryAfterCleanup, before));
      ExpectSound(call, clean);
      ++swept;
    }
  }
  // The instance and the settings record of a channel at least.
  EXPECT_GE(swept, 2);
}

TEST_F(FaultSweep, EveryHostEntryOfEverySelectorThrowingInTurnIsCaughtWithTheCatchAllMessage) {
  int64_t swept = 0;
  for (const SelectorCall& call : Calls()) {
    SCOPED_TRACE("selector " + std::to_string(call.selector));
    const Outcome clean = Run(call, 0, 0);
    const int64_t entryCalls = s().faults.entryCalls;
    for (int64_t k = 1; k <= entryCalls; ++k) {
      SCOPED_TRACE("entry call " + std::to_string(k) + " of " + std::to_string(entryCalls));
      const Outcome failed = Run(call, 0, k);
      for (const std::string& r : failed.reports) EXPECT_EQ(r.find("let an exception out"), std::string::npos) << r;
      // When the entry that throws is the one that shows the catch-all's
      // message, the message is lost; nothing may escape all the same.
      const bool messageLost = s().faults.thrownBy && std::string(s().faults.thrownBy) == "HostShowErrorMessage";
      EXPECT_EQ(std::count(failed.errors.begin(), failed.errors.end(), catchAll), messageLost ? 0 : 1)
          << "the catch-all's message";
      EXPECT_EQ(failed.result, 0);
      ExpectSound(call, clean);
      ++swept;
    }
  }
  EXPECT_GE(swept, 20);  // registration alone makes 8 entry calls
}

// Each call of an entry is counted once: the k-th fault falls on the k-th
// entry the clean run called, so that k and k + 1 reach different calls.
TEST_F(FaultSweep, TheKthInjectedFaultFallsOnTheKthEntryCalled) {
  for (const SelectorCall& call : Calls()) {
    if (call.selector != kSelRegisterMessages && call.selector != kSelComputeBlock) continue;
    SCOPED_TRACE("selector " + std::to_string(call.selector));
    s().faults.recordEntries = true;
    Run(call, 0, 0);
    const std::vector<const char*> called = s().faults.entriesCalled;
    ASSERT_EQ(static_cast<int64_t>(called.size()), s().faults.entryCalls);
    ASSERT_GE(called.size(), 2u);
    for (size_t k = 1; k <= called.size(); ++k) {
      SCOPED_TRACE("entry call " + std::to_string(k));
      Run(call, 0, static_cast<int64_t>(k));
      ASSERT_NE(s().faults.thrownBy, nullptr);
      EXPECT_STREQ(s().faults.thrownBy, called[k - 1]);
    }
  }
  s().faults.recordEntries = false;
}

}  // namespace
