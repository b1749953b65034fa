// The host serving the real Absorbance bundle: channels set up as the dialog
// would, computed block by block, kept in setup files in both block forms,
// and left unchanged by messages it must ignore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "host_fixtures.h"

using namespace vxhost;
using vxhost_test::AbsorbanceOf;
using vxhost_test::CountNaN;
using vxhost_test::Quiet;

namespace {

// Defined ahead of kPercent, whose initialiser uses it: within one source file such constants are
// initialised in the order they are written. NaN never equals itself, so the checks below ask
// std::isnan and do not compare with this constant.
const double kNaN = std::nan("");
// Per block, what the detector's samples stand for (NaN: the 0 %T reading
// itself, -1: below it). Blocks 1 and 2 are one group, block 3 another.
const std::vector<std::vector<double>> kPercent = {{100, 10, 0.1, 50}, {kNaN, -1, 100}, {10, 0.1, 1}};
// One group number for each block of kPercent, so the two lists must keep the same length.
const std::vector<int> kGroups = {1, 1, 2};

// The calibration most tests share. The line through (0.5 V, 0 %T) and (5.5 V, 100 %T) has scale
// 100 / (5.5 - 0.5) = 20 and offset -0.5 x 20 = -10. A sample of 1.0 V is therefore 20 x 1 - 10 =
// 10 %T, an absorbance of 1. Changing either reading changes the expected numbers written out in
// those tests.
ChannelSetup Calibration(OutputMode mode) {
  ChannelSetup s;
  s.zeroReading = "0.50 V";  // as HostFormatValue writes 0.5 V with 2 decimals
  s.fullReading = "5.50 V";
  s.mode = mode;
  s.decimals = 3;
  return s;
}

// With the default options the policy is fatal, so each test that uses them also checks that the
// extension does not misbehave on the way. A test that wants tracing passes options of its own and
// has to set the policy itself.
std::unique_ptr<Host> RealHost(const HostOptions& options = Quiet(MisbehaviourPolicy::kFatal)) {
  auto host = std::make_unique<Host>(options);
  host->loadBundle();  // the bundle the build made
  host->attachRecording(vxhost_test::TransmittanceRecording(kPercent, kGroups));
  return host;
}

// Blocks are numbered from 1 for the host and from 0 in the result, so values[0] is block 1. Every
// block is asked for, which makes two results comparable as whole recordings.
std::vector<std::vector<double>> AllValues(Host& host, int16_t channel) {
  std::vector<std::vector<double>> values;
  for (int b = 1; b <= host.lastBlock(); ++b) values.push_back(host.computedValues(channel, static_cast<int16_t>(b)));
  return values;
}

// Checks against kPercent, so it fits only a channel set to absorbance on the recording of
// RealHost. Zero %T and anything below it has no logarithm and must come out as NaN; 10 %T must
// give 1 and 0.1 %T must give 3. An ASSERT here leaves only this function: the calling test goes
// on.
void ExpectAbsorbance(const std::vector<std::vector<double>>& values) {
  ASSERT_EQ(values.size(), kPercent.size());
  for (size_t b = 0; b < values.size(); ++b) {
    ASSERT_EQ(values[b].size(), kPercent[b].size());
    for (size_t i = 0; i < values[b].size(); ++i) {
      SCOPED_TRACE("block " + std::to_string(b + 1) + ", sample " + std::to_string(i));
      const double p = kPercent[b][i];
      if (std::isnan(p) || p < 0)
        EXPECT_TRUE(std::isnan(values[b][i])) << values[b][i];
      else
        EXPECT_NEAR(values[b][i], AbsorbanceOf(p), 2e-5);
    }
  }
}

// Equal sample for sample, a NaN matching a NaN.
::testing::AssertionResult SameValues(const std::vector<std::vector<double>>& a,
                                      const std::vector<std::vector<double>>& b) {
  // The lengths are compared first, because the loops index b by the sizes of a.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " blocks against " << b.size();
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].size() != b[k].size()) return ::testing::AssertionFailure() << "block " << k + 1 << " lengths differ";
    for (size_t i = 0; i < a[k].size(); ++i)
      if (!(a[k][i] == b[k][i] || (std::isnan(a[k][i]) && std::isnan(b[k][i]))))
        return ::testing::AssertionFailure()
               << "block " << k + 1 << ", sample " << i << ": " << a[k][i] << " against " << b[k][i];
  }
  return ::testing::AssertionSuccess();
}

