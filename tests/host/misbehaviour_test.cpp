// The misbehaviour checks: each fires for the probe bundle's deliberate
// fault, once, with the entry and the reason, and the fatal policy turns it
// into an error of the call; a clean call reports nothing.
#include <gtest/gtest.h>

#include <cstdio>

#include "bundles/probe_scripts.h"
#include "host_fixtures.h"

using namespace vxhost;
using vxhost_test::ProbeBundle;
using vxhost_test::Quiet;

namespace {

// The tests' detector and reference at 100 and 10 %T, then at 1 %T in a
// second block that cannot be read.
class SecondBlockUnreadable : public MemoryRecording {
 public:
  // At 100 Hz the first block's two samples last 0.02 s, which is where the second block starts.
  // By the fixture's scale, %T = (v - 0.5) x 20, so 5.5 V is 100 %T, 1.0 V is 10 and 0.55 V is 1.
  SecondBlockUnreadable() : MemoryRecording("fixture.edf") {
    addSignal("Detector", "V", 100, -10, 10).addSignal("Reference", "mV", 100, -500, 500);
    addBlock(1, 0, {{5.5f, 1.0f}, {100.0f, 100.0f}});
    addBlock(1, 0.02, {{0.55f}, {101.0f}});
  }
  void readBlock(size_t block, size_t signal, float* out) override {
    // `block` counts from zero and the probe's constant from one, hence the + 1. The throw comes
    // before `out` is touched and for either signal. The kExceptionEscapes row looks for part of
    // this message, so the two texts must change together.
    if (block + 1 == kProbeUnreadableBlock) throw std::runtime_error("fixture.edf: data record 2 is cut short");
    MemoryRecording::readBlock(block, signal, out);
  }
};

// Each call loads the same bundle, which only one host may drive at a time, so an earlier host
// must be destroyed first. Loading already leaves the probe's own messages in the error log.
std::unique_ptr<Host> ProbeHost(MisbehaviourPolicy policy, bool fill = false) {
  HostOptions o = Quiet(policy);
  o.fillNewMemory = fill;
  auto host = std::make_unique<Host>(o);
  host->loadBundle(ProbeBundle("Probe"));
  host->attachRecording(std::make_unique<SecondBlockUnreadable>());
  return host;
}

// The script number travels in the second field of the dialog parameters, and the result is
// whatever the script answers, 1 for kClean. Each run makes a new instance and does not dispose of
// it, so handle counts grow from run to run.
int32_t RunScript(Host& host, int16_t script) {
  // The probe's own instance, for the scripts that use one.
  NewInstanceParams make{};
  make.channel = 1;
  // The call answers with 32 bits, which are widened to pointer size before they become a handle.
  const Handle instance = reinterpret_cast<Handle>(static_cast<intptr_t>(host.callExtension(kSelNewInstance, &make)));
  RunSetupDialogParams p{instance, script};
  return host.callExtension(kSelRunSetupDialog, &p);
}

// `report` must match from the first character, while `reason` may stand anywhere. An empty reason
// matches every report.
struct Fault {
  ProbeScript script;
  const char* report;  // the start of the one report it must give
  const char* reason;  // and a part of its reason
};

// The texts name selector 9 because RunScript runs every script through kSelRunSetupDialog.
const Fault kFaults[] = {
    {kLeakHandle, "extension misbehaving: memory: a handle of 16 bytes", "during selector 9 was never disposed"},
    {kLeakPointer, "extension misbehaving: memory: a pointer of 24 bytes", "during selector 9 was never disposed"},
    {kKeepStoreLock, "extension misbehaving: store: recorded samples of channel 1 in block 1 (1 lock)",
     "still locked when selector 9 returned"},
    {kDisposeForeignHandle, "extension misbehaving: HostDisposeHandle: handle", "was never given by the host"},
    {kDoubleDispose, "extension misbehaving: HostDisposeHandle: handle", "already disposed"},
    {kUnlockNeverLocked, "extension misbehaving: HostUnlockSourceBlock: channel 1 block 1", "is not locked"},
    {kBeginResourcesOnly, "extension misbehaving: HostBeginResources: 1 without HostEndResources",
     "when selector 9 returned"},
    {kEndResourcesOnly, "extension misbehaving: HostEndResources: ", "called without HostBeginResources"},
    {kLeaveHandleLocked, "extension misbehaving: HostLockHandle: handle", "left locked when selector 9 returned"},
    {kBusyNotEnded, "extension misbehaving: HostBeginBusy: without HostEndBusy", "when selector 9 returned"},
    {kEndBusyOnly, "extension misbehaving: HostEndBusy: ", "called without HostBeginBusy"},
    {kEndModalWithoutBegin, "extension misbehaving: HostEndModal: called without HostBeginModal", ""},
    {kDisposeInModalState,
     "extension misbehaving: DisposeDialog: the dialog was disposed between HostBeginModal "
     "and HostEndModal",
     "end the modal state first"},
    {kKeepDialog, "extension misbehaving: HostGetNewDialog: 1 dialog was never disposed",
     "when selector 9 returned; the host disposed of them"},
    {kExceptionEscapes, "extension misbehaving: Main1: selector 9 let an exception out",
     "fixture.edf: data record 2 is cut short"},
};

}  // namespace

