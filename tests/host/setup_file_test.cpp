// Damaged setup files: each fault is named with the file and the field, and
// nothing that was set up before is changed or lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "core/host_state.h"
#include "core/setup_readings.h"
#include "host_fixtures.h"
#include "toolbox/fp.h"

using namespace vxhost;
using vxhost_test::Quiet;
using Json = nlohmann::ordered_json;

namespace {

// One way to spoil a good file and the error it must cause. The text is built in two steps: apply
// changes a parsed copy, then raw replaces the placeholder in the written text. Raw is a plain
// pointer, so its text must outlive the loop over the cases, as the nested lists at namespace
// scope do.
struct Damage {
  const char* what;
  // Left null, no good file is used at all and the text stays an opening that breaks off inside
  // the channel list.
  std::function<void(Json&)> apply;  // a change to a good file
  const char* expected;              // part of the error, after the file name
  // A change to the written text, for what a JSON value cannot hold: every
  // "@" in it becomes the raw text.
  const char* raw = nullptr;
};

// The calibration block of the good file with its scale (byte 12) or offset
// (byte 2) set to an extended value.
std::function<void(Json&)> ExtendedAt(size_t offset, double value) {
  // Offset and value are captured by copy, because the returned function runs long after this call
  // has ended.
  return [offset, value](Json& j) {
    // The block is written as two hex digits per byte, so byte n starts at digit 2 x n. The offset
    // at byte 2 is followed directly by the scale at byte 12.
    std::string hex = j["channels"][0]["messages"][1]["block"];
    extended80 x;
    dtox80(&value, &x);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&x);
    // The bytes are written in the order they have in memory, two digits for two, so the block
    // keeps its length and just the number in it is changed.
    for (size_t k = 0; k < sizeof x; ++k) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", bytes[k]);
      hex.replace(2 * (offset + k), 2, two);
    }
    j["channels"][0]["messages"][1]["block"] = hex;
  };
}

// 401 KB of lists in lists.
const std::string kDeepNesting = std::string(200000, '[') + std::string(200000, ']');

}  // namespace