// A file that cannot be opened gives an empty string and no error, so a caller that compares two
// files must also check that one of them has content.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the whole settings record, coefficients included, so the snapshot stays as it was when
// the host later changes the record. Null gives an empty string.
std::string Bytes(const LocalDataType* s) {
  return s ? std::string(reinterpret_cast<const char*>(s), sizeof *s) : std::string();
}

}  // namespace

// Follows one channel the whole way: the calibration texts become settings, the settings become
// coefficients, and the blocks come back both as absorbance and as the raw output samples.
TEST(RealBundle, AChannelSetUpAndComputedOverSeveralBlocksGivesAbsorbance) {
  auto host = RealHost();
  ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  const std::vector<std::vector<double>> values = AllValues(*host, 1);
  ExpectAbsorbance(values);
  // Block 2 holds the 0 %T reading, a sample below it and 100 %T: the first two have no value and
  // the third is 0.
  EXPECT_EQ(CountNaN(values[1]), 2);
  // The stored output samples of %T 100, 10 and 0.1.
  const std::vector<float> out = host->computedSamples(1, 1);
  // A stored sample is absorbance x 0.6103515625 - 0.8544921875. 100 %T is absorbance 0 and leaves
  // the offset alone, 10 %T is 1 and gives -0.244140625, and 0.1 %T is 3 and gives 1.8310546875 -
  // 0.8544921875 = 0.9765625.
  EXPECT_NEAR(out[0], -0.8544921875, 1e-6);
  EXPECT_NEAR(out[1], -0.244140625, 1e-6);
  EXPECT_NEAR(out[2], 0.9765625, 1e-5);
  // The channel's settings came by the two messages.
  const LocalDataType* s = host->channelSettings(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->outputMode, kOutputAbsorbance);
  EXPECT_NEAR(s->conversion.UScale, 20.0, 1e-12);
  EXPECT_NEAR(s->conversion.UOffset, -10.0, 1e-12);
  EXPECT_EQ(s->conversion.UDecPlaces, 3);
  // The text is a Pascal string: byte 0 holds the length and the characters start at byte 1. The
  // entry keeps the reading as typed, unit included, not the number parsed from it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->conversion.TextEntry[0] + 1), s->conversion.TextEntry[0][0]),
            "0.50 V");
  // The other channel is untouched, and nothing misbehaved (the policy is fatal).
  EXPECT_FALSE(host->hasFunction(2));
  EXPECT_TRUE(host->misbehaviourReports().empty());
}

TEST(RealBundle, TransmittanceModeGivesPercentAndTheSettingsChangeRecomputes) {
  auto host = RealHost();
  ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  // Taken before the mode changes. The same block is asked for again afterwards, so values kept
  // from the absorbance mode would show up as wrong percentages.
  const std::vector<double> absorbance = host->computedValues(1, 3);
  // An output-mode message alone switches the channel to %T.
  host->deliverMessage(1, kChangeUnitsMessage, 0, kOutputTransmittance, nullptr, 0);
  const std::vector<double> percent = host->computedValues(1, 3);
  for (size_t i = 0; i < percent.size(); ++i) {
    EXPECT_NEAR(percent[i], kPercent[2][i], 1e-4);
    EXPECT_NEAR(absorbance[i], AbsorbanceOf(kPercent[2][i]), 2e-5);
  }
  // %T mode keeps readings at and below the 0 %T reading as numbers.
  const std::vector<double> second = host->computedValues(1, 2);
  EXPECT_NEAR(second[0], 0.0, 1e-4);
  // -6 %T on this line is a sample of 0.2 V: 20 x 0.2 - 10 = -6. In absorbance mode the same
  // sample is NaN.
  EXPECT_NEAR(second[1], -6.0, 1e-4);
  // double{...}: a packed field compared by value; gtest would bind a reference to it, misaligned.
  EXPECT_EQ(double{host->outputConversion(1).UScale}, 70.0);
}