TEST(Misbehaviour, EachFaultIsReportedOnceWithItsEntryAndReason) {
  for (const Fault& f : kFaults) {
    SCOPED_TRACE(f.report);
    // A fresh host for each fault keeps one row's report out of the next row's count.
    auto host = ProbeHost(MisbehaviourPolicy::kReport);
    RunScript(*host, f.script);
    // Stops the test before element 0 of an empty log could be read.
    ASSERT_EQ(host->misbehaviourReports().size(), 1u);
    const std::string& report = host->misbehaviourReports()[0];
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(report.rfind(f.report, 0), 0u) << report;
    EXPECT_NE(report.find(f.reason), std::string::npos) << report;
    // Reported once: the next clean call adds nothing.
    RunScript(*host, kClean);
    EXPECT_EQ(host->misbehaviourReports().size(), 1u) << host->misbehaviourReports().back();
  }
}

TEST(Misbehaviour, TheFatalPolicyMakesTheCallFailWithTheReport) {
  for (const Fault& f : kFaults) {
    SCOPED_TRACE(f.report);
    auto host = ProbeHost(MisbehaviourPolicy::kFatal);
    try {
      RunScript(*host, f.script);
      // Reached only when the call returned normally instead of throwing.
      ADD_FAILURE() << "no error";
    } catch (const MisbehaviourError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(f.report, 0), 0u) << e.what();
    }
    // The host goes on serving after the error.
    EXPECT_EQ(RunScript(*host, kClean), 1);
  }
}

TEST(Misbehaviour, ACleanCallReportsNothing) {
  auto host = ProbeHost(MisbehaviourPolicy::kFatal);
  EXPECT_EQ(RunScript(*host, kClean), 1);
  EXPECT_TRUE(host->misbehaviourReports().empty());
  // Apart from the probe's kept instances, nothing is left.
  EXPECT_EQ(host->memoryCounts().pointers, 0);
}

TEST(Misbehaviour, AServiceThatFailsReachesTheCatchAllWhichFindsItsMessage) {
  auto host = ProbeHost(MisbehaviourPolicy::kFatal);
  // Drops the messages the probe wrote while loading, so that the count below covers this script
  // alone.
  host->clearLogs();
  EXPECT_EQ(RunScript(*host, kServiceFailureCaught), 1);
  ASSERT_EQ(host->errorMessages().size(), 1u);
  // Read by the probe from whichever file is current, as a catch-all does.
  EXPECT_EQ(host->errorMessages()[0], "Probe: the probe met an error.");
  EXPECT_TRUE(host->misbehaviourReports().empty());
}

TEST(Misbehaviour, FreshMemoryHoldsTheRecognisableByteOnlyInTheDebugMode) {
  auto debug = ProbeHost(MisbehaviourPolicy::kFatal, true);
  EXPECT_EQ(RunScript(*debug, kReadFreshByte), kFreshMemoryByte);
  // The first host has to go before the second loads the bundle, or that load throws BundleError.
  debug.reset();
  auto plain = ProbeHost(MisbehaviourPolicy::kFatal, false);
  EXPECT_EQ(RunScript(*plain, kReadFreshByte), 0);
}

TEST(Misbehaviour, ErrorMessagesAndReportsAreWrittenOutAsTheyHappen) {
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  HostOptions o = Quiet();
  o.diagnostics = out;
  {
    Host host(o);
    host.loadBundle(ProbeBundle("Probe"));
    host.attachRecording(vxhost_test::TransmittanceRecording({{100}}));
    RunScript(host, kLeakPointer);
  }
  std::rewind(out);
  std::string written;
  // `c` is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(out)) != EOF;) written += static_cast<char>(c);
  std::fclose(out);
  EXPECT_NE(written.find("Probe: table complete\n"), std::string::npos) << written;
  // The leading newline checks that the report starts a line of its own.
  EXPECT_NE(written.find("\nextension misbehaving: memory: a pointer of 24 bytes"), std::string::npos) << written;
}

TEST(Misbehaviour, AComputationAskingForItsOwnComputedSamplesIsRefusedNotRepeated) {
  // The report policy lets the computation carry on after the refusal; the fatal one would turn it
  // into an error.
  auto host = ProbeHost(MisbehaviourPolicy::kReport);
  ASSERT_EQ(host->setUpChannel(kProbeSelfReadingChannel, ChannelSetup{"95", "205", kOutputAbsorbance, 2}),
            kConversionAccepted);
  // Block 1 holds two samples, so a size of 2 shows that a full block still comes back.
  EXPECT_EQ(host->computedSamples(kProbeSelfReadingChannel, 1).size(), 2u);
  ASSERT_EQ(host->misbehaviourReports().size(), 1u);
  // The text spells out channel 2, so it depends on the value of kProbeSelfReadingChannel.
  EXPECT_EQ(host->misbehaviourReports()[0].rfind("extension misbehaving: HostLockComputedBlock: channel 2 block 1 is "
                                                 "being computed by this very call",
                                                 0),
            0u)
      << host->misbehaviourReports()[0];
}