TEST(SetupFile, ADamagedFileIsRefusedWithFileAndFieldAndChangesNothing) {
  auto host = std::make_unique<Host>(Quiet(MisbehaviourPolicy::kFatal));
  // The order matters: a channel can be set up once the bundle is loaded and a recording has given
  // the store its channels.
  host->loadBundle();
  host->attachRecording(vxhost_test::TransmittanceRecording({{100, 10, 1}, {50}}));
  ChannelSetup setup{"0.50 V", "5.50 V", kOutputAbsorbance, 2};
  ASSERT_EQ(host->setUpChannel(1, setup), kConversionAccepted);
  // The text and the computed values together are the state that each refused file must leave
  // untouched.
  const std::string good = host->setupText();
  const std::vector<double> values = host->computedValues(1, 1);
  const Json base = Json::parse(good);
  // The cases below reach for the calibration as message 1 by its position. If the order of the
  // messages changed, they would damage the wrong one, so the test stops here.
  ASSERT_EQ(base["channels"][0]["messages"][1]["kind"], 8199);

  const Damage damages[] = {
      {"not JSON", nullptr, "not a setup file: the JSON is damaged"},
      {"another kind of file", [](Json& j) { j["kind"] = "something else"; }, "kind: not a setup file"},
      {"a later version", [](Json& j) { j["version"] = 2; }, "version: 2 is out of range"},
      {"no channel list", [](Json& j) { j.erase("channels"); }, "\"channels\" is missing"},
      {"a channel out of range", [](Json& j) { j["channels"][0]["channel"] = 3; },
       "channels[0].channel: 3 is out of range; it must be 1 to 2"},
      {"a channel twice", [](Json& j) { j["channels"].push_back(j["channels"][0]); },
       "channels[1].channel: channel 1 appears twice"},
      {"an unknown function", [](Json& j) { j["channels"][0]["function"] = "Turbidity"; },
       "channels[0].function: unknown function \"Turbidity\""},
      {"an unknown message kind", [](Json& j) { j["channels"][0]["messages"][0]["kind"] = 1234; },
       "channels[0].messages[0].kind: kind 1234 is not a message kind the extension registered"},
      {"a value out of range", [](Json& j) { j["channels"][0]["messages"][0]["value"] = 40000; },
       "channels[0].messages[0].value: 40000 is out of range"},
      {"a wrong block size", [](Json& j) { j["channels"][0]["messages"][1]["size"] = 122; },
       "channels[0].messages[1].size: a format 14 block is 126 bytes, not 122"},
      {"a short block",
       [](Json& j) {
         std::string b = j["channels"][0]["messages"][1]["block"];
         // Dropping two digits removes one byte: 126 becomes 125, while the size field still says
         // 126.
         j["channels"][0]["messages"][1]["block"] = b.substr(2);
       },
       "channels[0].messages[1].block: holds 125 bytes"},
      {"a block that is not hex",
       [](Json& j) {
         std::string b = j["channels"][0]["messages"][1]["block"];
         // The two letters replace two digits, so the length is still right and the digits
         // themselves are the fault that must be found.
         j["channels"][0]["messages"][1]["block"] = "zz" + b.substr(2);
       },
       "channels[0].messages[1].block: must be the block's bytes as hexadecimal digits"},
      {"an unknown block format", [](Json& j) { j["channels"][0]["messages"][1]["format"] = 23; },
       "channels[0].messages[1].format: 23 is not a block format"},
      {"a message block without its byte order",
       [](Json& j) {
         auto& m = j["channels"][0]["messages"][1];
         // Format, size and block are changed together: 244 digits are the 122 bytes the size
         // names. That leaves the missing byte order as the one thing to complain about.
         m["format"] = 22;
         m["size"] = 122;
         std::string b = m["block"];
         m["block"] = b.substr(0, 244);
       },
       "channels[0].messages[1]: \"byteOrder\" is missing"},
      {"a channel beyond any number", [](Json& j) { j["channels"][0]["channel"] = "@"; },
       "channels[0].channel: a number too large to hold", "1e400"},
      {"a value beyond 64 bits", [](Json& j) { j["channels"][0]["messages"][0]["value"] = "@"; },
       "channels[0].messages[0].value: 18446744073709551615 is out of range", "18446744073709551615"},
      {"a kind beyond 64 bits", [](Json& j) { j["channels"][0]["messages"][0]["kind"] = "@"; },
       "channels[0].messages[0].kind: must be a whole number", "184467440737095516160"},
      {"a damaged second channel", [](Json& j) { j["channels"].push_back("@"); },
       "channels[1]: not a setup file: the JSON is damaged", "{\"channel\": 2,"},
      {"no messages", [](Json& j) { j["channels"][0]["messages"] = Json::array(); },
       "channels[0].messages: is empty; a channel needs its calibration"},
      {"no calibration", [](Json& j) { j["channels"][0]["messages"].erase(1); },
       "channels[0].messages: holds no calibration"},
      {"a zero scale", ExtendedAt(12, 0.0), "channels[0].messages[1].block: The readings are too close together"},
      {"a NaN scale", ExtendedAt(12, std::nan("")), "too close together or too large for a calibration"},
      {"an infinite scale", ExtendedAt(12, HUGE_VAL), "(scale inf, offset "},
      {"a subnormal scale", ExtendedAt(12, 1e-310), "(scale 1e-310, offset "},
      {"an infinite offset", ExtendedAt(2, -HUGE_VAL), "offset -inf)"},
      {"a record whose scale is not its readings'", ExtendedAt(12, 20.2),
       "channels[0].messages[1].block: the record's calibration (%T = 20.2 x reading -10) is not the one its "
       "readings give (0.5 for 0 %T and 5.5 for 100 %T: %T = 20 x reading -10)"},
      {"a record whose offset is not its readings'", ExtendedAt(2, -9.3),
       "the record's calibration (%T = 20 x reading -9.3) is not the one its readings give"},
      {"a record whose 100 %T reference is not 100",
       [](Json& j) {
         std::string hex = j["channels"][0]["messages"][1]["block"];
         const size_t at = hex.find("313030");  // "100" in the fourth text entry
         // Turning the digits 313030 into 313130 makes the entry read 110 in place of 100 at the
         // same length. The stored line no longer fits the readings, although every field is well
         // formed by itself.
         hex.replace(at, 6, "313130");
         j["channels"][0]["messages"][1]["block"] = hex;
       },
       "is not the one its readings give (0.5 for 0 %T and 5.5 for 110 %T"},
      {"a file nested 200000 deep", [](Json& j) { j["channels"][0]["note"] = "@"; },
       "channels[0].note[0][0][0]...: nested more than 64 levels deep", kDeepNesting.c_str()},
      {"a scale beyond the double range",
       [](Json& j) {
         std::string hex = j["channels"][0]["messages"][1]["block"];
         // Doubles end below 2^1024, so this number, finite as an extended value, becomes infinite
         // when converted and has to be caught after the conversion.
         hex.replace(2 * 12, 20, "7e7f0080000000000000");  // 2^16255 as an extended value
         j["channels"][0]["messages"][1]["block"] = hex;
       },
       "(scale inf, offset "},
      {"a display range in the other output's unit",
       [](Json& j) {
         // The channel was set up for absorbance, so its range must be in A. The numbers would be
         // a sensible range for %T, which leaves the unit as the fault.
         j["channels"][0]["display_range"] = {{"low", 0}, {"high", 100}, {"unit", "%T"}};
       },
       "channels[0].display_range.unit: \"%T\" is not the unit of the channel's output, \"A\""},
      {"a display range upside down",
       [](Json& j) {
         j["channels"][0]["display_range"] = {{"low", 3}, {"high", -0.2}, {"unit", "A"}};
       },
       "channels[0].display_range: \"low\" must lie below \"high\""},
      {"a display range without its high end",
       [](Json& j) {
         // With the high end missing, "low" cannot be compared with anything, so the field itself
         // is named and not the order of the two.
         j["channels"][0]["display_range"] = {{"low", 3}, {"unit", "A"}};
       },
       "channels[0].display_range.high: must be a number"},
      {"a display range without its unit",
       [](Json& j) {
         j["channels"][0]["display_range"] = {{"low", 0}, {"high", 1}};
       },
       "channels[0].display_range.unit: is missing"},
      {"a display range that is a list",
       [](Json& j) {
         j["channels"][0]["display_range"] = {0, 1, "A"};
       },
       "channels[0].display_range: must be an object"},
      {"a display range beyond any number",
       [](Json& j) {
         j["channels"][0]["display_range"] = {{"low", "@"}, {"high", 1}, {"unit", "A"}};
       },
       "a number too large to hold", "-1e400"},
      {"a display range without the output message",
       [](Json& j) {
         // Message 0 carries the output and message 1 the calibration. With the first erased the
         // calibration is still there, but nothing says which unit the range would be in.
         j["channels"][0]["messages"].erase(0);
         j["channels"][0]["display_range"] = {{"low", 0}, {"high", 1}, {"unit", "A"}};
       },
       "channels[0].display_range: the channel's messages give no output (kind 8195)"},
  };
  const std::string path = ::testing::TempDir() + "/vxhost_damaged_setup.json";
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // A case without a change keeps this text, which is valid up to the point where it breaks off.
    std::string text = "{ \"kind\": \"vxhost setup\", \"version\": 1, \"channels\": [ ";
    if (d.apply) {
      // Each case works on its own copy of the good file, so the damages do not add up.
      Json j = base;
      d.apply(j);
      text = j.dump(2);
    }
    // The search includes the quotation marks, so three characters go and the raw text stands in
    // the file as a bare value. This is how 1e400, a number beyond 64 bits or an unfinished object
    // gets into the file. The loop ends because no raw text contains the placeholder itself.
    if (d.raw)
      for (size_t at = text.find("\"@\""); at != std::string::npos; at = text.find("\"@\"")) text.replace(at, 3, d.raw);
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete on disk before it is loaded.
    std::ofstream(path, std::ios::trunc) << text;
    try {
      host->loadSetup(path);
      ADD_FAILURE() << "loaded";
    } catch (const SetupFileError& e) {
      const std::string message = e.what();
      // The message must begin with the path, so that a reader knows at once which file is meant;
      // the field may follow anywhere after it.
      EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(d.expected), std::string::npos) << message;
    }
    // Checked after every case and not once at the end, so the trace names the damage that slipped
    // through.
    EXPECT_EQ(host->setupText(), good);
    EXPECT_EQ(host->computedValues(1, 1), values);
  }
  std::filesystem::remove(path);
  // A file that is missing, and below it a folder that cannot be written to, give the same kind of
  // error as a damaged file, so a caller needs one handler for all three.
  EXPECT_THROW(host->loadSetup(path), SetupFileError);  // gone
  EXPECT_THROW(host->saveSetup(::testing::TempDir() + "/no/such/folder/setup.json"), SetupFileError);

  // A good file for a host whose store is still empty.
  host.reset();
  // This host gets the bundle but no recording. The good text is then refused for the state of the
  // host and not for its own contents.
  Host bare(Quiet(MisbehaviourPolicy::kFatal));
  bare.loadBundle();
  try {
    bare.loadSetupText(good, "good.json");
    ADD_FAILURE() << "loaded";
  } catch (const SetupFileError& e) {
    EXPECT_STREQ(e.what(), "good.json: channels[0].channel: the store holds no channels; attach a recording first");
  }
  // The refusal must come before channel 1 is given its function, or a failed load would leave it
  // half set up.
  EXPECT_FALSE(bare.hasFunction(1));
}

