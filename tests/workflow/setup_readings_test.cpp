// Setup files that say what they hold: the readings in words beside the
// calibration record, refused when a hand edit makes the two disagree, and
// read without a bundle for `vxhost setup-info`.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/host.h"
#include "core/setup_readings.h"
#include "recordings/memory_recording.h"

namespace vxhost {
namespace {

using Json = nlohmann::ordered_json;

// Takes a channel's setup from two typed readings to JSON text and back, and checks that readings
// and calibration record must agree on the way in. Each Fixture loads the bundle into its own Host
// and attaches a recording of one signal with 20 samples at 100 mV. The tests set up channel 1,
// parse the text it gives, edit that where needed, and load it into a second Fixture or describe
// it with no host. One Fixture must be gone before the next is made, hence the nested scopes.
struct Fixture {
  Host host;
  Fixture() {
    host.loadBundle(VX_DEFAULT_BUNDLE);
    auto rec = std::make_unique<MemoryRecording>("mv.csv");
    rec->addSignal("Photodiode", "mV", 10, -100, 5000);
    rec->addBlock(1, 0, {std::vector<float>(20, 100.0f)});
    host.attachRecording(std::move(rec));
  }
  std::string Saved(const char* zero, const char* hundred, OutputMode mode = kOutputTransmittance) {
    ChannelSetup setup;
    setup.zeroReading = zero;
    setup.fullReading = hundred;
    setup.mode = mode;
    setup.decimals = 2;
    EXPECT_EQ(host.setUpChannel(1, setup), kConversionAccepted);
    return host.setupText();
  }
};

// Gives the message of a SetupFileError, or "loaded" when nothing was thrown, so one string
// comparison covers both outcomes. An exception of another type passes through and fails the
// calling test.
std::string LoadError(Fixture& f, const Json& file) {
  try {
    f.host.loadSetupText(file.dump(), "s.json");
  } catch (const SetupFileError& e) {
    return e.what();
  }
  return "loaded";
}

// One host drives the bundle at a time, so each step has a scope of its own.
TEST(SetupReadings, AreWrittenBesideTheRecordAndReadBackWithTheirNotes) {
  Json saved;
  {
    Fixture f;
    f.Saved("50", "4800 mV");
    f.host.noteReadingSources(1, "annotation:Dark", "");
    saved = Json::parse(f.host.setupText());
  }
  const Json& r = saved["channels"][0]["readings"];
  EXPECT_EQ(r["zero"], "50");
  EXPECT_EQ(r["hundred"], "4800 mV");
  EXPECT_EQ(r["unit"], "mV");
  EXPECT_EQ(r["output"], "transmittance");
  EXPECT_EQ(r["decimals"], 2);
  EXPECT_EQ(r["zeroFrom"], "annotation:Dark");
  EXPECT_EQ(r["hundredFrom"], "typed");
  {
    Fixture g;
    EXPECT_EQ(LoadError(g, saved), "loaded");
    // Stops the test here on null, because the next lines dereference the pointer.
    ASSERT_NE(g.host.loadedReadings(1), nullptr);
    EXPECT_EQ(g.host.loadedReadings(1)->unit, "mV");
    EXPECT_EQ(g.host.loadedReadings(1)->zeroFrom, "annotation:Dark");
    // Saved again, the notes stay; set up anew, they go.
    EXPECT_EQ(Json::parse(g.host.setupText())["channels"][0]["readings"]["zeroFrom"], "annotation:Dark");
    g.Saved("60", "4800");
    EXPECT_EQ(g.host.loadedReadings(1), nullptr);
    EXPECT_EQ(Json::parse(g.host.setupText())["channels"][0]["readings"]["zeroFrom"], "typed");
  }
  const std::vector<SetupReadings> described = DescribeSetupFile(saved.dump(), "s.json");
  ASSERT_EQ(described.size(), 1u);
  EXPECT_EQ(described[0].hundred, "4800 mV");
  EXPECT_EQ(described[0].unit, "mV");
  ASSERT_TRUE(described[0].mode.has_value());
  EXPECT_EQ(*described[0].mode, kOutputTransmittance);
  // The record maps a reading to %T as offset + scale x reading. With 50 at 0 and 4800 at 100,
  // scale is 100 / 4750, about 0.02105, and offset about -1.0526.
  EXPECT_NEAR(described[0].offset + described[0].scale * 4800, 100, 1e-9);
  EXPECT_NEAR(described[0].offset + described[0].scale * 50, 0, 1e-9);
}

TEST(SetupReadings, AHandEditThatDisagreesWithTheRecordIsRefusedAndNamed) {
  Json saved;
  {
    Fixture f;
    saved = Json::parse(f.Saved("50", "4800"));
  }
  const struct {
    const char* key;
    // Held as Json so that a row can give a number or a text: decimals "2" is refused although the
    // record holds 2, because the type counts too.
    Json value;
    const char* says;
  } edits[] = {
      {"zero", "55",
       "channels[0].readings.zero: \"55\" does not agree with the calibration record beside it, which holds \"50\""},
      {"hundred", "4800 V", "channels[0].readings.hundred: \"4800 V\" does not agree"},
      {"output", "absorbance",
       "channels[0].readings.output: \"absorbance\" does not agree with the calibration record "
       "beside it, which holds the output \"transmittance\""},
      {"decimals", 3, "channels[0].readings.decimals: 3 does not agree"},
      {"decimals", "2", "channels[0].readings.decimals: \"2\" does not agree"},
      {"unit", 5, "channels[0].readings.unit: must be a text"},
  };
  for (const auto& e : edits) {
    // Each row starts from a fresh copy with one key changed and the calibration record untouched,
    // so the refusal can come from that key alone.
    Json edited = saved;
    edited["channels"][0]["readings"][e.key] = e.value;
    {
      Fixture g;
      const std::string error = LoadError(g, edited);
      EXPECT_NE(error.find(std::string("s.json: ") + e.says), std::string::npos) << error;
      EXPECT_FALSE(g.host.hasFunction(1)) << "nothing is applied from a refused file";
    }
    EXPECT_THROW(DescribeSetupFile(edited.dump(), "s.json"), SetupFileError) << e.key;
  }
  {
    Json missing = saved;
    missing["channels"][0]["readings"].erase("zero");
    Fixture g;
    EXPECT_NE(LoadError(g, missing).find("channels[0].readings.zero: is missing"), std::string::npos);
  }
  // Without "readings" at all (an older file), the record stands alone.
  Json older = saved;
  older["channels"][0].erase("readings");
  Fixture h;
  EXPECT_EQ(LoadError(h, older), "loaded");
  ASSERT_NE(h.host.loadedReadings(1), nullptr);
  // The record by itself still yields readings, but it does not tell their unit.
  EXPECT_FALSE(h.host.loadedReadings(1)->unitKnown);
}

}  // namespace
}  // namespace vxhost
