// Main1: the stored host table, the selector table with its result rules,
// the extension identifier, and the catch-all for exceptions from the host.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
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

// The null record shows that these selectors are answered without reading any parameter. The last
// four selectors lie on both sides of 0..17 and include both 16-bit extremes, so a range check
// that tested only the upper end would fail here.
TEST_F(DispatchTest, LifeCycleAndUnknownSelectorsAnswerTheirFixedResultsWithoutAParameterRecord) {
  const LifeCycleCase cases[] = {
      {1, 65539, false}, {2, 1, false},  {3, 0, false},     {4, 0, true},       {5, 0, false},
      {-1, 0, false},    {18, 0, false}, {32767, 0, false}, {-32768, 0, false},
  };
  for (const LifeCycleCase& c : cases) {
    SCOPED_TRACE("selector " + std::to_string(c.selector));
    // Cleared for each case, so that the check on host calls sees this selector's calls and not
    // those of the one before.
    host.calls.clear();
    EXPECT_EQ(Call(c.selector, nullptr), c.result);
    EXPECT_EQ(!host.calls.empty(), c.callsHost);
  }
}

// Each selector here must answer 0 even when its operation succeeds. The records are therefore
// filled with usable data, and the checks after the loop prove that the zero does not come from
// skipped work.
TEST_F(DispatchTest, PerChannelSelectorsWithRuleZeroAnswerZeroWhateverTheOperationDid) {
  host.AddBlocks(1, 16, 1, [](SInt32 tick) { return static_cast<float>(tick); });
  InstanceRef instance = ChannelWithSettings(1, kOutputAbsorbance, 1.0, 0.0);
  Handle instanceHandle = reinterpret_cast<Handle>(instance);
  Str255 name;
  FunctionInfoRecord info{};
  MessageRecord message{};
  message.messageKind = kChangeUnitsMessage;
  message.messageValue = 2;
  // BlockCall owns the sample buffers and the pointers the record refers to, so it has to outlive
  // the call. Its samples start at -7, so a block that was never computed cannot pass the check
  // below.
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
  // With scale 1 and offset 0 the reading 10 is 10 %T, and its absorbance is 2 - log10(10) = 1.
  // The stored sample for that is -125/512, which a float holds exactly.
  EXPECT_FLOAT_EQ(block.samples[10], -0.244140625f) << "%T 10 is absorbance 1";
  EXPECT_EQ(info.flags, 1);
}

// The first call has a null instance. The second has a new one that was sent neither an output
// mode nor a calibration. Both must still answer 1.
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
  // The assignment inside the return keeps a copy of the handle the host gave out, so the
  // selector's answer can be compared with it.
  host.HostNewHandle = [&](SInt32 size) { return made = host.MakeHandle(size, 0); };
  NewInstanceParams params{};
  params.channel = 4;
  SInt32 result = Call(kSelNewInstance, &params);
  ASSERT_NE(made, nullptr);
  // The answer is a signed 32-bit value. Going through UInt32 keeps a handle with its top bit set
  // from being sign-extended before the comparison.
  EXPECT_EQ(static_cast<UInt32>(result), reinterpret_cast<std::uintptr_t>(made));

  host.HostNewHandle = [](SInt32) -> Handle { return nullptr; };
  EXPECT_EQ(Call(kSelNewInstance, &params), 0);
}

// A function whose flag answers a test sets, to see the yes/no rule apart
// from what the absorbance function happens to answer. Each operation it
// reaches is logged with its arguments as received: integers in decimal,
// pointers into `record` as @offset, other pointers in hex.
class ProbeFunction : public ComputedFunctionBase<LocalDataType**> {
 public:
  // Returned by all five yes/no operations below. A test can give it bits above the low byte to
  // see how Dispatch reduces the value.
  YesNo answer = 0;
  SInt32 selector5 = 0;
  // While this is false, OnSelector5 hands over to the base class, so one probe can show both the
  // inherited answer and an overridden one.
  bool overrideSelector5 = false;
  // Start of the parameter record under test. While it is null, Ref prints each pointer in hex, so
  // a test that does not read the log can leave it unset.
  const void* record = nullptr;
  std::vector<std::string> log;