TEST(SetupFile, StringCountsPastTheirFieldsRunOnWithinTheRecordWhenSavedAndTraced) {
  HostOptions traced = Quiet(MisbehaviourPolicy::kFatal);
  // Tracing is an option of the host, so it has to be set before the host is built from the
  // options.
  traced.traceMessages = true;
  Host host(traced);
  host.loadBundle();
  host.attachRecording(vxhost_test::TransmittanceRecording({{100, 10, 1}}));
  ASSERT_EQ(host.setUpChannel(1, ChannelSetup{"0.50 V", "5.50 V", kOutputAbsorbance, 2}), kConversionAccepted);
  Json file = Json::parse(host.setupText());
  // The unit name (byte 52, 26 bytes) says 255 characters and holds 25 u's.
  std::string hex = file["channels"][0]["messages"][1]["block"];
  std::string units;
  for (int k = 0; k < 25; ++k) units += "75";
  // The count byte ff and 25 characters, 75 being the code of "u", make up the 26 bytes of the
  // field. The fields after it keep their places.
  hex.replace(2 * 52, 2 * 26, "ff" + units);
  file["channels"][0]["messages"][1]["block"] = hex;
  // Emptying the logs here leaves the trace with the messages of the load that follows, not those
  // of the setup above, whose unit name was still intact.
  host.clearLogs();
  host.loadSetupText(file.dump(), "counts.json");

  // The count reaches past the record, so the name is cut at its end; it
  // runs on through the next field, text entry 0 (its count byte 6, then
  // "0.50 V"), and stops at the zero byte after it, where %s ends.
  const std::string unitName = "D_UnitName=" + std::string(25, 'u') +
                               "\x06"
                               "0.50 V,";
  const Json saved = Json::parse(host.setupText());
  const std::string description = saved["channels"][0]["messages"][1]["description"];
  // The next field's name must follow directly after the long unit name, which shows where the
  // text stopped.
  EXPECT_NE(description.find(unitName + "D_TextEntry[0]="), std::string::npos) << description;
  // The loop skips lines of other kinds, so without this flag an empty trace would pass unnoticed.
  bool traced8199 = false;
  for (const std::string& line : host.messageTrace()) {
    if (line.find("(kind 8199") == std::string::npos) continue;
    traced8199 = true;
    EXPECT_NE(line.find(unitName + "D_TextEntry[0]="), std::string::npos) << line;
  }
  EXPECT_TRUE(traced8199);
}

