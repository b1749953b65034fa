// The table's entries called as the extension calls them: memory, units and
// text, the calibration check, selections, channels, messages, the disk
// record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "host_fixtures.h"
#include "toolbox/fp.h"

using namespace vxhost;
using vxhost_test::ProbeBundle;
using vxhost_test::Quiet;
using vxhost_test::SetPStr;
using vxhost_test::Text;

namespace {

// Gives every test a host of its own, with the probe bundle loaded and then a two-channel
// recording attached. The tests call the host's entries through ENTRY and judge them by their
// results and by the host's memory counts and misbehaviour reports, so a refusal shows up as one
// more report.
class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.loadBundle(ProbeBundle("Probe"));
    host_.attachRecording(vxhost_test::TransmittanceRecording({{100, 10, 1}, {50}}));
    // The logs are emptied last, so that the exact report counts asserted in the tests leave out
    // whatever loading and attaching wrote.
    host_.clearLogs();
  }
  Host host_{Quiet()};
};

}  // namespace

// The state byte is the thread through the first half: 0 while unlocked, top bit set once locked,
// and written back whole to lock again. Disposal must then take the handle count from 1 to 0
// without a report, even though the restored state left the handle locked.
TEST_F(Services, HandlesHaveMasterPointersAStateByteAndRefuseWhatTheHostNeverGave) {
  Handle h = ENTRY(host_, HostNewHandle, 12);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(*h, nullptr);
  // Writing all 12 bytes shows that the master pointer leads to usable storage of the size asked
  // for.
  std::memset(*h, 7, 12);
  EXPECT_EQ(ENTRY(host_, HostGetHandleState, h), 0);
  ENTRY(host_, HostLockHandle, h);
  const SInt8 locked = ENTRY(host_, HostGetHandleState, h);
  EXPECT_TRUE(static_cast<uint8_t>(locked) & 0x80);
  ENTRY(host_, HostUnlockHandle, h);
  EXPECT_EQ(ENTRY(host_, HostGetHandleState, h), 0);
  ENTRY(host_, HostSetHandleState, h, locked);  // restoring a saved state locks again
  EXPECT_EQ(ENTRY(host_, HostGetHandleState, h), locked);
  EXPECT_EQ(host_.memoryCounts().handles, 1);
  EXPECT_EQ(host_.memoryCounts().bytes, 12);
  ENTRY(host_, HostDisposeHandle, h);
  EXPECT_EQ(host_.memoryCounts().handles, 0);
  EXPECT_TRUE(host_.misbehaviourReports().empty());

  // A negative size gives a null handle and adds no report: the two reports counted below belong
  // to the two calls that follow.
  EXPECT_EQ(ENTRY(host_, HostNewHandle, -1), nullptr);
  char local[4];
  // The address of a local pointer has the shape of a handle, a pointer to a master pointer, but
  // the host did not give it out. The same holds for the plain pointer passed on the last call,
  // where a real disposal would try to free stack memory.
  Ptr master = local;
  ENTRY(host_, HostGetHandleState, &master);
  ENTRY(host_, HostDisposePtr, local);
  ASSERT_EQ(host_.misbehaviourReports().size(), 2u);
  EXPECT_NE(host_.misbehaviourReports()[0].find("HostGetHandleState: handle"), std::string::npos);
  EXPECT_NE(host_.misbehaviourReports()[1].find("HostDisposePtr: pointer"), std::string::npos);
}

TEST_F(Services, CopyBytesCopiesOverlappingRangesAndRefusesANegativeCount) {
  char bytes[] = "abcdefgh";
  // The source is bytes 0 to 4 and the target bytes 2 to 6, so they share three bytes. "abcde"
  // must arrive whole, giving "ab" + "abcde" + "h"; a plain forward byte loop would read bytes it
  // had already overwritten and give "abababah".
  ENTRY(host_, HostCopyBytes, static_cast<const void*>(bytes), static_cast<void*>(bytes + 2), 5);
  EXPECT_STREQ(bytes, "ababcdeh");
  // The count is signed. Taken as an unsigned size, -3 would become a huge length, so the call
  // must leave the text alone and report the count instead.
  ENTRY(host_, HostCopyBytes, static_cast<const void*>(bytes), static_cast<void*>(bytes + 1), -3);
  EXPECT_STREQ(bytes, "ababcdeh");
  ASSERT_EQ(host_.misbehaviourReports().size(), 1u);
  EXPECT_NE(host_.misbehaviourReports()[0].find("HostCopyBytes: count -3 is negative"), std::string::npos);
}

