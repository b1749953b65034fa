// The two settings messages: their registration at selector 4, and what
// selector 10 does with each kind, format and size.
#include <cstring>

#include "extension_fixture.h"
#include "settings/conversion_blocks.h"
#include "toolbox/cfstring.h"

namespace {

using SettingsMessagesTest = ExtensionTest;

// On failure a marker text is returned in place of the buffer, whose content could not be relied
// on; the comparison then fails with a readable message.
std::string Text(CFStringRef text) {
  char buffer[256];
  if (!CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<unreadable>";
  return buffer;
}

std::vector<unsigned char> BytesOf(const void* p, std::size_t n) {
  const unsigned char* bytes = static_cast<const unsigned char*>(p);
  return std::vector<unsigned char>(bytes, bytes + n);
}

TEST_F(SettingsMessagesTest, RegistrationAsksAnIdentifierBeforeEachOfTheFourRegistrations) {
  ASSERT_EQ(Call(kSelRegisterMessages, nullptr), 0);
  EXPECT_EQ(host.Names(),
            (std::vector<std::string>{"HostGetMessageId", "HostRegisterMessageSwapper", "HostGetMessageId",
                                      "HostRegisterMessageName", "HostGetMessageId", "HostRegisterMessageName",
                                      "HostGetMessageId", "HostRegisterMessageDescriber"}));
  // Identifiers and registrations alternate, so the registrations are calls 1, 3, 5 and 7. The
  // default HostGetMessageId makes 8199 into 199 and 8195 into 195, which ties each registration
  // to the kind asked just before it.
  std::vector<long long> kinds;
  for (const RecordedCall& call : host.CallsTo("HostGetMessageId")) kinds.push_back(call.Int(0));
  EXPECT_EQ(kinds, (std::vector<long long>{8199, 8195, 8199, 8199}));

  // The fake answers kind - 8000 as the identifier.
  EXPECT_EQ(host.calls[1].Int(0), 199);
  EXPECT_EQ(host.calls[1].Ptr(1), reinterpret_cast<const void*>(&SwapConversionBlock));
  EXPECT_EQ(host.calls[3].Int(0), 195);
  EXPECT_EQ(Text(static_cast<CFStringRef>(host.calls[3].Ptr(1))), "ChangeUnitsMessage");
  EXPECT_EQ(host.calls[5].Int(0), 199);
  EXPECT_EQ(Text(static_cast<CFStringRef>(host.calls[5].Ptr(1))), "ChangeConversionMessage");
  EXPECT_EQ(host.calls[7].Int(0), 199);
  EXPECT_EQ(host.calls[7].Ptr(1), reinterpret_cast<const void*>(&DescribeConversionBlock));
}

TEST_F(SettingsMessagesTest, OutputModeIsClampedIntoOneToTwoAndNothingElseChanges) {
  const struct {
    SInt16 value;
    SInt16 mode;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {7, 2}, {-5, 1}, {32767, 2}, {-32768, 1}};
  InstanceRef instance = NewInstance(1);
  // The first message creates the settings record; without it the loop's first snapshot would have
  // no record to read, and HostNewHandle would show in calls.
  SendMode(instance, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.value));
    std::vector<unsigned char> before = BytesOf(&SettingsOf(instance), 164);
    host.calls.clear();
    SendMode(instance, c.value);
    EXPECT_EQ(SettingsOf(instance).outputMode, c.mode);
    std::vector<unsigned char> after = BytesOf(&SettingsOf(instance), 164);
    // outputMode takes up bytes 4 and 5. Putting the old values back there leaves any other
    // difference in the 164 bytes to show in the comparison.
    after[4] = before[4];
    after[5] = before[5];
    EXPECT_EQ(after, before);
    EXPECT_TRUE(host.calls.empty()) << "no lock, no refresh";
  }
}

VXSetUnitConvertPtr3 SampleBlock() {
  VXSetUnitConvertPtr3 block;
  // Bytes of the block that are not set below hold 0x3C, so string tails or an unused byte copied
  // along with the fields can be noticed in the record.
  std::memset(&block, 0x3C, sizeof block);
  block.UCvtOn = 1;
  block.UOffset = -12.5;
  block.UScale = 0.0123;
  std::memcpy(block.USuffixStr, "\x03 mV", 4);
  block.UDecPlaces = 3;
  block.UCvtValid = -1;
  std::memcpy(block.UnitName, "\x02mV", 3);
  // The count is a literal of its own because a hex escape takes in all the hex digits that follow
  // it: the 0 of "0.25" would become part of the escape.
  std::memcpy(block.TextEntry[0],
              "\x04"
              "0.25",
              5);
  std::memcpy(block.TextEntry[1],
              "\x03"
              "0%T",
              4);
  std::memcpy(block.TextEntry[2],
              "\x0B"
              "12345678901",
              12);
  std::memcpy(block.TextEntry[3],
              "\x05"
              "100%T",
              6);
  return block;
}