// Saves from one host, loads into a second and saves again. Equal values show that the file
// carries the full calibration, and equal bytes show that loading and writing lose nothing.
TEST(RealBundle, ASetupFileBringsTheSameValuesBackAndIsWrittenIdentically) {
  const std::string first = ::testing::TempDir() + "/vxhost_setup_first.json";
  const std::string second = ::testing::TempDir() + "/vxhost_setup_second.json";
  std::vector<std::vector<double>> before;
  {
    // This host lives only inside the braces, so the second one can know the settings from the
    // file alone.
    auto host = RealHost();
    // The scale here is 100 / (205 - 95) = 0.909090..., which has no finite decimal or binary
    // form. The byte comparison further down thus also tests that the numbers survive being
    // written as text.
    ASSERT_EQ(host->setUpChannel(2, ChannelSetup{"95 mV", "205 mV", kOutputTransmittance, 1}), kConversionAccepted);
    ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
    before = AllValues(*host, 1);
    host->saveSetup(first);
  }
  const std::string written = FileBytes(first);
  // Besides naming the disk form, these two checks prove that the file has content; without them
  // two unreadable files would compare as equal.
  EXPECT_NE(written.find("\"format\": 14"), std::string::npos) << written;
  EXPECT_NE(written.find("ver=VXDiskSetUnitConvertRec,"), std::string::npos) << written;
  // The host that loads needs tracing on, since the end of the test looks in its trace for the
  // form in which the conversion arrived.
  HostOptions traced = Quiet(MisbehaviourPolicy::kFatal);
  traced.traceMessages = true;
  auto host = RealHost(traced);
  host->loadSetup(first);
  EXPECT_TRUE(SameValues(AllValues(*host, 1), before));  // exactly: the same calibration, bit for bit
  host->saveSetup(second);
  EXPECT_EQ(FileBytes(second), written);
  std::remove(first.c_str());
  std::remove(second.c_str());
  // The conversion came back as the disk record, through HostConvertDiskUnits.
  bool disk = false;
  // Both texts must stand in the same trace line, and one such line is enough. The lines for the
  // output mode do not match and must not clear the result, hence the |=.
  for (const std::string& line : host->messageTrace())
    disk |= line.find("\"ChangeConversionMessage\" (kind 8199") != std::string::npos &&
            line.find("format 14, 126 bytes: ver=VXDiskSetUnitConvertRec,") != std::string::npos;
  EXPECT_TRUE(disk);
  ExpectAbsorbance(before);
}

TEST(RealBundle, AForeignOrderMessageBlockGoesThroughTheSwapperAndGivesTheSameValues) {
  std::string written;
  std::vector<std::vector<double>> before;
  VXSetUnitConvertPtr3 block;
  {
    auto host = RealHost();
    ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
    before = AllValues(*host, 1);
    written = host->setupText();
    // Copied out while the host still exists: the settings pointer is the host's and must not be
    // used after the closing brace.
    block = ToMessageBlock(host->channelSettings(1)->conversion);
  }
  // The block as a machine of the other byte order stores it, turned by
  // hand: both doubles and both 16-bit fields.
  unsigned char* b = reinterpret_cast<unsigned char*>(&block);
  // The ranges exclude their end, so these two turn bytes 2 to 9 and 10 to 17, and the swaps turn
  // 44-45 and 46-47. The doubles start at offset 2, which is misaligned, so the work is done on
  // unsigned char. These offsets must follow any change to the block's layout.
  std::reverse(b + 2, b + 10);
  std::reverse(b + 10, b + 18);
  std::swap(b[44], b[45]);
  std::swap(b[46], b[47]);
  std::string hex;
  for (size_t i = 0; i < sizeof block; ++i) {
    char two[3];
    // Two digits and the terminator fill the buffer. The bytes are unsigned, so 0xff prints as ff
    // and is not sign-extended to eight digits.
    std::snprintf(two, sizeof two, "%02x", b[i]);
    hex += two;
  }
  // The block is written as 244 hex digits for its 122 bytes. Calling it big-endian is right only
  // because the test runs on a little-endian machine, where turning the fields by hand gives
  // big-endian ones. Message 8195 with value 2 selects absorbance.
  const std::string foreign = std::string("{\"kind\": \"vxhost setup\", \"version\": 1, \"channels\": [") +
                              "{\"channel\": 1, \"function\": \"Absorbance\", \"messages\": [" +
                              "{\"kind\": 8195, \"value\": 2}," +
                              "{\"kind\": 8199, \"format\": 22, \"size\": 122, \"byteOrder\": \"big-endian\", " +
                              "\"block\": \"" + hex + "\"}]}]}";
  auto host = RealHost();
  host->loadSetupText(foreign, "foreign.json");
  EXPECT_TRUE(SameValues(AllValues(*host, 1), before));
  // Written again, it is the disk-record file the first host wrote.
  EXPECT_EQ(host->setupText(), written);
}