TEST_F(Services, DefaultUnitsReadTheNormalizedFullScaleAsOne) {
  ChannelUnits u;
  // The record starts out filled with a pattern, so the scale checked below can only come from the
  // call and not from memory that happened to be right.
  std::memset(&u, 0x55, sizeof u);
  ENTRY(host_, HostGetDefaultUnits, SInt16(8), SInt16(1), &u);
  // Samples are stored with 0.9765625 as full scale, and 0.9765625 x 1.024 = 1. The unit scale
  // therefore turns a stored sample into a fraction of full scale.
  EXPECT_DOUBLE_EQ(u.unitScale, 1.024);
  EXPECT_DOUBLE_EQ(0.9765625 * u.unitScale, 1.0);
  // The output conversion of absorbance then reads the top of the range as 3.
  EXPECT_DOUBLE_EQ(1.4 + 1.6 * 0.9765625 * u.unitScale, 3.0);
  EXPECT_TRUE(host_.misbehaviourReports().empty());
  // A first argument of 3 must add exactly one report, where the 8 above added none.
  ENTRY(host_, HostGetDefaultUnits, SInt16(3), SInt16(1), &u);
  EXPECT_EQ(host_.misbehaviourReports().size(), 1u);
}

TEST_F(Services, FormatValueWritesTheUnitsDecimalsAndName) {
  const ChannelUnits volts = host_.sourceUnits(1, 1);  // +-10 V: 2 decimals
  // The last two cases pin down the rounding: -9.876 becomes -9.88 at two decimals, and -0.001
  // rounds to zero and must lose its minus sign, giving "0.00 V" and not "-0.00 V".
  const struct {
    double volts;
    bool withUnit;
    const char* text;
  } cases[] = {{0.5, true, "0.50 V"}, {0.5, false, "0.50"}, {-9.876, true, "-9.88 V"}, {-0.001, true, "0.00 V"}};
  for (const auto& c : cases) {
    unsigned char text[256];
    // The entry takes a stored sample, not volts. Dividing by unitScale here undoes the
    // multiplication the entry applies, so the text shows the volts of the case.
    ENTRY(host_, HostFormatValue, c.volts / volts.unitScale, &volts, Boolean(c.withUnit), Boolean(1), text);
    EXPECT_EQ(Text(text), c.text);
  }
  // Through a conversion: the absorbance preset with 3 decimals.
  ScaleUnits out{};
  out.UOffset = 1.4;
  out.UScale = 1.6;
  SetPStr(out.USuffixStr, sizeof out.USuffixStr, "\xCA");
  out.UDecPlaces = 3;
  out.UCvtOn = 1;
  ENTRY(host_, HostGetDefaultUnits, SInt16(8), SInt16(1), &out.units);
  unsigned char text[256];
  // Traced through both steps: -0.244140625 x 1.024 = -0.25 of full scale, and 1.4 + 1.6 x -0.25 =
  // 1.0. Three decimals and the one-character suffix then give the expected text.
  ENTRY(host_, HostFormatValueEx, -0.244140625, &out, Boolean(0), Boolean(1), Boolean(1), text);
  EXPECT_EQ(Text(text), "1.000\xCA");
}