  YesNo IsAvailable() override {
    Log("IsAvailable", {});
    return answer;
  }
  void RegisterMessages() override { Log("RegisterMessages", {}); }
  void OnSelector3() override { Log("OnSelector3", {}); }
  SInt32 OnSelector5() override {
    Log("OnSelector5", {});
    return overrideSelector5 ? selector5 : ComputedFunctionBase::OnSelector5();
  }
  Handle NewInstance(SInt16 channel, UInt8* flag) override {
    Log("NewInstance", {Int(channel), Ref(flag)});
    // The probe allocates nothing. The tests look at the logged arguments of this call, not at the
    // handle.
    return nullptr;
  }
  void GetFunctionName(unsigned char* name, InstanceHandle instance) override {
    Log("GetFunctionName", {Ref(name), Ref(instance)});
  }
  void GetFunctionInfo(FunctionInfoRecord* info, InstanceHandle instance) override {
    Log("GetFunctionInfo", {Ref(info), Ref(instance)});
  }
  void HandleNotification(SInt16 code, SInt32 value, InstanceHandle instance) override {
    Log("HandleNotification", {Int(code), Int(value), Ref(instance)});
  }
  void ComputeBlock(VXSampleHandle source, VXSampleHandle destination, SInt16 channel, SInt16 block, SInt16 first,
                    SInt16 end, UInt8 flag, InstanceHandle instance) override {
    Log("ComputeBlock",
        {Ref(source), Ref(destination), Int(channel), Int(block), Int(first), Int(end), Int(flag), Ref(instance)});
  }
  void GetOutputUnits(SInt16 a, SInt16 b, ChannelUnits* units, InstanceHandle instance) override {
    Log("GetOutputUnits", {Int(a), Int(b), Ref(units), Ref(instance)});
  }
  YesNo IsSourceValid(SInt16 a, SInt16 block, InstanceHandle instance) override {
    Log("IsSourceValid", {Int(a), Int(block), Ref(instance)});
    return answer;
  }
  YesNo GetOutputConversion(SInt16 a, SInt16 request, UInt8* flag, UnitConversion* conversion,
                            InstanceHandle instance) override {
    Log("GetOutputConversion", {Int(a), Int(request), Ref(flag), Ref(conversion), Ref(instance)});
    return answer;
  }
  YesNo RunSetupDialog(SInt16 channel, InstanceHandle instance) override {
    Log("RunSetupDialog", {Int(channel), Ref(instance)});
    return answer;
  }
  void HandleMessage(const MessageRecord* message, InstanceHandle instance) override {
    Log("HandleMessage", {Ref(message), Ref(instance)});
  }
  void ComputeRing(SInt16 start, SInt16 end, SInt16 length, SInt16 channel, float** rawRows, float** computedRows,
                   InstanceHandle instance) override {
    Log("ComputeRing",
        {Int(start), Int(end), Int(length), Int(channel), Ref(rawRows), Ref(computedRows), Ref(instance)});
  }
  YesNo UsesChannel(SInt16 channel, SInt16 kind, InstanceHandle instance) override {
    Log("UsesChannel", {Int(channel), Int(kind), Ref(instance)});
    return answer;
  }

