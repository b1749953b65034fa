// What the host asks of a computed channel: source checks, the channel it
// reads, its output units and its output conversion.
#include <cstring>

#include "extension_fixture.h"

namespace {

// The fixture gives each test one instance that already has settings and a host whose blocks hold
// samples in chosen places. The tests then edit the settings in place and read both the answer and
// the host's call record.
class ChannelQueriesTest : public ExtensionTest {
 protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    // Eight is the highest source channel that passes: the table below expects 8 to reach the
    // block query and 9 to stop after HostGetInfo.
    host.channelCount = 8;
    host.blocks.resize(3);
    // Channel 3 has recorded samples only in block 1 and computed samples only in block 2, so a
    // query that asks the wrong family gets the opposite answer.
    host.blocks[1].recorded[8] = {1.0f};
    host.blocks[1].recorded[3] = {1.0f};
    host.blocks[2].computed[3] = {1.0f};
    instance = ChannelWithSettings(1, kOutputAbsorbance, 1.0, 0.0);
    // Creating the instance makes host calls of its own; left in the record, they would upset the
    // exact call lists compared below.
    host.calls.clear();
  }
  SInt32 Valid(InstanceRef which, SInt16 block) {
    IsSourceValidParams params{reinterpret_cast<Handle>(which), block, 77};
    return Call(kSelIsSourceValid, &params);
  }
  InstanceRef instance = nullptr;
};

// A channel below 1 is refused without a host call, one above the channel count after HostGetInfo,
// and the rest depend on the block query of the family that sourceIsComputed selects.
TEST_F(ChannelQueriesTest, SourceChecksStopAtTheFirstFalseAndAskOnlyTheChosenFamily) {
  const struct {
    SInt16 sourceChannel;
    UInt8 computed;
    SInt16 block;
    SInt32 valid;
    std::vector<std::string> calls;
  } cases[] = {
      {0, 0, 1, 0, {}},
      {-3, 1, 1, 0, {}},
      {9, 0, 1, 0, {"HostGetInfo"}},
      {8, 0, 1, 1, {"HostGetInfo", "HostSourceBlockHasData"}},
      {8, 0, 2, 0, {"HostGetInfo", "HostSourceBlockHasData"}},
      {3, 1, 1, 0, {"HostGetInfo", "HostComputedBlockHasData"}},  // recorded data there, not asked
      {3, 1, 2, 1, {"HostGetInfo", "HostComputedBlockHasData"}},
      {3, 0, 2, 0, {"HostGetInfo", "HostSourceBlockHasData"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.sourceChannel) + " computed " + std::to_string(c.computed) + " block " +
                 std::to_string(c.block));
    SettingsOf(instance).sourceChannel = c.sourceChannel;
    SettingsOf(instance).sourceIsComputed = c.computed;
    host.calls.clear();
    EXPECT_EQ(Valid(instance, c.block), c.valid);
    EXPECT_EQ(host.Names(), c.calls);
    // Only a case that passes the range check makes a second call, so calls[1] exists only under
    // this condition.
    if (c.calls.size() == 2) {
      EXPECT_EQ(host.calls[0].Int(0), 1539);
      EXPECT_EQ(host.calls[1].Int(1), c.sourceChannel);
      EXPECT_EQ(host.calls[1].Int(2), c.block);
    }
  }
}

// A null instance and one that has had no message both lack settings. NewInstance logs host calls
// itself, hence a count of HostGetInfo and not a test for an empty record.
TEST_F(ChannelQueriesTest, WithoutSettingsTheSourceIsNotValid) {
  EXPECT_EQ(Valid(nullptr, 1), 0);
  EXPECT_EQ(Valid(NewInstance(3), 1), 0);
  EXPECT_EQ(host.Count("HostGetInfo"), 0u);
}