TEST(SetupFile, KeepsASetDisplayRangeInTheOutputsUnitsAndLeavesAnUnsetOneOut) {
  Host host(Quiet(MisbehaviourPolicy::kFatal));
  host.loadBundle();
  host.attachRecording(vxhost_test::TransmittanceRecording({{100, 10, 1}, {50}}));
  ASSERT_EQ(host.setUpChannel(1, ChannelSetup{"0.50 V", "5.50 V", kOutputAbsorbance, 2}), kConversionAccepted);
  EXPECT_FALSE(host.displayRange(1));
  Json j = Json::parse(host.setupText());
  // An unset range is left out of the file altogether, not written as null or as zeros.
  EXPECT_FALSE(j["channels"][0].contains("display_range"));

  j["channels"][0]["display_range"] = {{"low", -0.5}, {"high", 2.5}, {"unit", "A"}};
  host.loadSetupText(j.dump(2), "ranged.json");
  const std::optional<DisplayRange> range = host.displayRange(1);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->low, -0.5);
  EXPECT_EQ(range->high, 2.5);
  EXPECT_EQ(range->unit, "A");
  // The extension reads it in stored values: the absorbance output is
  // 1.4 + 1.6 x the full scale's fraction, so -0.2 .. 3.0 A is the full scale.
  const ChannelFunction* f = host.state().function(1);
  // This is the output line solved for the stored value: (2.5 - 1.4) / 1.6 = 0.6875 of full scale.
  // The lower end gives (-0.5 - 1.4) / 1.6 = -1.1875, which lies beyond the full scale and must be
  // kept as it is, not cut to -1.
  EXPECT_NEAR(f->rangeUpper, (2.5 - 1.4) / 1.6 * kFullScale, 1e-9);
  EXPECT_NEAR(f->rangeLower, (-0.5 - 1.4) / 1.6 * kFullScale, 1e-9);
  const Json saved = Json::parse(host.setupText());
  // Saving goes from stored values back to the output's unit, and the range must come out as it
  // went in, unit included.
  EXPECT_EQ(saved["channels"][0]["display_range"], j["channels"][0]["display_range"]);
  // The description is made from the text alone, without a host, and must show the same range.
  const std::vector<SetupReadings> described = DescribeSetupFile(host.setupText(), "ranged.json");
  ASSERT_EQ(described.size(), 1u);
  ASSERT_TRUE(described[0].displayRange);
  EXPECT_EQ(described[0].displayRange->high, 2.5);
}

