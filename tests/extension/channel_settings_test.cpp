// Channel instances, the defaults of a new settings record byte for byte,
// its lazy creation, allocation failures, and the function's name.
#include "extension_fixture.h"
#include "toolbox/resources.h"

namespace {

using ChannelSettingsTest = ExtensionTest;

// Both allocations, the instance's and its settings', report failure with this same text.
const std::string kOutOfMemory = "Absorbance: Out of memory";

TEST_F(ChannelSettingsTest, NewInstanceSetsTheFlagThenFillsALockedEightByteHandle) {
  NewInstanceParams params{};
  params.channel = 5;
  params.flag = 0;
  // The handle comes back as a signed 32-bit result. Going through UInt32 first prevents sign
  // extension: 0x80001000 would otherwise widen to 0xFFFFFFFF80001000 where pointers have 64 bits.
  Handle handle =
      reinterpret_cast<Handle>(static_cast<std::uintptr_t>(static_cast<UInt32>(Call(kSelNewInstance, &params))));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(params.flag, 1);
  // The order matters: the block is locked before it is filled and unlocked before the selector
  // returns, so the caller gets an unlocked handle.
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"HostNewHandle", "HostLockHandle", "HostUnlockHandle"}));
  EXPECT_EQ(host.calls[0].Int(0), 8);
  EXPECT_EQ(host.calls[1].Ptr(0), handle);
  EXPECT_EQ(host.calls[2].Ptr(0), handle);
  EXPECT_FALSE(host.IsLocked(handle));

  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*handle);
  // The channel is stored low byte first, and bytes 4 to 7 are cleared explicitly, since new
  // memory holds 0xA5 and not zeros.
  const unsigned char expected[8] = {5, 0, 0xA5, 0xA5, 0, 0, 0, 0};  // bytes 2-3 never written
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8), std::vector<unsigned char>(expected, expected + 8));
}

// After a null handle neither lock nor unlock may follow. The replaced entry still shows up in the
// call record, so the exact list can be compared on failure too.
TEST_F(ChannelSettingsTest, NewInstanceWithoutMemoryReportsOnceLeavesNothingAndStillSetsTheFlag) {
  host.HostNewHandle = [](SInt32) -> Handle { return nullptr; };
  NewInstanceParams params{};
  params.channel = 5;
  EXPECT_EQ(Call(kSelNewInstance, &params), 0);
  EXPECT_EQ(params.flag, 1);
  EXPECT_EQ(host.errorMessages, std::vector<std::string>{kOutOfMemory});
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"HostNewHandle", "HostShowErrorMessage"}));
  EXPECT_EQ(host.LiveHandles(), 0u);
}

// The record a first message creates, as hand-typed bytes over the fill of
// the new handle: every byte the defaults do not name keeps the fill.
std::vector<unsigned char> DefaultRecordBytes(SInt16 channel, SInt16 mode, unsigned char fill) {
  std::vector<unsigned char> bytes(164, fill);
  // Low byte first: channel 300 becomes 0x2C, 0x01 and channel -4 becomes 0xFC, 0xFF.
  auto put16 = [&](std::size_t at, SInt16 value) {
    bytes[at] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
  };
  // An empty text writes its zero count byte and nothing else, so the remainder of that field
  // keeps the fill.
  auto putText = [&](std::size_t at, const std::string& text) {
    bytes[at] = static_cast<unsigned char>(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) bytes[at + 1 + k] = static_cast<unsigned char>(text[k]);
  };
  put16(0, channel);      // sourceChannel
  bytes[2] = 0;           // sourceIsComputed
  put16(4, mode);         // outputMode
  put16(48, 2);           // UDecPlaces
  putText(54, "\xCA%T");  // UnitName
  putText(80, "");        // TextEntry[0]
  // The four text entries lie 12 bytes apart, at 80, 92, 104 and 116.
  putText(92, "0%T");
  putText(104, "");
  putText(116, "100%T");
  put16(128, 11);  // calibrationStatus
  return bytes;
}

// Several fills are needed because one could hide an error: with 0x00, a default of zero that was
// never written would still look right, and 0xA5 exposes it. Channels such as -4 are stored
// unchecked; the range is tested only when the source is queried.
TEST_F(ChannelSettingsTest, TheFirstMessageCreatesTheDefaultRecordByteForByte) {
  struct Case {
    SInt16 channel;
    SInt16 mode;  // delivered by the first message
    unsigned char fill;
  } cases[] = {{3, 1, 0xA5}, {3, 2, 0x00}, {-4, 1, 0xFF}, {300, 2, 0x5A}};
  for (const Case& c : cases) {
    SCOPED_TRACE("channel " + std::to_string(c.channel) + " mode " + std::to_string(c.mode));
    host.newMemoryFill = c.fill;
    InstanceRef instance = NewInstance(c.channel);
    host.calls.clear();
    SendMode(instance, c.mode);
    ASSERT_NE(SettingsHandleOf(instance), nullptr);
    // One allocation is the whole host traffic of the first message; the record is filled without
    // a lock call.
    EXPECT_EQ(host.Names(), std::vector<std::string>{"HostNewHandle"});
    EXPECT_EQ(host.calls[0].Int(0), 164);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*SettingsHandleOf(instance));
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 164), DefaultRecordBytes(c.channel, c.mode, c.fill));
  }
}

