// Main1: the stored host table, the selector table with its result rules,
// the extension identifier, and the catch-all for exceptions from the host.
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "entry/extension_classes.h"
#include "extension_fixture.h"
#include "settings/extension_strings.h"
#include "toolbox/resources.h"

namespace {

using DispatchTest = ExtensionTest;

struct LifeCycleCase {
  SInt16 selector;
  SInt32 result;
  bool callsHost;  // selector 4 registers messages; the others touch nothing
};

TEST_F(DispatchTest, LifeCycleAndUnknownSelectorsAnswerTheirFixedResultsWithoutAParameterRecord) {
  const LifeCycleCase cases[] = {
      {1, 65539, false}, {2, 1, false},   {3, 0, false},     {4, 0, true},         {5, 0, false},
      {-1, 0, false},    {18, 0, false},  {32767, 0, false}, {-32768, 0, false},
  };
  for (const LifeCycleCase& c : cases) {
    SCOPED_TRACE("selector " + std::to_string(c.selector));
    host.calls.clear();
    EXPECT_EQ(Call(c.selector, nullptr), c.result);
    EXPECT_EQ(!host.calls.empty(), c.callsHost);
  }
}

TEST_F(DispatchTest, PerChannelSelectorsWithRuleZeroAnswerZeroWhateverTheOperationDid) {
  host.AddBlocks(1, 16, 1, [](SInt32 tick) { return static_cast<float>(tick); });
  InstanceRef instance = ChannelWithSettings(1, kOutputAbsorbance, 1.0, 0.0);
  Handle instanceHandle = reinterpret_cast<Handle>(instance);
  Str255 name;
  FunctionInfoRecord info{};
  MessageRecord message{};
  message.messageKind = kChangeUnitsMessage;
  message.messageValue = 2;
  BlockCall block(16);
  block.params.instance = instanceHandle;
  block.params.channel = 1;
  block.params.end = 16;
  for (int i = 0; i < 16; ++i) block.source[i] = static_cast<float>(i);
  GetFunctionNameParams nameParams{instanceHandle, name};
  HandleMessageParams messageParams{instanceHandle, &message};
  GetOutputUnitsParams unitsParams{};
  unitsParams.instance = instanceHandle;
  HandleNotificationParams notification{};
  notification.instance = instanceHandle;
  notification.code = kNotifyRefreshCoefficients;
  std::vector<float> raw(8, 50.0f), computed(8, 0.0f);
  ComputeRingParams ring{};
  ring.instance = instanceHandle;
  ring.end = 3;
  ring.length = 8;
  ring.channel = 1;
  ring.rawRows[0] = raw.data();
  ring.computedRows[0] = computed.data();
  GetFunctionInfoParams infoParams{instanceHandle, &info};

  struct Case {
    SInt16 selector;
    void* params;
  } cases[] = {{7, &nameParams},    {8, &block.params}, {10, &messageParams}, {11, &unitsParams},
               {14, &notification}, {15, &ring},        {17, &infoParams}};
  for (const Case& c : cases) {
    SCOPED_TRACE("selector " + std::to_string(c.selector));
    host.calls.clear();
    EXPECT_EQ(Call(c.selector, c.params), 0);
  }
  // The operations did run: the block was computed and the name was written.
  EXPECT_EQ(PStrBytes(name), P("Absorbance"));
  EXPECT_FLOAT_EQ(block.samples[10], -0.244140625f) << "%T 10 is absorbance 1";
  EXPECT_EQ(info.flags, 1);
}

TEST_F(DispatchTest, OutputConversionAnswersOneEvenWithoutSettingsOrInstance) {
  UnitConversion conversion{};
  GetOutputConversionParams params{};
  params.request = 1;
  params.conversion = &conversion;
  EXPECT_EQ(Call(kSelGetOutputConversion, &params), 1);
  params.instance = reinterpret_cast<Handle>(NewInstance(3));
  EXPECT_EQ(Call(kSelGetOutputConversion, &params), 1);
}

TEST_F(DispatchTest, NewInstanceAnswersTheHandleItselfOrZero) {
  Handle made = nullptr;
  host.HostNewHandle = [&](SInt32 size) { return made = host.MakeHandle(size, 0); };
  NewInstanceParams params{};
  params.channel = 4;
  SInt32 result = Call(kSelNewInstance, &params);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<UInt32>(result), reinterpret_cast<std::uintptr_t>(made));