 private:
  static std::string Int(long long value) { return std::to_string(value); }
  // Tells an address inside the record from a value stored in it. With the record at `params`, the
  // pointer params + 6 gives "@6", while a field holding 0x0A0B0C0D gives "0a0b0c0d".
  std::string Ref(const void* pointer) const {
    const unsigned char* at = static_cast<const unsigned char*>(pointer);
    const unsigned char* base = static_cast<const unsigned char*>(record);
    // 268 is the size of the record buffers in the tests and has to change together with them. The
    // range is half-open, so a pointer just past the end is printed in hex.
    if (base != nullptr && at >= base && at < base + 268) return "@" + std::to_string(at - base);
    char text[16];
    // Padding to eight digits keeps leading zeros, so 0x01020304 reads "01020304" as the expected
    // logs spell it.
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
  }
  void Log(const char* name, std::initializer_list<std::string> args) {
    std::string line = std::string(name) + "(";
    // A line that still ends in the opening parenthesis has no argument yet, so no comma is added.
    // This holds because neither Int nor Ref produces text ending in a parenthesis. An empty list
    // gives "IsAvailable()".
    for (const std::string& arg : args) line += (line.back() == '(' ? "" : ",") + arg;
    log.push_back(line + ")");
  }
};

// Every selector reaches its one operation with the fields of its record in
// the order of the selector table: 16-bit fields sign-extended, the 8-bit
// field of selector 8 zero-extended, 32-bit fields (also unaligned ones at
// bytes 6 and 10) whole, and "address" fields as addresses into the record.
// Selectors outside 0..17 reach no operation.
TEST_F(DispatchTest, EachSelectorPassesItsRecordsFieldsInTheTablesOrder) {
  // Large enough for the longest record, that of selector 15, whose second row table starts at
  // byte 140 and has the remaining 128 bytes.
  unsigned char params[268];
  auto put16 = [&](std::size_t at, UInt16 value) { std::memcpy(params + at, &value, 2); };
  // memcpy is needed because bytes 6 and 10 are not aligned for a 32-bit store through a pointer.
  auto put32 = [&](std::size_t at, UInt32 value) { std::memcpy(params + at, &value, 4); };
  // The text Ref gives for the instance value 0x11223344, which the loop below writes at byte 0 of
  // the record. The two must be changed together.
  const std::string instance = "11223344";
  const struct {
    SInt16 selector;
    std::function<void()> fill;
    std::vector<std::string> log;
  } cases[] = {
      {0, [] {}, {}},
      {1, [] {}, {}},
      {2, [] {}, {"IsAvailable()"}},
      {3, [] {}, {"OnSelector3()"}},
      {4, [] {}, {"RegisterMessages()"}},
      {5, [] {}, {"OnSelector5()"}},
      {6, [&] { put16(4, 0xFFFD); }, {"NewInstance(-3,@6)"}},
      {7, [&] { put32(4, 0x0A0B0C0Du); }, {"GetFunctionName(0a0b0c0d," + instance + ")"}},
      {8,
       [&] {
         put32(4, 0x01020304u);
         put32(8, 0x05060708u);
         // The four 16-bit fields hold different values around the sign bit, so both a swapped
         // pair and a missing sign extension show in the log: 0xFFFE must arrive as -2 and 0x8000
         // as -32768.
         put16(12, 0xFFFE);
         put16(14, 0x8000);
         put16(16, 0xFFFF);
         put16(18, 0x7FFF);
         // 0xFA must arrive as 250. Read as a signed byte it would be logged as -6.
         params[20] = 0xFA;
       },
       {"ComputeBlock(01020304,05060708,-2,-32768,-1,32767,250," + instance + ")"}},
      {9, [&] { put16(4, 0xFFF9); }, {"RunSetupDialog(-7," + instance + ")"}},
      {10, [&] { put32(4, 0x0D0E0F10u); }, {"HandleMessage(0d0e0f10," + instance + ")"}},
      {11,
       [&] {
         // The record's order differs from the argument order: bytes 4 and 6 hold -5 and 6, but
         // the operation receives 6 first and then -5. Selectors 12 and 13 swap the same two
         // fields.
         put16(4, 0xFFFB);
         put16(6, 0x0006);
       },
       {"GetOutputUnits(6,-5,@8," + instance + ")"}},
      {12,
       [&] {
         put16(4, 0xFFFC);
         put16(6, 0x0009);
       },
       {"IsSourceValid(9,-4," + instance + ")"}},
      {13,
       [&] {
         put16(4, 0xFFF8);
         put16(6, 0x0003);
         // The conversion is a pointer stored at byte 10, so its value is passed on. The flag
         // before it is passed as the address of byte 8, hence "@8" in the log.
         put32(10, 0x21222324u);
       },
       {"GetOutputConversion(3,-8,@8,21222324," + instance + ")"}},
      {14,
       [&] {
         put16(4, 0x0064);
         // The top bit is set, so the value arrives as the negative number -1985229329. A read of
         // only 16 bits, or one from the aligned byte 8, would give something else.
         put32(6, 0x89ABCDEFu);
       },
       {"HandleNotification(100," + std::to_string(static_cast<SInt32>(0x89ABCDEFu)) + "," + instance + ")"}},
      {15,
       [&] {
         put16(4, 0xFFFF);
         put16(6, 0x0005);
         put16(8, 0x0008);
         // The two row tables are part of the record itself. The operation gets their addresses,
         // bytes 12 and 140, so nothing needs to be stored in them here.
         put16(10, 0xFFF0);
       },
       {"ComputeRing(-1,5,8,-16,@12,@140," + instance + ")"}},
      {16,
       [&] {
         put16(4, 0xFFFA);
         put16(6, 0xFFFF);
       },
       {"UsesChannel(-6,-1," + instance + ")"}},
      {17, [&] { put32(4, 0x31323334u); }, {"GetFunctionInfo(31323334," + instance + ")"}},
      {-1, [] {}, {}},
      {18, [] {}, {}},
      {-32768, [] {}, {}},
      {32767, [] {}, {}},
  };
  ProbeFunction probe;
  probe.record = params;
  for (const auto& c : cases) {
    SCOPED_TRACE("selector " + std::to_string(c.selector));
    // The filler makes a read from the wrong place visible: an unset 16-bit field would be logged
    // as -4370 and an unset byte as 238. It has to come before the instance and the case's own
    // fields are written.
    std::memset(params, 0xEE, sizeof params);
    put32(0, 0x11223344u);
    c.fill();
    probe.log.clear();
    // Dispatch is called on the probe directly, since Main1 takes no function object to call.
    probe.Dispatch(c.selector, params, host.table());
    EXPECT_EQ(probe.log, c.log);
  }
}