// The source channel stays 1 from SetUp. Kind 1 matches a recorded source and kind 0 a computed
// one; other kinds match neither. A flag of 7 counts as computed, so the code must test for
// non-zero and not for 1.
TEST_F(ChannelQueriesTest, UsesChannelMatchesTheSourceChannelAndTheKindOfItsFamily) {
  const struct {
    UInt8 computed;
    SInt16 channel, kind;
    SInt32 uses;
  } cases[] = {
      {0, 1, 1, 1}, {0, 1, 0, 0}, {1, 1, 0, 1},  {1, 1, 1, 0},  {0, 2, 1, 0}, {1, 2, 0, 0},
      {0, 1, 2, 0}, {1, 1, 2, 0}, {0, 1, -1, 0}, {1, 1, -1, 0}, {7, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("computed " + std::to_string(c.computed) + " channel " + std::to_string(c.channel) + " kind " +
                 std::to_string(c.kind));
    SettingsOf(instance).sourceIsComputed = c.computed;
    UsesChannelParams params{reinterpret_cast<Handle>(instance), c.channel, c.kind};
    EXPECT_EQ(Call(kSelUsesChannel, &params), c.uses);
  }
  // This instance was created on channel 1, but without settings even channel 1 with kind 1 is not
  // a match.
  UsesChannelParams bare{reinterpret_cast<Handle>(NewInstance(1)), 1, 1};
  EXPECT_EQ(Call(kSelUsesChannel, &bare), 0);
  UsesChannelParams none{nullptr, 1, 1};
  EXPECT_EQ(Call(kSelUsesChannel, &none), 0);
  EXPECT_EQ(host.Count("HostGetInfo"), 0u);
}

TEST_F(ChannelQueriesTest, OutputUnitsAreTheHostsDefaultsWrittenIntoTheParameterRecord) {
  host.defaultUnitScale = 0.5;
  // The cast gives the braced list a single element type; a plain nullptr beside InstanceRef
  // values would not compile.
  for (InstanceRef which : {static_cast<InstanceRef>(nullptr), NewInstance(2), instance}) {
    GetOutputUnitsParams params;
    std::memset(&params, 0x11, sizeof params);
    params.instance = reinterpret_cast<Handle>(which);
    host.calls.clear();
    EXPECT_EQ(Call(kSelGetOutputUnits, &params), 0);
    ASSERT_EQ(host.Names(), std::vector<std::string>{"HostGetDefaultUnits"});
    EXPECT_EQ(host.calls[0].Int(0), 8);
    EXPECT_EQ(host.calls[0].Int(1), 1);
    // The host is handed the address of the units inside the caller's own record, 8 bytes in, so
    // it fills them directly and no copy back is needed.
    EXPECT_EQ(host.calls[0].Ptr(2), reinterpret_cast<unsigned char*>(&params) + 8);
    // double{...}: a packed field compared by value; gtest would bind a reference to it, misaligned.
    EXPECT_EQ(double{params.units.unitScale}, 0.5);
  }
}

// The host's record after selector 13, as bytes over its fill: only UCvtOn,
// UOffset, UScale, the suffix's count + 1 bytes and UDecPlaces are written.
std::vector<unsigned char> PresetBytes(unsigned char fill, double offset, double scale, const std::string& suffix,
                                       SInt16 places) {
  // Suffix "\xCA%T" puts 3 in byte 16 and its characters in 17 to 19, while bytes 20 to 41 keep
  // the fill. The decimal places take bytes 42 and 43, the flag byte 44.
  std::vector<unsigned char> bytes(122, fill);
  std::memcpy(&bytes[0], &offset, 8);
  std::memcpy(&bytes[8], &scale, 8);
  bytes[16] = static_cast<unsigned char>(suffix.size());
  std::memcpy(&bytes[17], suffix.data(), suffix.size());
  std::memcpy(&bytes[42], &places, 2);
  bytes[44] = 1;
  return bytes;
}

// Offset, scale and suffix follow from the output mode, while the decimal places come from the
// last block sent. The -1 case shows that they are passed on without clamping.
TEST_F(ChannelQueriesTest, OutputConversionPresetsForAbsorbanceAndPercentTransmittance) {
  const struct {
    SInt16 mode;
    SInt16 places;
    double offset, scale;
    std::string suffix;
  } cases[] = {
      {kOutputAbsorbance, 3, 1.4, 1.6, "\xCA"},
      {kOutputTransmittance, 0, 50.0, 70.0, "\xCA%T"},
      {kOutputAbsorbance, -1, 1.4, 1.6, "\xCA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " places " + std::to_string(c.places));
    SendMode(instance, c.mode);
    VXSetUnitConvertPtr3 block{};
    block.UDecPlaces = c.places;
    SendBlock(instance, block);
    unsigned char record[122];
    std::memset(record, 0x6B, sizeof record);
    GetOutputConversionParams params{};
    params.instance = reinterpret_cast<Handle>(instance);
    params.request = 1;
    params.flag = 0x55;
    params.conversion = reinterpret_cast<UnitConversion*>(record);
    host.calls.clear();
    EXPECT_EQ(Call(kSelGetOutputConversion, &params), 1);
    EXPECT_EQ(params.flag, 0);
    EXPECT_EQ(std::vector<unsigned char>(record, record + 122),
              PresetBytes(0x6B, c.offset, c.scale, c.suffix, c.places));
    // The presets are answered from the instance's settings alone, with no host call.
    EXPECT_TRUE(host.calls.empty());
  }
}

TEST_F(ChannelQueriesTest, OutputConversionWithRequestZeroOrWithoutSettingsOnlyClearsTheFlag) {
  for (InstanceRef which : {instance, NewInstance(4), static_cast<InstanceRef>(nullptr)}) {
    for (SInt16 request : {0, 1, -1}) {
      // Request 1 on an instance with settings fills the record, as the test above shows, so here
      // that instance is tried with request 0 only.
      if (which == instance && request != 0) continue;
      SCOPED_TRACE("request " + std::to_string(request));
      unsigned char record[122];
      std::memset(record, 0x6B, sizeof record);
      GetOutputConversionParams params{};
      params.instance = reinterpret_cast<Handle>(which);
      params.request = request;
      params.flag = 1;
      params.conversion = reinterpret_cast<UnitConversion*>(record);
      EXPECT_EQ(Call(kSelGetOutputConversion, &params), 1);
      EXPECT_EQ(params.flag, 0);
      EXPECT_EQ(std::vector<unsigned char>(record, record + 122), std::vector<unsigned char>(122, 0x6B));
    }
  }
}

}  // namespace