TEST(ValueText, LevelsGetTheDecimalsOfTheResolutionAndMeansTheDigitsTheyHave) {
  // A 16-bit signal of -50 .. 1000 mV: a step of 0.016 mV, so 2 decimals,
  // where the old rule of four digits of the full scale gave none.
  const double step = 1050.0 / 65535;
  // The grid holds the lowest level and the step between levels. FormatValue needs both to tell a
  // value that lies on a level from a mean that falls between two.
  const ValueGrid grid{-50, step};
  EXPECT_EQ(DecimalsOfStep(step), 2);
  const ChannelUnits mv = PhysicalUnits("mV", -50, 1000, grid);
  EXPECT_EQ(mv.decimalPlaces, 2);
  EXPECT_EQ(PhysicalUnits("mV", -50, 1000).decimalPlaces, 0);
  // 3892 steps of about 0.016022 are 62.3575, so the level is 12.3575 mV and reads 12.36 at the
  // step's two decimals. The mean 12.366123 lies about 3892.54 steps up, between two levels, and
  // so gets more digits.
  const double level = -50 + 3892 * step;  // a digital level near 12.366 mV
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {level, "12.36 mV"},         // a sample: its resolution
      {12.366123, "12.36612 mV"},  // a mean: the 7 digits of a stored sample
      {-0.0004, "-0.000400 mV"},   // at most 4 decimals finer than a step
      {NAN, "no value"},           // never "NaN", and no unit
  };
  // For -0.0004, seven significant digits would take ten decimals. The limit is the step's 2
  // decimals plus 4, so six are written: -0.000400.
  for (const auto& c : cases) EXPECT_EQ(FormatValue(c.value, mv, true, false, grid), c.text) << c.value;
  EXPECT_EQ(FormatValue(12.366123, mv, true, false), "12.37 mV") << "without a grid, the units' decimals";
  // The expected count is the fewest decimals whose last place is no coarser than the step: 0.016
  // needs hundredths, 0.5 needs tenths, 5 needs none. A step of 1e-15 would ask for 15 and is held
  // at 12.
  const struct {
    double step;
    int decimals;
  } steps[] = {{0.01, 2}, {0.016, 2}, {5, 0}, {1e-4, 4}, {1.2e-4, 4}, {0.5, 1}, {1e-15, 12}};
  for (const auto& c : steps) EXPECT_EQ(DecimalsOfStep(c.step), c.decimals) << c.step;
  // The argument is the room in characters. "no value" is exactly 8 long and still fits; with room
  // for 3 a single dash stands in for it.
  EXPECT_EQ(NoValueText(8), "no value");
  EXPECT_EQ(NoValueText(3), "\u2014");
}

TEST(ValueText, AReadingTakenFromTheDataKeepsEveryDigitItsEntryHolds) {
  const struct {
    double mean;
    const char* text;
  } cases[] = {
      {4.80003621, "4.80003621"},  // a unit's name would cost digits
      {0.0499856012, "0.04998560"}, {12.36612346, "12.3661235"}, {-7.5, "-7.5000000"},
      {123456789.4, "123456789"},   {12345678901.0, ""},  // nothing fits 10 characters
  };
  // The limit of 10 counts the sign and the decimal point too: -7.5 is filled up to "-7.5000000",
  // and 12.36612346 is rounded to "12.3661235". For 123456789.4 a point and one decimal would make
  // 11 characters, so both are dropped. A number whose whole part does not fit gives an empty
  // text, not a shortened and therefore wrong number.
  for (const auto& c : cases) EXPECT_EQ(FormatReadingText(c.mean, 10), c.text) << c.mean;
}

TEST_F(Services, FormatValueWritesNoValueInWords) {
  const ChannelUnits volts = host_.sourceUnits(1, 1);
  unsigned char text[256];
  // NAN is a float constant, so the cast hands the entry a double like the other calls do. Both
  // the unit and, in the second half, the conversion's suffix must stay away from the words.
  ENTRY(host_, HostFormatValue, static_cast<double>(NAN), &volts, Boolean(1), Boolean(1), text);
  EXPECT_EQ(Text(text), "no value");
  ScaleUnits out{};
  out.UOffset = 1.4;
  out.UScale = 1.6;
  SetPStr(out.USuffixStr, sizeof out.USuffixStr, " A");
  out.UDecPlaces = 3;
  out.UCvtOn = 1;
  ENTRY(host_, HostFormatValueEx, static_cast<double>(NAN), &out, Boolean(0), Boolean(1), Boolean(1), text);
  EXPECT_EQ(Text(text), "no value");
}