// Bits above the low byte must not count: 0x100 and 0xFFFFFF00 answer 0 although they are
// non-zero, while 0x101, 0x80 and 0x7FFFFF01 answer 1.
TEST_F(DispatchTest, FlagAnswersCountByTheirLowByteAlone) {
  const YesNo answers[] = {0x0, 0x1, 0x100, 0x101, 0xFFFFFF00u, 0x80, 0x7FFFFF01};
  const SInt16 selectors[] = {kSelIsAvailable, kSelRunSetupDialog, kSelIsSourceValid, kSelGetOutputConversion,
                              kSelUsesChannel};
  // An all-zero record gives the operations a null instance and null pointers. That is enough here
  // because the probe logs its pointers and does not follow them.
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
  // Under the yes/no rule this value would be reduced to 1, so getting it back whole shows that
  // selector 5 is exempt from that rule.
  probe.selector5 = 0x12345678;
  EXPECT_EQ(probe.Dispatch(kSelHook5, nullptr, host.table()), 0x12345678) << "selector 5 answers all 32 bits";
  // The probe overrides IsAvailable, so the inherited answer is checked on the absorbance function
  // instead.
  EXPECT_EQ(gAbsorbanceExtension.IsAvailable(), 1u);
}

TEST_F(DispatchTest, SetupDialogAnswersZeroUntilTheDialogExists) {
  RunSetupDialogParams params{reinterpret_cast<Handle>(NewInstance(2)), 2};
  EXPECT_EQ(Call(kSelRunSetupDialog, &params), 0);
}