TEST_F(SettingsMessagesTest, AMessageBlockReachesTheConversionFieldByFieldAndIsOnlyRead) {
  InstanceRef instance = NewInstance(1);
  SendMode(instance, 2);
  // SendMode has already created the record, so there is something to snapshot and the block
  // message itself needs no host call.
  std::vector<unsigned char> before = BytesOf(&SettingsOf(instance), 164);
  VXSetUnitConvertPtr3 block = SampleBlock();
  VXSetUnitConvertPtr3 sent = block;
  host.calls.clear();
  SendBlock(instance, block);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(std::memcmp(&sent, &block, sizeof block), 0) << "the payload is only read";

  const UnitConversion& c = SettingsOf(instance).conversion;
  EXPECT_EQ(c.UCvtOn, 1);
  // double{...}: a packed field compared by value; gtest would bind a reference to it, misaligned.
  EXPECT_EQ(double{c.UOffset}, -12.5);
  EXPECT_EQ(double{c.UScale}, 0.0123);
  EXPECT_EQ(PStrBytes(c.USuffixStr), P(" mV"));
  EXPECT_EQ(c.UDecPlaces, 3);
  EXPECT_EQ(c.UCvtValid, -1);
  EXPECT_EQ(PStrBytes(c.UnitName), P("mV"));
  EXPECT_EQ(BytesOf(c.TextEntry, 48), BytesOf(block.TextEntry, 48));

  // Outside the conversion, and in the unused byte and the tails of the two
  // strings, the record is as it was.
  std::vector<unsigned char> after = BytesOf(&SettingsOf(instance), 164);
  // The conversion begins at byte 6 of the record. Bytes 0 to 5 lie before it, and 6 + 45 is its
  // unused byte.
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{5},
                         std::size_t{6 + 45}})
    EXPECT_EQ(after[at], before[at]) << "byte " << at;
  // The conversion is 122 bytes long, so the rest of the record starts at 6 + 122 = 128.
  for (std::size_t at = 128; at < 164; ++at) EXPECT_EQ(after[at], before[at]) << "byte " << at;
  // The suffix field covers 26 bytes from offset 16 of the conversion; " mV" uses the count byte
  // and three characters, so the tail starts 4 bytes in.
  for (std::size_t at = 6 + 16 + 4; at < 6 + 42; ++at) EXPECT_EQ(after[at], before[at]) << "byte " << at;
  // The unit name covers offsets 48 to 73, and "mV" uses three of those bytes.
  for (std::size_t at = 6 + 48 + 3; at < 6 + 74; ++at) EXPECT_EQ(after[at], before[at]) << "byte " << at;
}

TEST_F(SettingsMessagesTest, OverlongStringsAreCutToTheirFieldsAndTextEntriesArriveAsTheyStand) {
  const struct {
    unsigned char count;
    unsigned char arrives;
  } cases[] = {{24, 24}, {25, 25}, {26, 25}, {255, 25}};
  // A 26-byte field has room for a count and 25 characters: 25 arrives whole, while 26 and 255 are
  // both cut to 25.
  for (const auto& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    InstanceRef instance = NewInstance(1);
    VXSetUnitConvertPtr3 block = SampleBlock();
    block.USuffixStr[0] = c.count;
    // k runs from 1 to 25, giving 'b' to 'z', a different letter at each position, so a shifted
    // copy would not match.
    for (int k = 1; k < 26; ++k) block.USuffixStr[k] = static_cast<unsigned char>('a' + k % 26);
    block.UnitName[0] = c.count;
    for (int k = 1; k < 26; ++k) block.UnitName[k] = static_cast<unsigned char>('A' + k % 26);
    // A count of 200 cannot be true of a 12-byte entry; the four entries must arrive as 48 plain
    // bytes, not by a copy guided by the count.
    block.TextEntry[1][0] = 200;  // counts of text entries are not checked
    SendBlock(instance, block);
    const UnitConversion& conversion = SettingsOf(instance).conversion;
    EXPECT_EQ(conversion.USuffixStr[0], c.arrives);
    EXPECT_EQ(BytesOf(conversion.USuffixStr + 1, c.arrives), BytesOf(block.USuffixStr + 1, c.arrives));
    EXPECT_EQ(conversion.UnitName[0], c.arrives);
    EXPECT_EQ(BytesOf(conversion.UnitName + 1, c.arrives), BytesOf(block.UnitName + 1, c.arrives));
    EXPECT_EQ(BytesOf(conversion.TextEntry, 48), BytesOf(block.TextEntry, 48));
  }
}

