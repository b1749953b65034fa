// The transform coefficients and the value of one output sample, seen
// through selectors 8 and 14.
#include <cmath>
#include <limits>

#include "extension_fixture.h"

namespace {

// Drives the coefficient refresh and the per-sample transform through the extension's entry point
// against a recording fake host, then compares the returned sample, the settings record and the
// log of host calls. A compute call or a refresh notification recomputes the coefficients from the
// stored mode, calibration and source units; a calibration or mode message alone leaves them as
// they were. Tests that check the call log clear it after their own setup, so that it holds only
// what the call under test did.
class TransformTest : public ExtensionTest {
 protected:
  // The output sample for one %T: the calibration carries the %T in its
  // offset (scale 0), so no float rounding of a source sample enters.
  float OutputFor(SInt16 mode, double percentT) {
    // Blocks are added once per test, since the case loops call this repeatedly on the same host.
    // The zero samples matter too: with scale 0 the product stays 0, so an infinite %T in the
    // offset arrives intact.
    if (host.blocks.empty()) host.AddBlocks(2, 4, 1, [](SInt32) { return 0.0f; });
    InstanceRef instance = ChannelWithSettings(1, mode, 0.0, percentT);
    BlockCall block(4);
    block.params.instance = reinterpret_cast<Handle>(instance);
    block.params.channel = 1;
    block.params.block = 1;
    block.params.end = 1;
    Call(kSelComputeBlock, &block.params);
    return block.samples[0];
  }
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr UInt32 kQuietNaNBits = 0x7FC00000u;

// The output is (2 - log10 %T) * 0.6103515625 - 0.8544921875: a %T of 10 gives A = 1 and
// -0.244140625. Values outside -0.9765625 to 0.9765625 pass through; the limit acts only at a
// magnitude of 2^30, which infinity reaches.
TEST_F(TransformTest, AbsorbanceOfPercentTransmittance) {
  const struct {
    double percentT;
    double output;
  } cases[] = {
      {100.0, -0.8544921875},  // A = 0
      {10.0, -0.244140625},    // A = 1
      {0.1, 0.9765625},        // A = 3: the top of the normalized range
      {1.0, 0.3662109375},     // A = 2
      {kInf, -1073741824.0},   // A = -infinity, limited
      {1000.0, -1.46484375},   // A = -1: outside the range, not clamped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("%T " + std::to_string(c.percentT));
    EXPECT_FLOAT_EQ(OutputFor(kOutputAbsorbance, c.percentT), static_cast<float>(c.output));
  }
  EXPECT_NEAR(OutputFor(kOutputAbsorbance, 1e-300), 183.4716796875, 1e-4) << "A = 302, unclamped";
}

TEST_F(TransformTest, NonPositiveOrUndefinedTransmittanceHasNoAbsorbance) {
  for (double percentT : {0.0, -0.0, -5.0, -kInf, kNaN}) {
    SCOPED_TRACE("%T " + std::to_string(percentT));
    // Compared as bits because a NaN never equals itself, and because the exact quiet NaN pattern
    // is expected.
    EXPECT_EQ(Bits(OutputFor(kOutputAbsorbance, percentT)), kQuietNaNBits);
  }
}

// Here 140 %T, from -20 to 120, span the normalized range, so 100 gives 100 * 1.953125 / 140 -
// 0.69754 = 0.69754. The limit at 2^30 holds for both signs.
TEST_F(TransformTest, PercentTransmittanceMode) {
  const struct {
    double percentT;
    double output;
  } cases[] = {
      {-20.0, -0.9765625},        {120.0, 0.9765625},          {0.0, -0.6975446428571428},
      {100.0, 0.697544642857143}, {200.0, 2.0926339285714288},  // outside the range, not clamped
      {1e12, 1073741824.0},       {kInf, 1073741824.0},        {-kInf, -1073741824.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("%T " + std::to_string(c.percentT));
    EXPECT_FLOAT_EQ(OutputFor(kOutputTransmittance, c.percentT), static_cast<float>(c.output));
  }
  EXPECT_TRUE(std::isnan(OutputFor(kOutputTransmittance, kNaN))) << "a NaN passes through";
}

TEST_F(TransformTest, CoefficientsFollowTheModeTheCalibrationAndTheSourceUnits) {
  host.AddBlocks(3, 4, 2, [](SInt32) { return 0.0f; });
  // The unit scale multiplies the calibration's scale, 40 * 0.25 = 10, but leaves the offset of
  // -3.5 alone.
  host.blocks[2].recordedUnitScale[2] = 0.25;
  const struct {
    SInt16 mode;
    double outputScale, outputOffset;
  } cases[] = {{kOutputAbsorbance, 0.6103515625, -0.8544921875},
               {kOutputTransmittance, 0.013950892857142858, -0.6975446428571428}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    InstanceRef instance = ChannelWithSettings(2, c.mode, 40.0, -3.5);
    BlockCall block(4);
    block.params.instance = reinterpret_cast<Handle>(instance);
    block.params.channel = 2;
    block.params.block = 2;
    Call(kSelComputeBlock, &block.params);
    const LocalDataType& settings = SettingsOf(instance);
    // Exact equality works because 40, 0.25 and 10 are all exact in binary; the output
    // coefficients come from divisions by 3.2 and 140 and get a few units of tolerance.
    EXPECT_EQ(settings.inputScale, 10.0);
    EXPECT_EQ(settings.inputOffset, -3.5);
    EXPECT_DOUBLE_EQ(settings.outputScale, c.outputScale);
    EXPECT_DOUBLE_EQ(settings.outputOffset, c.outputOffset);
  }
}

TEST_F(TransformTest, TheUnitsComeFromTheDefaultsForBlockZeroAndFromTheSourceFamilyOtherwise) {
  host.AddBlocks(4, 4, 3, [](SInt32) { return 0.0f; });
  const struct {
    SInt16 block;
    UInt8 computed;
    const char* entry;
  } cases[] = {{0, 0, "HostGetDefaultUnits"},
               {0, 1, "HostGetDefaultUnits"},
               {3, 0, "HostGetSourceUnits"},
               {3, 1, "HostGetComputedUnits"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " block " + std::to_string(c.block));
    InstanceRef instance = ChannelWithSettings(5, kOutputAbsorbance, 1.0, 0.0);
    // The source channel differs from the instance's own channel 5, so the argument check below
    // can tell which one was passed.
    SettingsOf(instance).sourceChannel = 3;
    SettingsOf(instance).sourceIsComputed = c.computed;
    host.calls.clear();
    BlockCall block(4);
    block.params.instance = reinterpret_cast<Handle>(instance);
    block.params.channel = 5;
    block.params.block = c.block;
    Call(kSelComputeBlock, &block.params);
    std::vector<RecordedCall> units = host.CallsTo(c.entry);
    // An assertion, not an expectation, because the lines below index the first call.
    ASSERT_EQ(units.size(), 1u);
    if (c.block == 0) {
      EXPECT_EQ(units[0].Int(0), 8);
      EXPECT_EQ(units[0].Int(1), 1);
    } else {
      EXPECT_EQ(units[0].Int(1), 3) << "the source channel";
      EXPECT_EQ(units[0].Int(2), c.block);
    }
  }
}

TEST_F(TransformTest, TheRefreshPutsBackTheHandleStateItFound) {
  host.AddBlocks(1, 4, 1, [](SInt32) { return 0.0f; });
  InstanceRef instance = ChannelWithSettings(1, kOutputAbsorbance, 1.0, 0.0);
  Handle settings = SettingsHandleOf(instance);
  // The top two bits of the state byte in all four combinations: 0x00, 0x80, 0x40 and 0xC0, the
  // last being -64 as a signed byte.
  for (SInt8 state :
       {static_cast<SInt8>(0), static_cast<SInt8>(-128), static_cast<SInt8>(0x40), static_cast<SInt8>(-64)}) {
    SCOPED_TRACE("state " + std::to_string(state));
    host.HostSetHandleState(settings, state);
    host.calls.clear();
    HandleNotificationParams params{};
    params.instance = reinterpret_cast<Handle>(instance);
    params.code = kNotifyRefreshCoefficients;
    Call(kSelHandleNotification, &params);
    // The state is read before the lock and written back last. An unlock instead would release a
    // handle that was already locked when the refresh began.
    ASSERT_EQ(host.Names(), (std::vector<std::string>{"HostGetHandleState", "HostLockHandle", "HostGetSourceUnits",
                                                      "HostSetHandleState"}));
    for (std::size_t k : {0, 1, 3}) EXPECT_EQ(host.calls[k].Ptr(0), settings);
    EXPECT_EQ(host.calls[2].Int(2), -1) << "the notification refreshes for block -1";
    EXPECT_EQ(host.calls[3].Int(1), state);
    EXPECT_EQ(host.IsLocked(settings), (state & kHandleLockedBit) != 0);
    EXPECT_EQ(host.HostGetHandleState(settings), state);
  }
}

TEST_F(TransformTest, MessagesLeaveTheCoefficientsUntilTheNextRefresh) {
  host.AddBlocks(2, 4, 1, [](SInt32) { return 0.0f; });
  InstanceRef instance = ChannelWithSettings(1, kOutputAbsorbance, 2.0, 1.0);
  HandleNotificationParams params{};
  params.instance = reinterpret_cast<Handle>(instance);
  params.code = kNotifyRefreshCoefficients;
  Call(kSelHandleNotification, &params);
  EXPECT_EQ(SettingsOf(instance).inputScale, 2.0);

  SendCalibration(instance, 5.0, 7.0);
  SendMode(instance, kOutputTransmittance);
  // The messages have stored 5, 7 and the new mode, yet the record still holds the coefficients of
  // the first refresh.
  EXPECT_EQ(SettingsOf(instance).inputScale, 2.0);
  EXPECT_EQ(SettingsOf(instance).inputOffset, 1.0);
  EXPECT_DOUBLE_EQ(SettingsOf(instance).outputScale, 0.6103515625);

  // Other codes must not reach the host at all, nor apply the pending calibration.
  for (SInt16 ignored : {99, 101, 0, -100}) {
    params.code = ignored;
    host.calls.clear();
    Call(kSelHandleNotification, &params);
    EXPECT_TRUE(host.calls.empty()) << "code " << ignored;
  }
  EXPECT_EQ(SettingsOf(instance).inputScale, 2.0);

  // The loop above left another code in the parameters, so it is set again. This refresh picks up
  // the calibration and the mode together.
  params.code = kNotifyRefreshCoefficients;
  Call(kSelHandleNotification, &params);
  EXPECT_EQ(SettingsOf(instance).inputScale, 5.0);
  EXPECT_EQ(SettingsOf(instance).inputOffset, 7.0);
  EXPECT_DOUBLE_EQ(SettingsOf(instance).outputScale, 0.013950892857142858);
}

TEST_F(TransformTest, NotificationsWithoutSettingsDoNothing) {
  HandleNotificationParams params{};
  params.code = kNotifyRefreshCoefficients;
  // The instance is still null here; the second call passes one that has no settings yet.
  EXPECT_EQ(Call(kSelHandleNotification, &params), 0);
  params.instance = reinterpret_cast<Handle>(NewInstance(1));
  EXPECT_EQ(Call(kSelHandleNotification, &params), 0);
  // The log covers the whole test, creation of the instance included. It has no handle state or
  // units call, so neither notification got as far as refreshing.
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"HostNewHandle", "HostLockHandle", "HostUnlockHandle"}));
}

}  // namespace