// The table passed with a call has to serve that whole call. Preparation goes through the first
// table and the computation through the second, and the recorded calls of both are then compared.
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
  // The preparation above has already called the first host, so the test compares against this
  // count rather than against zero.
  std::size_t firstCalls = host.calls.size();

  BlockCall block(8);
  block.params.instance = reinterpret_cast<Handle>(instance);
  block.params.channel = 1;
  block.params.end = 8;
  // The fixture's Call passes the first table each time, so Main1 is used directly to hand over
  // the second one.
  ASSERT_EQ(Main1(kSelComputeBlock, &block.params, second.table()), 0);
  EXPECT_EQ(host.calls.size(), firstCalls) << "nothing went through the first table";
  // The order matters as well as the set: the handle's state is saved, the handle is locked and
  // its state restored before the source block is locked, and that block is unlocked at the end.
  EXPECT_EQ(second.Names(),
            (std::vector<std::string>{"HostGetHandleState", "HostLockHandle", "HostGetDefaultUnits",
                                      "HostSetHandleState", "HostLockSourceBlock", "HostUnlockSourceBlock"}));
  // TearDown inspects only the fixture's own host, so the second one is checked for misuse and
  // open locks here.
  EXPECT_EQ(second.problems, std::vector<std::string>());
  EXPECT_EQ(second.OpenSampleLocks(), 0);
}

TEST_F(DispatchTest, UnknownSelectorsStillReplaceTheStoredTable) {
  for (SInt16 selector : {static_cast<SInt16>(-1), static_cast<SInt16>(18)}) {
    SCOPED_TRACE("selector " + std::to_string(selector));
    // A new host for each selector, so the second pass cannot succeed on a table left behind by
    // the first.
    FakeHost second(1);
    EXPECT_EQ(Main1(selector, nullptr, second.table()), 0);
    EXPECT_TRUE(second.calls.empty());
    host.calls.clear();
    // A host call made after the selector, outside any Main1 call.
    GetExtensionString(3600, 1);
    EXPECT_TRUE(host.calls.empty());
    // The string lookup brackets its resource access with a pair of host calls, and seeing that
    // pair on the second host shows which table is stored.
    EXPECT_EQ(second.Names(), (std::vector<std::string>{"HostBeginResources", "HostEndResources"}));
  }
}

TEST_F(DispatchTest, TheAssignedIdentifierReachesEveryHostServiceThatTakesIt) {
  // The negative value shows that the sign survives, and the return to 7 shows that a later
  // identifier replaces an earlier one.
  for (SInt16 id : {static_cast<SInt16>(7), static_cast<SInt16>(-3), static_cast<SInt16>(7)}) {
    SCOPED_TRACE("identifier " + std::to_string(id));
    SetExtensionIdParams params{id};
    ASSERT_EQ(Call(kSelSetExtensionId, &params), 0);
    host.calls.clear();
    Str255 name;
    GetFunctionNameParams nameParams{nullptr, name};
    Call(kSelGetFunctionName, &nameParams);
    Call(kSelRegisterMessages, nullptr);
    gAbsorbanceExtension.GetExtensionName();
    std::vector<long long> ids;
    // The identifier is the first argument of the resource and name services but the second of
    // HostGetMessageId, where the message kind comes first.
    for (const RecordedCall& call : host.calls) {
      if (call.name == "HostBeginResources" || call.name == "HostEndResources" || call.name == "HostGetExtensionName")
        ids.push_back(call.Int(0));
      if (call.name == "HostGetMessageId") ids.push_back(call.Int(1));
    }
    // Seven is the begin and end call of the bracket, four HostGetMessageId calls and one name
    // request. Comparing whole vectors checks the number of calls along with the value in each.
    EXPECT_EQ(ids, std::vector<long long>(7, id)) << "two resource brackets, four message ids, the name";
  }
}