namespace {
// One set of entries and the code it must get. The entries stand in the order of TextEntry: the
// reading for zero, its reference value, the reading for full scale, its reference value.
struct Judgement {
  const char* entries[4];
  int16_t code;
};
// The rows also fix the order of judgement: the zero reading comes before the full one, except
// that two blank readings share a code of their own. In the reference values a space before the
// unit does not count, so "50%T" equals "50 %T". In the last row the readings differ by 1e-310,
// and 100 / 1e-310 is beyond the range of a double, so no finite line exists.
const Judgement kJudgements[] = {
    {{"", "0%T", "", "100%T"}, kBothReadingsMissing},
    {{"  ", "0%T", "5.5", "100%T"}, kZeroReadingMissing},
    {{"0.5", "0%T", "", "100%T"}, kFullReadingMissing},
    {{"abc", "0%T", "5.5", "100%T"}, kZeroReadingNotANumber},
    {{"1.2.3", "0%T", "5.5", "100%T"}, kZeroReadingNotANumber},
    {{"nan", "0%T", "5.5", "100%T"}, kZeroReadingNotANumber},
    {{"0.5", "0%T", "V5", "100%T"}, kFullReadingNotANumber},
    {{"0.5", "0%T", "inf", "100%T"}, kFullReadingNotANumber},
    {{"0.5 mA", "0%T", "5.5", "100%T"}, kZeroReadingOtherUnit},
    {{"0.5", "0%T", "5.5 mA", "100%T"}, kFullReadingOtherUnit},
    // The first entry that is wrong is named, whatever the other holds.
    {{"abc", "0%T", "", "100%T"}, kZeroReadingNotANumber},
    {{"", "0%T", "abc", "100%T"}, kZeroReadingMissing},
    {{"0.5 mA", "0%T", "abc", "100%T"}, kZeroReadingOtherUnit},
    {{"0.5 mA", "0%T", "", "100%T"}, kZeroReadingOtherUnit},
    {{"0.5 m", "0%T", "5.5", "100%T"}, kZeroReadingOtherUnit},  // a prefix alone is no unit
    {{"0.5 Vm", "0%T", "5.5", "100%T"}, kZeroReadingOtherUnit},
    {{"5.5 V", "0%T", "5500 mV", "100%T"}, kReadingsEqual},  // the same reading, in mV
    {{"0.5 V", "0%T", "0.50", "100%T"}, kReadingsEqual},
    {{"0.5", "zero", "5.5", "100%T"}, kReferenceValueNotANumber},
    {{"0.5", "0%T", "5.5", "100%X"}, kReferenceValueNotANumber},
    {{"0.5", "0%T", "5.5", ""}, kReferenceValueNotANumber},
    {{"0.5", "50%T", "5.5", "50 %T"}, kReferenceValuesEqual},
    {{"1e-310", "0%T", "2e-310", "100%T"}, kLineNotFinite},
};
}  // namespace

TEST_F(Services, EvaluateConversionGivesEachUnusablePairItsCodeAndLeavesTheLine) {
  const ChannelUnits volts = host_.sourceUnits(1, 1);
  for (const Judgement& j : kJudgements) {
    SCOPED_TRACE(std::string(j.entries[0]) + " | " + j.entries[2]);
    UnitConversion c{};
    for (int i = 0; i < 4; ++i) SetPStr(c.TextEntry[i], 12, j.entries[i]);
    // The 7s mark the line as it was before the call. A refused pair must leave both in place, so
    // a caller keeps its earlier calibration.
    c.UOffset = 7;
    c.UScale = 7;
    // The code starts at -1, so the one compared below must have been written by the entry.
    SInt16 code = -1;
    const Boolean ok = ENTRY(host_, HostEvaluateConversion, &c, &volts, &code);
    EXPECT_EQ(code, j.code);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.UOffset, 7);
    EXPECT_EQ(c.UScale, 7);
  }
}

TEST_F(Services, EvaluateConversionAcceptsReadingsAsFormatValueWritesThem) {
  const ChannelUnits volts = host_.sourceUnits(1, 1);
  for (bool withUnit : {false, true}) {
    for (const char* zeroValue : {"0%T", "0\xCA%T", "0 %T", "0"}) {
      SCOPED_TRACE(std::string(zeroValue) + (withUnit ? " with unit" : ""));
      UnitConversion c{};
      // The text goes straight from the formatting entry into the calibration entry, with and
      // without its unit ("0.50 V" or "0.50"). This ties the two together: a change in how
      // readings are written must still be readable here.
      ENTRY(host_, HostFormatValue, 0.5 / volts.unitScale, &volts, Boolean(withUnit), Boolean(1), c.TextEntry[0]);
      ENTRY(host_, HostFormatValue, 5.5 / volts.unitScale, &volts, Boolean(withUnit), Boolean(1), c.TextEntry[2]);
      SetPStr(c.TextEntry[1], 12, zeroValue);
      SetPStr(c.TextEntry[3], 12, "100%T");
      SInt16 code = -1;
      EXPECT_TRUE(ENTRY(host_, HostEvaluateConversion, &c, &volts, &code));
      EXPECT_EQ(code, kConversionAccepted);
      // %T = sample x UScale x unitScale + UOffset, readings in volts.
      EXPECT_NEAR(c.UScale, 20.0, 1e-12);
      EXPECT_NEAR(c.UOffset, -10.0, 1e-12);
      const double sampleAt3Volts = 3.0 / volts.unitScale;
      // UScale is per volt, so a stored sample needs unitScale as well. At 3 V that makes 20 x 3 -
      // 10 = 50 %T, halfway between the two readings.
      EXPECT_NEAR(sampleAt3Volts * c.UScale * volts.unitScale + c.UOffset, 50.0, 1e-9);
    }
  }
}