  host.HostNewHandle = [](SInt32) -> Handle { return nullptr; };
  EXPECT_EQ(Call(kSelNewInstance, &params), 0);
}

// A function whose flag answers a test sets, to see the yes/no rule apart
// from what the absorbance function happens to answer.
class ProbeFunction : public ComputedFunctionBase<LocalDataType**> {
 public:
  YesNo answer = 0;
  SInt32 selector5 = 0;
  bool overrideSelector5 = false;

  YesNo IsAvailable() override { return answer; }
  SInt32 OnSelector5() override {
    return overrideSelector5 ? selector5 : ComputedFunctionBase::OnSelector5();
  }
  Handle NewInstance(SInt16, UInt8*) override { return nullptr; }
  void GetFunctionName(unsigned char*, InstanceHandle) override {}
  void GetFunctionInfo(FunctionInfoRecord*, InstanceHandle) override {}
  void HandleNotification(SInt16, SInt32, InstanceHandle) override {}
  void ComputeBlock(VXSampleHandle, VXSampleHandle, SInt16, SInt16, SInt16, SInt16, UInt8,
                    InstanceHandle) override {}
  void GetOutputUnits(SInt16, SInt16, ChannelUnits*, InstanceHandle) override {}
  YesNo IsSourceValid(SInt16, SInt16, InstanceHandle) override { return answer; }
  YesNo GetOutputConversion(SInt16, SInt16, UInt8*, UnitConversion*, InstanceHandle) override {
    return answer;
  }
  YesNo RunSetupDialog(SInt16, InstanceHandle) override { return answer; }
  void HandleMessage(const MessageRecord*, InstanceHandle) override {}
  YesNo UsesChannel(SInt16, SInt16, InstanceHandle) override { return answer; }
};

TEST_F(DispatchTest, FlagAnswersCountByTheirLowByteAlone) {
  const YesNo answers[] = {0x0, 0x1, 0x100, 0x101, 0xFFFFFF00u, 0x80, 0x7FFFFF01};
  const SInt16 selectors[] = {kSelIsAvailable, kSelRunSetupDialog, kSelIsSourceValid,
                              kSelGetOutputConversion, kSelUsesChannel};
  unsigned char params[268] = {};
  ProbeFunction probe;
  for (YesNo answer : answers) {
    for (SInt16 selector : selectors) {
      SCOPED_TRACE("selector " + std::to_string(selector) + " answer " + std::to_string(answer));
      probe.answer = answer;
      EXPECT_EQ(probe.Dispatch(selector, params, host.table()), (answer & 0xFF) != 0 ? 1 : 0);
    }
  }
}

TEST_F(DispatchTest, DerivedFunctionsInheritVersionAvailabilityAndSelectorFive) {
  ProbeFunction probe;
  probe.answer = 1;
  EXPECT_EQ(probe.Dispatch(kSelGetInterfaceVersion, nullptr, host.table()), 65539);
  EXPECT_EQ(probe.Dispatch(kSelHook5, nullptr, host.table()), 0);
  probe.overrideSelector5 = true;
  probe.selector5 = 0x12345678;
  EXPECT_EQ(probe.Dispatch(kSelHook5, nullptr, host.table()), 0x12345678) << "selector 5 answers all 32 bits";
  EXPECT_EQ(gAbsorbanceExtension.IsAvailable(), 1u);
}

TEST_F(DispatchTest, SetupDialogAnswersZeroUntilTheDialogExists) {
  RunSetupDialogParams params{reinterpret_cast<Handle>(NewInstance(2)), 2};
  EXPECT_EQ(Call(kSelRunSetupDialog, &params), 0);
}