TEST_F(DispatchTest, TheExtensionNameIsTheHostsTextForTheIdentifier) {
  host.HostGetExtensionName = [](SInt16, unsigned char* name) {
    // Six bytes are copied: the count byte and the five letters. A length-prefixed string needs no
    // terminating zero.
    std::memcpy(name,
                "\x05"
                "Probe",
                6);
  };
  Str255Value name = gAbsorbanceExtension.GetExtensionName();
  EXPECT_EQ(PStrBytes(name.text), P("Probe"));
  ASSERT_EQ(host.Names(), std::vector<std::string>{"HostGetExtensionName"});
  // 12 is the identifier the fixture assigns in SetUp.
  EXPECT_EQ(host.calls[0].Int(0), 12);
}

TEST_F(DispatchTest, MessageIdentifiersArePassedOnWithTheSameSixteenBits) {
  // -2 has the bits 0xFFFE, which makes the two widenings distinguishable: -2 when sign-extended,
  // 65534 when zero-extended.
  host.HostGetMessageId = [](SInt16, SInt16) -> SInt16 { return -2; };
  // The identifier itself comes back sign-extended, for the kind and the
  // extension's identifier.
  EXPECT_EQ(gAbsorbanceExtension.GetMessageId(8199), -2);
  ASSERT_EQ(host.Names(), std::vector<std::string>{"HostGetMessageId"});
  EXPECT_EQ(host.calls[0].Int(0), 8199);
  EXPECT_EQ(host.calls[0].Int(1), 12);

  // The registrations take it zero-extended.
  Call(kSelRegisterMessages, nullptr);
  const struct {
    const char* entry;
    std::size_t count;
  } registrations[] = {
      {"HostRegisterMessageSwapper", 1}, {"HostRegisterMessageName", 2}, {"HostRegisterMessageDescriber", 1}};
  for (const auto& r : registrations) {
    SCOPED_TRACE(r.entry);
    std::vector<RecordedCall> calls = host.CallsTo(r.entry);
    EXPECT_EQ(calls.size(), r.count);
    // The first argument of each registration is the message identifier, 0xFFFE widened without
    // its sign.
    for (const RecordedCall& call : calls) EXPECT_EQ(call.Int(0), 65534);
  }
}

// ---- exceptions from the host ---------------------------------------------

struct OddThrowable {
  // The type has no base class, so a handler for std::exception would not catch it.
  int code;
};

// Reads the expected message from the same string list the extension uses, so the tests need not
// repeat its wording. The count byte in text[0] gives the length and is left out of the result.
std::string CatchAllText() {
  Str255 text;
  GetIndString(text, 2015, 1);
  return std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
}