// Sends messages that must be ignored and after each one compares the settings, the setup text,
// the computed values and the number of known kinds with a snapshot taken beforehand.
TEST(RealBundle, WrongPayloadSizesAndUnknownKindsChangeNothing) {
  HostOptions traced = Quiet(MisbehaviourPolicy::kFatal);
  traced.traceMessages = true;  // tracing a message must not change what the host knows either
  auto host = RealHost(traced);
  ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  const std::string settings = Bytes(host->channelSettings(1));
  const std::string kept = host->setupText();
  const std::vector<std::vector<double>> values = AllValues(*host, 1);
  const size_t kinds = host->messageKinds().size();

  // Scale 99 and offset 1 differ from the 20 and -10 in force, so a message that was wrongly
  // accepted would be visible in every comparison but the count of kinds.
  UnitConversion other = host->channelSettings(1)->conversion;
  other.UScale = 99;
  other.UOffset = 1;
  const VXSetUnitConvertPtr3 block = ToMessageBlock(other);
  const VXDiskSetUnitConvertRec disk = ToDiskRecord(block);
  // In each row, value is the size the message claims and size is the number of bytes really
  // handed over. The first two rows make them disagree: 122 bytes announced as 126, and 126
  // announced as 122.
  const struct {
    const char* what;
    uint16_t kind, format;
    int16_t value;
    const void* payload;
    size_t size;
  } ignored[] = {
      {"a message block said to be 126 bytes", kChangeConversionMessage, kPayloadMessageBlock, 126, &block,
       sizeof block},
      {"a disk record said to be 122 bytes", kChangeConversionMessage, kPayloadDiskRecord, 122, &disk, sizeof disk},
      {"an unknown block format", kChangeConversionMessage, 99, 122, &block, sizeof block},
      {"a conversion with a value and no block", kChangeConversionMessage, 0, 122, nullptr, 0},
      {"an unknown kind with a value", 1234, 0, 2, nullptr, 0},
      {"an unknown kind with a block", 1234, kPayloadMessageBlock, 122, &block, sizeof block},
  };
  // All rows go to the same host and are held against the same snapshot, so once one row changes
  // something the rows after it are likely to fail too. Look at the first failure.
  for (const auto& m : ignored) {
    SCOPED_TRACE(m.what);
    host->deliverMessage(1, m.kind, m.format, m.value, m.payload, m.size);
    EXPECT_EQ(Bytes(host->channelSettings(1)), settings);
    EXPECT_EQ(host->setupText(), kept);
    EXPECT_TRUE(SameValues(AllValues(*host, 1), values));
    EXPECT_EQ(host->messageKinds().size(), kinds);
  }
}