TEST_F(DispatchTest, ASecondTableTakesOverEveryHostCall) {
  host.AddBlocks(1, 8, 2, [](SInt32) { return 40.0f; });
  InstanceRef instance = ChannelWithSettings(1, kOutputAbsorbance, 1.0, 0.0);
  (*instance)->channel = 1;
  SettingsOf(instance).sourceChannel = 2;  // locks the source through the store
  FakeHost second(1);
  second.blocks = host.blocks;
  // The same host behind another table: its memory is the first one's.
  second.HostGetHandleState = host.HostGetHandleState;
  second.HostLockHandle = host.HostLockHandle;
  second.HostSetHandleState = host.HostSetHandleState;
  std::size_t firstCalls = host.calls.size();

  BlockCall block(8);
  block.params.instance = reinterpret_cast<Handle>(instance);
  block.params.channel = 1;
  block.params.end = 8;
  ASSERT_EQ(Main1(kSelComputeBlock, &block.params, second.table()), 0);
  EXPECT_EQ(host.calls.size(), firstCalls) << "nothing went through the first table";
  EXPECT_EQ(second.Names(),
            (std::vector<std::string>{"HostGetHandleState", "HostLockHandle", "HostGetDefaultUnits",
                                      "HostSetHandleState", "HostLockSourceBlock",
                                      "HostUnlockSourceBlock"}));
  EXPECT_EQ(second.problems, std::vector<std::string>());
  EXPECT_EQ(second.OpenSampleLocks(), 0);
}

TEST_F(DispatchTest, UnknownSelectorsStillReplaceTheStoredTable) {
  for (SInt16 selector : {static_cast<SInt16>(-1), static_cast<SInt16>(18)}) {
    SCOPED_TRACE("selector " + std::to_string(selector));
    FakeHost second(1);
    EXPECT_EQ(Main1(selector, nullptr, second.table()), 0);
    EXPECT_TRUE(second.calls.empty());
    host.calls.clear();
    // A host call made after the selector, outside any Main1 call.
    GetExtensionString(3600, 1);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(second.Names(), (std::vector<std::string>{"HostBeginResources", "HostEndResources"}));
  }
}

TEST_F(DispatchTest, TheAssignedIdentifierReachesEveryHostServiceThatTakesIt) {
  for (SInt16 id : {static_cast<SInt16>(7), static_cast<SInt16>(-3), static_cast<SInt16>(7)}) {
    SCOPED_TRACE("identifier " + std::to_string(id));
    SetExtensionIdParams params{id};
    ASSERT_EQ(Call(kSelSetExtensionId, &params), 0);
    host.calls.clear();
    Str255 name;
    GetFunctionNameParams nameParams{nullptr, name};
    Call(kSelGetFunctionName, &nameParams);
    Call(kSelRegisterMessages, nullptr);
    std::vector<long long> ids;
    for (const RecordedCall& call : host.calls) {
      if (call.name == "HostBeginResources" || call.name == "HostEndResources") ids.push_back(call.Int(0));
      if (call.name == "HostGetMessageId") ids.push_back(call.Int(1));
    }
    EXPECT_EQ(ids, std::vector<long long>(6, id)) << "two resource brackets, four message ids";
  }
}

TEST_F(DispatchTest, MessageIdentifiersArePassedOnWithTheSameSixteenBits) {
  host.HostGetMessageId = [](SInt16, SInt16) -> SInt16 { return -2; };
  Call(kSelRegisterMessages, nullptr);
  for (const char* entry : {"HostRegisterMessageSwapper", "HostRegisterMessageName",
                            "HostRegisterMessageDescriber"}) {
    for (const RecordedCall& call : host.CallsTo(entry)) EXPECT_EQ(call.Int(0), 65534) << entry;
  }
  EXPECT_EQ(host.Count("HostRegisterMessageName"), 2u);
}

// ---- exceptions from the host ---------------------------------------------

struct OddThrowable {
  int code;
};