TEST_F(Services, EvaluateConversionTakesReadingsInAPrefixedFormOfTheSourcesUnit) {
  const ChannelUnits volts = host_.sourceUnits(1, 1);
  // Every row is 0.5 V and 5.5 V in other words: 500 mV, 500000 microvolts and 0.0055 kV. A
  // reading without a unit counts in the source's own unit, here volts.
  const struct {
    const char *zero, *full;
  } cases[] = {
      {"500 mV", "5.5 V"},
      {"0.5", "5500mV"},
      {"500000 \xB5V", "0.0055 kV"},  // MacRoman's micro sign
      {"500000 uV", "5.5"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.zero) + " | " + t.full);
    UnitConversion c{};
    SetPStr(c.TextEntry[0], 12, t.zero);
    SetPStr(c.TextEntry[1], 12, "0%T");
    SetPStr(c.TextEntry[2], 12, t.full);
    SetPStr(c.TextEntry[3], 12, "100%T");
    SInt16 code = -1;
    EXPECT_TRUE(ENTRY(host_, HostEvaluateConversion, &c, &volts, &code));
    EXPECT_EQ(code, kConversionAccepted);
    // The same line as 0.5 V and 5.5 V give.
    EXPECT_NEAR(c.UScale, 20.0, 1e-9);
    EXPECT_NEAR(c.UOffset, -10.0, 1e-9);
  }
}

TEST_F(Services, SelectionsTellRangePointAndWhichIsInEffect) {
  // Reads the main selection afresh and answers, in this order: valid, has a range, is a point, is
  // the one in effect.
  const auto state = [&] {
    SelectionRecord s = ENTRY(host_, HostGetSelection);
    return std::make_tuple(bool(ENTRY(host_, HostSelectionIsValid, &s)), bool(ENTRY(host_, HostSelectionHasRange, &s)),
                           bool(ENTRY(host_, HostSelectionHasPoint, &s)),
                           bool(ENTRY(host_, HostSelectionIsPrimary, &s)));
  };
  EXPECT_EQ(state(), std::make_tuple(false, false, false, false));
  host_.setSelection(1, 3);
  EXPECT_EQ(state(), std::make_tuple(true, true, false, true));
  host_.setSelection(2, 2);
  EXPECT_EQ(state(), std::make_tuple(true, false, true, true));
  // Setting the other selection leaves the main one a valid point and changes just the last
  // answer: it is no longer the one in effect.
  host_.setAltSelection(0, 4);
  EXPECT_EQ(state(), std::make_tuple(true, false, true, false));
  const SelectionRecord alt = ENTRY(host_, HostGetAltSelection);
  EXPECT_EQ(alt.startTick, 0);
  EXPECT_EQ(alt.endTick, 4);
  EXPECT_TRUE(ENTRY(host_, HostSelectionHasRange, &alt));
}

TEST_F(Services, ChannelPropertiesCountRangesFromZeroOnlyWhereTheTableSaysSo) {
  EXPECT_EQ(ENTRY(host_, HostGetInfo, SInt16(1539)), 2);
  unsigned char title[256];
  ENTRY(host_, HostGetChannelTitle, SInt16(2), title);
  EXPECT_EQ(Text(title), "Reference");
  ChannelInfoRecord info;
  ENTRY(host_, HostGetChannelInfo, SInt16(2), &info);
  EXPECT_EQ(info.channel, 2);
  EXPECT_EQ(Text(info.title), "Reference");
  EXPECT_EQ(Text(info.unitName), "mV");
  EXPECT_EQ(info.rangeHigh, 500);
  EXPECT_EQ(info.rangeLow, -500);
  EXPECT_TRUE(host_.misbehaviourReports().empty());
  ENTRY(host_, HostGetChannelInfo, SInt16(3), &info);
  EXPECT_EQ(host_.misbehaviourReports().size(), 1u);
  // This entry counts channels from 0 while the entry that reads the range counts from 1, so 1
  // here and 2 below mean the same channel. Channel 1 is read afterwards to show that its upper
  // end is still the full scale.
  ENTRY(host_, HostSetChannelRange, SInt16(1), 0.5, -0.25);  // channel 2, counted from 0
  double range[2];
  ENTRY(host_, HostGetChannelRange, SInt16(2), range);
  EXPECT_EQ(range[0], 0.5);
  EXPECT_EQ(range[1], -0.25);
  ENTRY(host_, HostGetChannelRange, SInt16(1), range);
  EXPECT_EQ(range[0], 0.9765625);
  EXPECT_EQ(ENTRY(host_, HostGetChannelFunction, SInt16(1)), 0);
  // A Pascal string: the first byte is the length, 5, and must match the name after it. The
  // function must be found under an id other than 0, which is what channel 1 reports at this
  // point.
  unsigned char other[] = "\x05Other";
  EXPECT_NE(ENTRY(host_, HostFindFunctionByName, other), 0);
  EXPECT_NE(ENTRY(host_, HostFindFunctionByName, other), ENTRY(host_, HostGetChannelFunction, SInt16(1)));
}