// Tries unusable pairs of readings on a channel that already works, then checks the text list of
// the extension against the codes.
TEST(RealBundle, EachUnusableCalibrationGetsItsCodeAndTextAndChangesNothing) {
  auto host = RealHost();
  ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  const std::string kept = host->setupText();
  // A blank counts as missing, a decimal comma makes a text no number, and 5.5 V equals 5.50
  // because values are compared, not spellings. In the last pair the readings differ, but 100 /
  // 1e-310 is beyond the largest double, so the line has no finite scale.
  const struct {
    const char *zero, *full;
    int16_t code;
  } cases[] = {
      {"", "5.50 V", kZeroReadingMissing},     {"0.50 V", "", kFullReadingMissing},
      {"", " ", kBothReadingsMissing},         {"zero", "5.5", kZeroReadingNotANumber},
      {"0.5", "5,5", kFullReadingNotANumber},  {"0.5 mA", "5.5", kZeroReadingOtherUnit},
      {"0.5", "5.5 A", kFullReadingOtherUnit}, {"5.5 V", "5.50", kReadingsEqual},
      {"1e-310", "2e-310", kLineNotFinite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zero) + " | " + c.full);
    // Each attempt asks for %T and 2 decimals while the channel holds absorbance and 3, so a
    // refusal that had stored only the mode or the decimals would still alter the setup text.
    EXPECT_EQ(host->setUpChannel(1, ChannelSetup{c.zero, c.full, kOutputTransmittance, 2}), c.code);
    EXPECT_EQ(host->setupText(), kept);
  }
  // The extension's calibration texts are in step with the codes: one for
  // each, saying what that code means, and none beyond.
  const struct {
    int16_t code;
    const char* says;
  } texts[] = {
      {kConversionAccepted, "usable calibration"},
      {kZeroReadingMissing, "Type the reading that stands for 0 %T"},
      {kFullReadingMissing, "Type the reading that stands for 100 %T"},
      {kBothReadingsMissing, "Type the readings that stand for 0 %T and 100 %T"},
      {kZeroReadingNotANumber, "The 0 %T reading is not a number"},
      {kFullReadingNotANumber, "The 100 %T reading is not a number"},
      {kZeroReadingOtherUnit, "The 0 %T reading names a unit other"},
      {kFullReadingOtherUnit, "The 100 %T reading names a unit other"},
      {kReadingsEqual, "two readings are equal"},
      {kReferenceValueNotANumber, "reference value (0%T or 100%T) is not a number"},
      {kReferenceValuesEqual, "two reference values are equal"},
      {kLineNotFinite, "too close together or too large"},
  };
  std::set<std::string> distinct;
  for (const auto& t : texts) {
    // The text of a code sits at the list's base plus the code, so a new code needs its text at
    // the matching place or every later one is off.
    const std::string text = host->extensionString(kCalibrationTextList, kCalibrationTextBase + t.code);
    EXPECT_NE(text.find(t.says), std::string::npos) << "code " << t.code << ": " << text;
    distinct.insert(text);
  }
  EXPECT_EQ(distinct.size(), 12u);
  // kLineNotFinite is the last code, so the entry after it must be empty. A code added at the end
  // has to move this check along.
  EXPECT_EQ(host->extensionString(kCalibrationTextList, kCalibrationTextBase + kLineNotFinite + 1), "");
  // These two throw and return no code. The first reading is the same number as 0.5 V but 11
  // characters long; the second call names a channel beyond the two that exist.
  EXPECT_THROW(host->setUpChannel(1, ChannelSetup{"0.5000000 V", "5.5", kOutputAbsorbance, 2}), HostError);
  EXPECT_THROW(host->setUpChannel(3, Calibration(kOutputAbsorbance)), HostError);
}

TEST(RealBundle, TheTraceNamesEveryMessageAndDescribesTheConversion) {
  HostOptions traced = Quiet(MisbehaviourPolicy::kFatal);
  traced.traceMessages = true;
  auto host = RealHost(traced);
  ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  // An ASSERT, because the next line indexes the trace. Setting up a channel sends exactly two
  // messages, the output mode first and the conversion second.
  ASSERT_EQ(host->messageTrace().size(), 2u);
  const std::string units = host->messageTrace()[0], conversion = host->messageTrace()[1];
  EXPECT_NE(units.find("\"ChangeUnitsMessage\" (kind 8195, id "), std::string::npos) << units;
  EXPECT_NE(units.find("to channel 1: value 2"), std::string::npos) << units;
  EXPECT_NE(conversion.find("\"ChangeConversionMessage\" (kind 8199, id "), std::string::npos) << conversion;
  EXPECT_NE(conversion.find("format 22, 122 bytes: ver=VXSetUnitConvertPtr3,UC.UCvtOn=0,UC.UOffset=-10,"
                            "UC.UScale=20,UC.UDecPlaces=3,UCvtValid=0,"),
            std::string::npos)
      << conversion;
}

// Asks for the extension's name by its id, finds the function by that name, and expects that
// function on the channel that was set up and not on the other.
TEST(RealBundle, TheChannelsFunctionIsFoundByTheExtensionsName) {
  auto host = RealHost();
  ASSERT_EQ(host->setUpChannel(2, ChannelSetup{"95 mV", "205 mV", kOutputAbsorbance, 2}), kConversionAccepted);
  // Room for a Pascal string of any length: one length byte and up to 255 characters.
  unsigned char name[256];
  ENTRY(*host, HostGetExtensionName, host->extensionId(), name);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Absorbance");
  const SInt16 function = ENTRY(*host, HostFindFunctionByName, static_cast<ConstStr255Param>(name));
  EXPECT_EQ(ENTRY(*host, HostGetChannelFunction, SInt16(2)), function);
  EXPECT_NE(ENTRY(*host, HostGetChannelFunction, SInt16(1)), function);
}