std::string CatchAllText() {
  Str255 text;
  GetIndString(text, 2015, 1);
  return std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
}

TEST_F(DispatchTest, AnExceptionFromAHostEntryEndsTheCallWithTheCatchAllMessageAndZero) {
  host.AddBlocks(1, 8, 1, [](SInt32) { return 50.0f; });
  InstanceRef instance = ChannelWithSettings(1, kOutputAbsorbance, 1.0, 0.0);
  Handle instanceHandle = reinterpret_cast<Handle>(instance);
  const std::function<void()> throwers[] = {
      [] { throw 42; },
      [] { throw std::runtime_error("host failure"); },
      [] { throw OddThrowable{3}; },
  };
  ASSERT_FALSE(CatchAllText().empty()) << "string list 2015 of resources/Absorbance.rsrc";

  for (std::size_t t = 0; t < 3; ++t) {
    SCOPED_TRACE("thrower " + std::to_string(t));
    const std::function<void()>& thrower = throwers[t];

    // Selectors that would answer non-zero answer 0 instead.
    host.errorMessages.clear();
    host.HostGetInfo = [&](SInt16) -> SInt32 { thrower(); return 8; };
    IsSourceValidParams valid{instanceHandle, 0, 0};
    EXPECT_EQ(Call(kSelIsSourceValid, &valid), 0);
    host.HostGetInfo = nullptr;
    host.HostNewHandle = [&](SInt32) -> Handle { thrower(); return nullptr; };
    NewInstanceParams make{};
    EXPECT_EQ(Call(kSelNewInstance, &make), 0);
    host.HostNewHandle = [&](SInt32 size) { return host.MakeHandle(size, 0); };
    host.HostGetMessageId = [&](SInt16, SInt16) -> SInt16 { thrower(); return 0; };
    EXPECT_EQ(Call(kSelRegisterMessages, nullptr), 0);
    host.HostGetMessageId = nullptr;
    EXPECT_EQ(host.errorMessages, std::vector<std::string>(3, CatchAllText()));

    // The next calls work normally.
    host.HostGetInfo = [](SInt16) -> SInt32 { return 8; };
    EXPECT_EQ(Call(kSelIsSourceValid, &valid), 1);
    EXPECT_EQ(Call(kSelGetInterfaceVersion, nullptr), 65539);
    EXPECT_NE(Call(kSelNewInstance, &make), 0);
  }
}

TEST_F(DispatchTest, TheCatchAllReadsFromWhicheverResourceFileIsCurrent) {
  std::string path = ::testing::TempDir() + "catch_all_test.rsrc";
  {
    std::ofstream file(path);
    file << "resource STR# 2015\n  1 \"Temporary catch-all text\"\nend\n";
  }
  SInt16 previous = CurResFile();
  SInt16 temporary = TBOpenResourceFile(path.c_str());
  ASSERT_GT(temporary, 0) << TBResourceErrorText();

  host.HostGetDefaultUnits = [](SInt16, SInt16, ChannelUnits*) { throw 1; };
  GetOutputUnitsParams params{};
  EXPECT_EQ(Call(kSelGetOutputUnits, &params), 0);
  EXPECT_EQ(host.errorMessages, std::vector<std::string>{"Temporary catch-all text"});
  EXPECT_EQ(host.Count("HostBeginResources"), 0u) << "the handler reads without the bracket";

  CloseResFile(temporary);
  UseResFile(previous);
  std::remove(path.c_str());
}

TEST_F(DispatchTest, AnExceptionWhileShowingTheCatchAllMessageStaysInside) {
  host.HostGetDefaultUnits = [](SInt16, SInt16, ChannelUnits*) { throw 1; };
  host.HostShowErrorMessage = [](ConstStr255Param) { throw 2; };
  GetOutputUnitsParams params{};
  EXPECT_EQ(Call(kSelGetOutputUnits, &params), 0);
  EXPECT_EQ(host.Count("HostShowErrorMessage"), 1u);
}

}  // namespace