TEST_F(ChannelSettingsTest, AnExistingRecordIsNeitherReallocatedNorReset) {
  InstanceRef instance = NewInstance(2);
  SendMode(instance, 2);
  Handle settings = SettingsHandleOf(instance);
  // 8 differs from the default of 11, so a record that was reset by the second message would be
  // noticed.
  SettingsOf(instance).calibrationStatus = 8;
  host.calls.clear();
  SendMode(instance, 1);
  EXPECT_EQ(host.Count("HostNewHandle"), 0u);
  EXPECT_EQ(SettingsHandleOf(instance), settings);
  EXPECT_EQ(SettingsOf(instance).calibrationStatus, 8);
  EXPECT_EQ(SettingsOf(instance).outputMode, 1);
}

// Without a record there is nowhere to keep a message, so both are lost and each failed attempt
// reports once. Nothing is queued: when memory returns, the mode has to be sent again.
TEST_F(ChannelSettingsTest, NoMemoryForSettingsDropsTheMessageReportsEachAttemptAndRetriesLater) {
  InstanceRef instance = NewInstance(2);
  std::size_t liveBefore = host.LiveHandles();
  host.calls.clear();
  host.HostNewHandle = [](SInt32) -> Handle { return nullptr; };
  SendMode(instance, 2);
  SendCalibration(instance, 1.0, 0.0);
  EXPECT_EQ(SettingsHandleOf(instance), nullptr);
  EXPECT_EQ(host.errorMessages, std::vector<std::string>(2, kOutOfMemory));
  EXPECT_EQ(host.Count("HostNewHandle"), 2u);
  EXPECT_EQ(host.LiveHandles(), liveBefore);

  // The working allocator is put back with a fill of 0; the error count below must then stay at 2.
  host.HostNewHandle = [&](SInt32 size) { return host.MakeHandle(size, 0); };
  SendMode(instance, 2);
  ASSERT_NE(SettingsHandleOf(instance), nullptr);
  EXPECT_EQ(SettingsOf(instance).outputMode, 2);
  EXPECT_EQ(host.errorMessages.size(), 2u);
}

TEST_F(ChannelSettingsTest, FunctionNameComesFromStringListThreeThousandSixHundred) {
  unsigned char name[256];
  // The fill marks the bytes past the copied string, so a copy of the whole 256-byte buffer would
  // be detected.
  std::memset(name, 0xEE, sizeof name);
  GetFunctionNameParams params{nullptr, name};
  Call(kSelGetFunctionName, &params);

  // The current resource file is global state. It is saved and restored around the direct read, so
  // that the lookup reaches the extension's file without redirecting later ones.
  SInt16 previous = CurResFile();
  UseResFile(ExtensionResourceFile());
  Str255 expected;
  GetIndString(expected, 3600, 1);
  UseResFile(previous);
  // GetIndString gives an empty string when the list or entry is not found, and two empty strings
  // would compare equal below.
  ASSERT_GT(expected[0], 0);
  EXPECT_EQ(PStrBytes(name), PStrBytes(expected));
  EXPECT_EQ(name[expected[0] + 1], 0xEE) << "count + 1 bytes copied, no more";
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"HostBeginResources", "HostEndResources"}));
}

// Comparing the whole 64-byte record proves that bytes 1 to 11 and those after the name are left
// to the caller. Unlike the function name selector, this one makes no resource calls.
TEST_F(ChannelSettingsTest, FunctionInfoWritesByteZeroAndTheNameFromByteTwelveOnly) {
  unsigned char record[64];
  std::memset(record, 0x5C, sizeof record);
  GetFunctionInfoParams params{nullptr, reinterpret_cast<FunctionInfoRecord*>(record)};
  EXPECT_EQ(Call(kSelGetFunctionInfo, &params), 0);
  std::vector<unsigned char> expected(64, 0x5C);
  expected[0] = 1;
  const std::string name = P("Absorbance");
  std::copy(name.begin(), name.end(), expected.begin() + 12);
  EXPECT_EQ(std::vector<unsigned char>(record, record + 64), expected);
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