// Thirty blocks pass through a store that may keep four. Memory after every block must equal
// memory after the first, so nothing may grow with the length of the recording.
TEST(RealBundle, ALongRecordingIsComputedBlockByBlockInFlatMemory) {
  HostOptions o = Quiet(MisbehaviourPolicy::kFatal);
  o.residentBlocks = 4;
  Host host(o);
  host.loadBundle();
  auto recording =
      vxhost_test::TransmittanceRecording(std::vector<std::vector<double>>(30, std::vector<double>(2000, 50)));
  // The host takes ownership on the next line. This plain pointer is kept to count reads and is
  // good only while the host holds the recording.
  const MemoryRecording* file = recording.get();
  host.attachRecording(std::move(recording));
  ASSERT_EQ(host.setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  MemoryCounts first{};
  for (int16_t b = 1; b <= 30; ++b) {
    const std::vector<double> values = host.computedValues(1, b);
    ASSERT_EQ(values.size(), 2000u);
    // The last of the 2000 samples is checked, which shows that the block was computed to its end.
    // 50 %T is an absorbance of about 0.301.
    EXPECT_NEAR(values[1999], AbsorbanceOf(50), 2e-5);
    EXPECT_LE(host.residentBlockCount(), 4);
    if (b == 1) first = host.memoryCounts();
    EXPECT_EQ(host.memoryCounts().bytes, first.bytes);
  }
  // Each detector block was read once; the other signal never.
  EXPECT_EQ(file->reads(), 30);
}

TEST(RealBundle, NotificationLeavesTheCoefficientsReadyBeforeAnyBlockIsComputed) {
  // Ring computation runs on the coefficients as they stand, so they must
  // follow every change of settings or units without a block computed.
  auto host = RealHost();
  ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  const double volts = host->sourceUnits(1, host->lastBlock()).unitScale;
  const LocalDataType* s = host->channelSettings(1);
  // A stored sample times the unit scale gives volts, and the calibration turns volts into %T. The
  // two scales therefore multiply into one, while the offset is already in %T and passes
  // unchanged.
  EXPECT_DOUBLE_EQ(s->inputScale, s->conversion.UScale * volts);
  EXPECT_DOUBLE_EQ(s->inputOffset, s->conversion.UOffset);
  EXPECT_DOUBLE_EQ(s->outputScale, 0.6103515625);
  EXPECT_DOUBLE_EQ(s->outputOffset, -0.8544921875);

  host->deliverMessage(1, kChangeUnitsMessage, 0, kOutputTransmittance, nullptr, 0);
  // The settings are asked for afresh after each change, so that no check rests on a pointer from
  // before it.
  s = host->channelSettings(1);
  // With these, 0 %T is stored as about -0.6975, 50 %T as 0 and 100 %T as about +0.6975.
  EXPECT_DOUBLE_EQ(s->outputScale, 0.013950892857142858);
  EXPECT_DOUBLE_EQ(s->outputOffset, -0.6975446428571428);

  // A recording whose detector has twice the input range: new units.
  auto wider = std::make_unique<MemoryRecording>("wider");
  // The range grows from 20 V to 40 V, so one stored unit stands for twice the volts and the input
  // scale must double. The calibration itself is per volt and stays at 20.
  wider->addSignal("Detector", "V", 100, -20, 20).addBlock(1, 0, {{1.0f, 2.0f}});
  host->attachRecording(std::move(wider));
  s = host->channelSettings(1);
  EXPECT_DOUBLE_EQ(s->inputScale, s->conversion.UScale * 2 * volts);
}

TEST(RealBundle, BroadcastsThroughTheTableReachTheChannelAsSelector10) {
  HostOptions traced = Quiet(MisbehaviourPolicy::kFatal);
  traced.traceMessages = true;
  auto host = RealHost(traced);
  ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  // Drops the two trace lines of the set-up, so that the count and the indexes below refer to the
  // broadcasts alone.
  host->clearLogs();
  // What the dialog hands over: the in-memory record, not the message block.
  UnitConversion sent = host->channelSettings(1)->conversion;
  sent.UOffset = -12.5;
  sent.UScale = 25;
  sent.UCvtOn = 1;
  sent.UCvtValid = 1;
  sent.UDecPlaces = 4;
  std::memcpy(sent.TextEntry[2],
              "\x06"
              "5.5 V",
              7);
  // Broadcasts are addressed by message id, which the host gives for a kind and an extension; the
  // kind number cannot be passed in its place.
  const SInt16 unitsId = ENTRY(*host, HostGetMessageId, SInt16(kChangeUnitsMessage), host->extensionId());
  const SInt16 conversionId = ENTRY(*host, HostGetMessageId, SInt16(kChangeConversionMessage), host->extensionId());
  ENTRY(*host, HostBroadcastMessageValue, UInt16(unitsId), SInt32(1), SInt16(kOutputTransmittance));
  ENTRY(*host, HostBroadcastMessageData, conversionId, SInt32(1), static_cast<const void*>(&sent));

  const LocalDataType* s = host->channelSettings(1);
  EXPECT_EQ(s->outputMode, kOutputTransmittance);
  const UnitConversion& got = s->conversion;
  EXPECT_EQ(double{got.UOffset}, -12.5);
  EXPECT_EQ(double{got.UScale}, 25);
  EXPECT_EQ(got.UCvtOn, 1);
  EXPECT_EQ(got.UCvtValid, 1);
  EXPECT_EQ(got.UDecPlaces, 4);
  // The text fields are compared over their full arrays, so bytes behind the end of a string must
  // come through the conversion as well.
  EXPECT_EQ(0, std::memcmp(got.USuffixStr, sent.USuffixStr, sizeof got.USuffixStr));
  EXPECT_EQ(0, std::memcmp(got.UnitName, sent.UnitName, sizeof got.UnitName));
  EXPECT_EQ(0, std::memcmp(got.TextEntry, sent.TextEntry, sizeof got.TextEntry));
  // 5.5 V now stands for 25 x 5.5 - 12.5 %T.
  EXPECT_NEAR(host->computedValues(1, 1)[0], 125.0, 1e-3);
  EXPECT_NE(host->setupText().find("DUC.D_UOffset=-12.5,DUC.D_UScale=25,"), std::string::npos);
  ASSERT_EQ(host->messageTrace().size(), 2u);
  EXPECT_NE(host->messageTrace()[1].find("format 22, 122 bytes: ver=VXSetUnitConvertPtr3,UC.UCvtOn=1,"
                                         "UC.UOffset=-12.5,UC.UScale=25,UC.UDecPlaces=4,UCvtValid=1,"),
            std::string::npos)
      << host->messageTrace()[1];

  // A channel without an instance has nobody to deliver to.
  ENTRY(*host, HostBroadcastMessageValue, UInt16(unitsId), SInt32(2), SInt16(kOutputAbsorbance));
  EXPECT_FALSE(host->hasFunction(2));
  EXPECT_NE(host->messageTrace().back().find("for channel 2: no instance to deliver it to"), std::string::npos);
}

// The recording has 10 %T everywhere while the samples offered for block b stand for b %T. Block 1
// must therefore give absorbance 2 and not the 1 of the recording, which tells the two sources
// apart.
TEST(RealBundle, OfferedSamplesAreComputedWithoutAReadAndKeptUntilThen) {
  HostOptions o = Quiet(MisbehaviourPolicy::kFatal);
  o.residentBlocks = 2;
  Host host(o);
  host.loadBundle();
  auto recording =
      vxhost_test::TransmittanceRecording(std::vector<std::vector<double>>(6, std::vector<double>(50, 10)));
  const MemoryRecording* file = recording.get();
  host.attachRecording(std::move(recording));
  ASSERT_EQ(host.setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  // Read ahead: blocks 1 to 4 offered before any is computed, more than the
  // store keeps of its own; each stays until it is computed.
  for (int16_t b = 1; b <= 4; ++b)
    host.offerRecordedSamples(1, b, std::vector<float>(50, static_cast<float>(vxhost_test::VoltsForTransmittance(b))));
  for (int16_t b = 1; b <= 4; ++b) {
    const std::vector<double> values = host.computedValues(1, b);
    EXPECT_NEAR(values[0], AbsorbanceOf(b), 2e-5) << "block " << b;
  }
  EXPECT_EQ(file->reads(), 0);
  EXPECT_LE(host.residentBlockCount(), 2);  // computed, they may go
  // Samples computed on the side: the same values, nothing read, nothing kept.
  const int resident = host.residentBlockCount();
  // Three volt samples, fewer than the 50 of block 5: 0.5 V is 0 %T and has no value, 1.0 V is 10
  // %T and gives 1, and 5.5 V is 100 %T and gives 0.
  const std::vector<double> side = host.computedValuesOf(1, 5, std::vector<float>{0.5f, 1.0f, 5.5f});
  ASSERT_EQ(side.size(), 3u);
  EXPECT_TRUE(std::isnan(side[0]));
  EXPECT_NEAR(side[1], AbsorbanceOf(10), 2e-5);
  EXPECT_NEAR(side[2], 0.0, 2e-5);
  EXPECT_EQ(file->reads(), 0);
  EXPECT_EQ(host.residentBlockCount(), resident);
  EXPECT_NEAR(host.computedValues(1, 5)[0], AbsorbanceOf(10), 2e-5);  // block 5 itself is read as before
  EXPECT_EQ(file->reads(), 1);
  // Refused offers: 49 samples for a block of 50, and a block 7 where the recording has six.
  EXPECT_THROW(host.offerRecordedSamples(1, 6, std::vector<float>(49)), HostError);
  EXPECT_THROW(host.offerRecordedSamples(1, 7, std::vector<float>(50)), HostError);
}

// The calibration maps a sample that is exactly the 0 %T reading onto
// exactly 0 %T, whatever rounding the path from reading to stored sample
// brings: no absorbance of noise near 0 %T comes out as a value.
TEST(RealBundle, ASampleExactlyAtTheZeroReadingHasNoValue) {
  int withValue = 0, readings = 0;
  // 199 zero readings from 0.037 V to 7.363 V, each with its 100 %T reading 4.5 V higher. Most
  // have no exact binary form, which is what brings the rounding into play.
  for (int k = 1; k < 200; ++k) {
    char zero[16], full[16];
    std::snprintf(zero, sizeof zero, "%.3f", 0.037 * k);
    std::snprintf(full, sizeof full, "%.3f", 0.037 * k + 4.5);
    Host host(Quiet(MisbehaviourPolicy::kFatal));
    host.loadBundle();
    auto r = std::make_unique<MemoryRecording>("levels");
    // Parsed from the very text the calibration gets, then narrowed to float. The float and the
    // double of 0.037 differ slightly, and that difference must not turn into a small positive %T.
    const float at = static_cast<float>(std::strtod(zero, nullptr));
    // 0.0001 V above the reading is 0.0001 x 100 / 4.5 = 0.0022 %T, an absorbance of about 4.65.
    // It has to remain a number, so the zero must not be reached by blanking everything close to
    // it.
    const float above = at + 1e-4f;
    r->addSignal("Detector", "V", 100, -10, 10)
        .addBlock(1, 0, {{at, above, static_cast<float>(std::strtod(full, nullptr))}});
    host.attachRecording(std::move(r));
    ChannelSetup s;
    s.zeroReading = zero;
    s.fullReading = full;
    s.mode = kOutputAbsorbance;
    ASSERT_EQ(host.setUpChannel(1, s), kConversionAccepted) << zero;
    const std::vector<double> v = host.computedValues(1, 1);
    ++readings;
    withValue += !std::isnan(v[0]);
    EXPECT_TRUE(std::isnan(v[0])) << "--zero " << zero << " gives " << v[0] << " A at the reading itself";
    EXPECT_FALSE(std::isnan(v[1])) << "--zero " << zero << ": a sample just above the reading has a value";
    EXPECT_NEAR(v[2], 0.0, 1e-6) << "--hundred " << full;
  }
  EXPECT_EQ(withValue, 0) << "of " << readings << " readings";
}

// The extension is called on the host's main thread only; a host that
// calls it, or answers its entries, from another thread stops at once.
TEST(RealBundleDeathTest, CallsOffTheMainThreadStopTheHost) {
  // In this style the child process runs the test again from its start and builds its own host,
  // instead of forking in the middle of the test. That keeps the check sound when threads are
  // involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto host = RealHost();
  ASSERT_EQ(host->setUpChannel(1, Calibration(kOutputAbsorbance)), kConversionAccepted);
  // The statement runs in the child, so the host of this process is not affected and can be used
  // again at the end. The join is reached only if the host failed to stop, and the expectation
  // then fails.
  EXPECT_DEATH(
      {
        std::thread t([&] { host->computedValues(1, 1); });
        t.join();
      },
      "vxhost: Main1 ran on a thread other than the host's main thread");
  // Here an entry of the host's table is called directly, without the extension, so the guard on
  // the entries is tested apart from the one on Main1.
  EXPECT_DEATH(
      {
        std::thread t([&] { ENTRY(*host, HostGetLastBlock, vxhost::StoreToken()); });
        t.join();
      },
      "HostGetLastBlock ran on a thread other than the host's main thread");
  EXPECT_EQ(host->computedValues(1, 1).size(), kPercent[0].size());  // and on the main thread, all is well
}