TEST_F(SettingsMessagesTest, DiskRecordsGoToTheHostWithTheAddressOfThePayloadField) {
  InstanceRef instance = NewInstance(1);
  SendMode(instance, 1);
  VXDiskSetUnitConvertRec disk{};
  MessageRecord message{};
  message.payloadFormat = kPayloadDiskRecord;
  message.messageKind = kChangeConversionMessage;
  message.messageValue = 126;
  message.payload = &disk;
  // The source is the address of the payload field, not of the disk record, so the pointer has to
  // be read out of it first. The 4.5 stays in the settings although the behaviour answers a
  // non-zero result.
  host.HostConvertDiskUnits = [](const void* source, UnitConversion* conversion) -> SInt32 {
    const void* record;  // the payload field, at byte 10: not aligned for a pointer
    std::memcpy(&record, source, sizeof record);
    conversion->UScale = record != nullptr ? 4.5 : -1.0;
    return -99;
  };
  host.calls.clear();
  Deliver(instance, message);
  ASSERT_EQ(host.Names(), std::vector<std::string>{"HostConvertDiskUnits"});
  EXPECT_EQ(host.calls[0].Ptr(0), reinterpret_cast<const unsigned char*>(&message) + 10);
  EXPECT_EQ(host.calls[0].Ptr(1), &SettingsOf(instance).conversion);
  EXPECT_EQ(double{SettingsOf(instance).conversion.UScale}, 4.5);
}

TEST_F(SettingsMessagesTest, WrongSizesFormatsAndKindsChangeNothingButStillCreateTheRecord) {
  VXSetUnitConvertPtr3 block = SampleBlock();
  const struct {
    UInt16 kind;
    UInt16 format;
    SInt16 value;
  } cases[] = {
      {8199, 22, 126}, {8199, 22, 121}, {8199, 22, 0},  {8199, 22, -122},  {8199, 14, 122},
      {8199, 14, 125}, {8199, 14, 127}, {8199, 0, 122}, {8199, 13, 126},   {8199, 23, 122},
      {0, 22, 122},    {8196, 22, 122}, {8198, 0, 2},   {0xFFFF, 22, 122}, {0x2007 + 0x100, 22, 122},
  };
  // Sizes 121, 125 and 127 miss the accepted 122 and 126 by one. Kind 0x2007 + 0x100 shares its
  // low byte with 8199, so comparing only that byte would let it through.
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " format " + std::to_string(c.format) + " value " +
                 std::to_string(c.value));
    // The fill shows which fields creation leaves alone: the conversion still reads 0x77
    // afterwards, while channel, mode and status have been set.
    host.newMemoryFill = 0x77;
    InstanceRef instance = NewInstance(6);
    MessageRecord message{};
    message.payloadFormat = c.format;
    message.messageKind = c.kind;
    message.messageValue = c.value;
    message.payload = &block;
    host.calls.clear();
    Deliver(instance, message);
    EXPECT_EQ(host.Names(), std::vector<std::string>{"HostNewHandle"});
    ASSERT_NE(SettingsHandleOf(instance), nullptr);
    const LocalDataType& settings = SettingsOf(instance);
    EXPECT_EQ(settings.sourceChannel, 6);
    EXPECT_EQ(settings.outputMode, 1);
    EXPECT_EQ(settings.calibrationStatus, 11);
    EXPECT_EQ(BytesOf(&settings.conversion.UOffset, 16), std::vector<unsigned char>(16, 0x77));
    EXPECT_EQ(settings.conversion.UCvtOn, 0x77);
  }
}

TEST_F(SettingsMessagesTest, ABlockMessageWithoutABlockIsDroppedButStillCreatesTheRecord) {
  const struct {
    UInt16 format;
    SInt16 value;
  } cases[] = {{kPayloadMessageBlock, 122}, {kPayloadDiskRecord, 126}};
  for (const auto& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    host.newMemoryFill = 0x77;
    InstanceRef instance = NewInstance(3);
    // Kind, format and size are all valid, so the null payload alone causes the drop; the disk
    // case must not reach HostConvertDiskUnits.
    MessageRecord message{c.format, kChangeConversionMessage, {}, c.value, nullptr};
    host.calls.clear();
    Deliver(instance, message);
    EXPECT_EQ(host.Names(), std::vector<std::string>{"HostNewHandle"});
    ASSERT_NE(SettingsHandleOf(instance), nullptr);
    EXPECT_EQ(SettingsOf(instance).sourceChannel, 3);
    EXPECT_EQ(SettingsOf(instance).conversion.UCvtOn, 0x77);
  }
}

TEST_F(SettingsMessagesTest, ANullInstanceDropsTheMessageWithoutAWord) {
  VXSetUnitConvertPtr3 block = SampleBlock();
  // The message is complete, so the null instance alone causes the drop. The handler returns 0
  // without allocating a record, which is why calls stays empty.
  MessageRecord message{kPayloadMessageBlock, kChangeConversionMessage, {}, 122, &block};
  HandleMessageParams params{nullptr, &message};
  EXPECT_EQ(Call(kSelHandleMessage, &params), 0);
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