TEST_F(DispatchTest, AnExceptionFromAHostEntryEndsTheCallWithTheCatchAllMessageAndZero) {
  host.AddBlocks(1, 8, 1, [](SInt32) { return 50.0f; });
  InstanceRef instance = ChannelWithSettings(1, kOutputAbsorbance, 1.0, 0.0);
  Handle instanceHandle = reinterpret_cast<Handle>(instance);
  // An int, a standard exception and an unrelated struct: only a handler that accepts every type
  // passes all three.
  const std::function<void()> throwers[] = {
      [] { throw 42; },
      [] { throw std::runtime_error("host failure"); },
      [] { throw OddThrowable{3}; },
  };
  // Without this, a missing string would make the later comparisons match empty text against empty
  // text.
  ASSERT_FALSE(CatchAllText().empty()) << "string list 2015 of resources/Absorbance.rsrc";

  for (std::size_t t = 0; t < 3; ++t) {
    SCOPED_TRACE("thrower " + std::to_string(t));
    const std::function<void()>& thrower = throwers[t];

    // Selectors that would answer non-zero answer 0 instead.
    host.errorMessages.clear();
    // The return after the throw is not reached; it only completes the function for its declared
    // result type.
    host.HostGetInfo = [&](SInt16) -> SInt32 {
      thrower();
      return 8;
    };
    IsSourceValidParams valid{instanceHandle, 0, 0};
    EXPECT_EQ(Call(kSelIsSourceValid, &valid), 0);
    // The throwing entry is removed before the next one is installed, so each failure has a single
    // known source.
    host.HostGetInfo = nullptr;
    host.HostNewHandle = [&](SInt32) -> Handle {
      thrower();
      return nullptr;
    };
    NewInstanceParams make{};
    EXPECT_EQ(Call(kSelNewInstance, &make), 0);
    // A working allocator has to be back before the end of the pass, where a new instance must be
    // made successfully.
    host.HostNewHandle = [&](SInt32 size) { return host.MakeHandle(size, 0); };
    host.HostGetMessageId = [&](SInt16, SInt16) -> SInt16 {
      thrower();
      return 0;
    };
    EXPECT_EQ(Call(kSelRegisterMessages, nullptr), 0);
    host.HostGetMessageId = nullptr;
    // Three calls failed in this pass, so exactly three messages are expected. A second message
    // for one failure would also break the comparison.
    EXPECT_EQ(host.errorMessages, std::vector<std::string>(3, CatchAllText()));

    // The next calls work normally.
    host.HostGetInfo = [](SInt16) -> SInt32 { return 8; };
    // The same record that answered 0 above now answers 1, so the earlier zero came from the
    // exception and not from the record.
    EXPECT_EQ(Call(kSelIsSourceValid, &valid), 1);
    EXPECT_EQ(Call(kSelGetInterfaceVersion, nullptr), 65539);
    EXPECT_NE(Call(kSelNewInstance, &make), 0);
  }
}

// A temporary file holding its own string list 2015 is opened on top of the extension's, and its
// text must be the one shown.
TEST_F(DispatchTest, TheCatchAllReadsFromWhicheverResourceFileIsCurrent) {
  std::string path = ::testing::TempDir() + "catch_all_test.rsrc";
  {
    // The inner scope closes the stream, so the text is on disk before the file is opened as a
    // resource file.
    std::ofstream file(path);
    file << "resource STR# 2015\n  1 \"Temporary catch-all text\"\nend\n";
  }
  // The current resource file is state shared by the whole process. It is remembered here and
  // restored at the end so that later tests find the extension's strings.
  SInt16 previous = CurResFile();
  SInt16 temporary = TBOpenResourceFile(path.c_str());
  ASSERT_GT(temporary, 0) << TBResourceErrorText();

  host.HostGetDefaultUnits = [](SInt16, SInt16, ChannelUnits*) { throw 1; };
  GetOutputUnitsParams params{};
  EXPECT_EQ(Call(kSelGetOutputUnits, &params), 0);
  EXPECT_EQ(host.errorMessages, std::vector<std::string>{"Temporary catch-all text"});
  EXPECT_EQ(host.Count("HostBeginResources"), 0u) << "the handler reads without the bracket";

  // The order matters: the temporary file is closed first, then the earlier one is made current
  // again, and only then is the file deleted.
  CloseResFile(temporary);
  UseResFile(previous);
  std::remove(path.c_str());
}

TEST_F(DispatchTest, AnExceptionWhileShowingTheCatchAllMessageStaysInside) {
  host.HostGetDefaultUnits = [](SInt16, SInt16, ChannelUnits*) { throw 1; };
  // Throws a second time, now from within the handling of the first exception. Main1 must still
  // return 0 and let nothing escape to its caller.
  host.HostShowErrorMessage = [](ConstStr255Param) { throw 2; };
  GetOutputUnitsParams params{};
  EXPECT_EQ(Call(kSelGetOutputUnits, &params), 0);
  // One call shows that the message was attempted and that its failure did not lead to another
  // attempt.
  EXPECT_EQ(host.Count("HostShowErrorMessage"), 1u);
}

}  // namespace