// Every change to one byte of a channel's calibration record is refused or
// leaves its results as they were: no record computes other results than
// the readings the file shows.
TEST(SetupFile, AnyChangedByteOfTheCalibrationRecordIsRefusedOrChangesNoResult) {
  auto host = std::make_unique<Host>(Quiet(MisbehaviourPolicy::kFatal));
  host->loadBundle();
  host->attachRecording(vxhost_test::TransmittanceRecording({{100, 10, 1}, {50}}));
  ChannelSetup setup{"0.50 V", "5.50 V", kOutputAbsorbance, 2};
  ASSERT_EQ(host->setUpChannel(1, setup), kConversionAccepted);
  const std::string good = host->setupText();
  const std::vector<double> values = host->computedValues(1, 1);
  // The parsed good file is the starting point for every change, and the values computed from it
  // are what an accepted change is measured against.
  const Json base = Json::parse(good);
  const std::string block = base["channels"][0]["messages"][1]["block"];
  // Two digits make one byte, so the loop runs over the bytes of the block. Three bits are tried
  // in each: the lowest, one in the middle and the highest.
  for (size_t byte = 0; byte < block.size() / 2; ++byte)
    for (const unsigned flip : {0x01u, 0x10u, 0x80u}) {
      std::string hex = block;
      const unsigned old = static_cast<unsigned>(std::stoul(hex.substr(2 * byte, 2), nullptr, 16));
      char two[3];
      // Exclusive or changes exactly one bit: 0x30 becomes 0x31 with the first mask, 0x20 with the
      // second and 0xb0 with the third.
      std::snprintf(two, sizeof two, "%02x", old ^ flip);
      hex.replace(2 * byte, 2, two);
      Json j = base;
      j["channels"][0]["messages"][1]["block"] = hex;
      try {
        host->loadSetupText(j.dump(), "changed.json");
      } catch (const SetupFileError&) {
        // A refused record must have changed nothing, so there is nothing to put back and the next
        // bit can follow at once.
        EXPECT_EQ(host->setupText(), good) << "byte " << byte;
        continue;
      }
      const std::vector<double> now = host->computedValues(1, 1);
      // The sizes must agree before the values are compared one by one; otherwise the loop would
      // read past the end of the shorter list.
      ASSERT_EQ(now.size(), values.size());
      // At most what anchoring a reading to a 16-bit level could change.
      for (size_t k = 0; k < now.size(); ++k) {
        // NaN differs from every number, itself included, so a comparison within a tolerance would
        // fail even for an unchanged result. Such a value must simply still be NaN.
        if (std::isnan(values[k]))
          EXPECT_TRUE(std::isnan(now[k])) << "byte " << byte << " ^ " << flip;
        else
          EXPECT_NEAR(now[k], values[k], 1e-3) << "byte " << byte << " ^ " << flip;
      }
      // An accepted change stays in the host, so the good setup is loaded again. Otherwise the
      // next refused change would be compared with a setup that is no longer the good one.
      host->loadSetupText(good, "good.json");
    }
}