TEST_F(Services, MessageIdsAreStablePerKindAndExtensionAndRegistrationsNeedOne) {
  const SInt16 id = host_.extensionId();
  // Asking again with the same kind and extension must give the same id, and another kind a
  // different one.
  const SInt16 a = ENTRY(host_, HostGetMessageId, SInt16(8195), id);
  EXPECT_EQ(ENTRY(host_, HostGetMessageId, SInt16(8195), id), a);
  const SInt16 b = ENTRY(host_, HostGetMessageId, SInt16(8199), id);
  EXPECT_NE(a, b);
  EXPECT_EQ(ENTRY(host_, HostRegisterMessageName, UInt16(b), CFSTR("Named")), 0);
  EXPECT_TRUE(host_.misbehaviourReports().empty());
  // An id the host did not give out is refused with a nonzero result and a report. The broadcast
  // below uses a known id, but its kind has no known block size, so it adds the second report.
  EXPECT_NE(ENTRY(host_, HostRegisterMessageName, UInt16(4321), CFSTR("Lost")), 0);
  ENTRY(host_, HostBroadcastMessageData, a, SInt32(1), static_cast<const void*>("data"));
  ASSERT_EQ(host_.misbehaviourReports().size(), 2u);
  EXPECT_NE(host_.misbehaviourReports()[0].find("message id 4321 was never given"), std::string::npos);
  EXPECT_NE(host_.misbehaviourReports()[1].find("whose block size this host does not know"), std::string::npos);
}

TEST_F(Services, ConvertDiskUnitsReadsTheRecordTheSourceFieldNames) {
  VXDiskSetUnitConvertRec disk{};
  disk.D_UCvtOn = 1;
  // An 80-bit extended value has a 64-bit significand against a double's 53, so even 1/3 survives
  // the way there and back unchanged. That is why the test compares these two for equality and not
  // within a tolerance.
  const double offset = -10.25, scale = 1.0 / 3.0;
  dtox80(&offset, &disk.D_UOffset);
  dtox80(&scale, &disk.D_UScale);
  SetPStr(disk.D_USuffixStr, 26, "\xCA%T");
  disk.D_UDecPlaces = 3;
  disk.D_UCvtValid = 1;
  SetPStr(disk.D_UnitName, 26, "\xCA%T");
  SetPStr(disk.D_TextEntry[0], 12, "0.50 V");
  SetPStr(disk.D_TextEntry[3], 12, "100%T");
  // The extension hands over the address of the message record's payload
  // field, which holds the record's address at an unaligned place.
  unsigned char message[14] = {};
  const void* address = &disk;
  // The address is copied bytewise because offset 10 need not be aligned for a pointer. Pointers
  // must be 4 bytes wide here: 10 + 4 fills the 14 bytes exactly.
  std::memcpy(message + 10, &address, sizeof address);
  UnitConversion c;
  // The 0x33 filling shows which bytes the conversion writes: the checked fields must all be
  // replaced, while unused45 must still hold 0x33 afterwards.
  std::memset(&c, 0x33, sizeof c);
  ENTRY(host_, HostConvertDiskUnits, static_cast<const void*>(message + 10), &c);
  EXPECT_EQ(c.UOffset, offset);
  EXPECT_EQ(c.UScale, scale);
  EXPECT_EQ(c.UCvtOn, 1);
  EXPECT_EQ(c.unused45, 0x33);
  EXPECT_EQ(c.UDecPlaces, 3);
  EXPECT_EQ(c.UCvtValid, 1);
  EXPECT_EQ(Text(c.USuffixStr), "\xCA%T");
  EXPECT_EQ(Text(c.UnitName), "\xCA%T");
  EXPECT_EQ(0, std::memcmp(c.TextEntry, disk.D_TextEntry, sizeof c.TextEntry));
}
