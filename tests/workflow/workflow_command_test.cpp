// The photometry workflow run as a person runs it, on the example
// recording the build makes: readings from its own annotations, the
// per-step summary and its file, the plot, setup files in words.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_vxhost.h"
#include "test_files.h"

namespace {

using rectest::ScratchDir;
using rectest::Vxhost;

const std::string kExampleEdf = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";
const char kDark[] = "annotation:Dark (shutter closed), 0 %T";
const char kBlank[] = "annotation:Blank, 100 %T";

// The rows of compute's CSV result, after its comment lines and column line.
std::string Rows(const std::string& csv) {
  size_t at = 0;
  while (at < csv.size() && csv[at] == '#') at = csv.find('\n', at) + 1;
  return csv.substr(csv.find('\n', at) + 1);
}

// The output column of compute's CSV result; NaN where a sample has no value.
std::vector<double> Outputs(const std::string& csv) {
  std::vector<double> out;
  std::istringstream in(Rows(csv));
  std::string line;
  while (std::getline(in, line)) {
    const std::string last = line.substr(line.rfind(',') + 1);
    out.push_back(last == "NaN" ? NAN : std::atof(last.c_str()));
  }
  return out;
}

TEST(ReadingsFromTheData, TheExampleCalibratedFromItsOwnAnnotationsGivesTheTypedValues) {
  ScratchDir dir;
  auto typed = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "-o",
                       dir / "typed.csv"},
                      dir);
  ASSERT_EQ(typed.code, 0) << typed.err;
  auto taken = Vxhost({"compute", kExampleEdf, "--channel", "Photometer", "--zero-from", kDark, "--hundred-from",
                       kBlank, "-o", dir / "taken.csv"},
                      dir);
  ASSERT_EQ(taken.code, 0) << taken.err;
  EXPECT_NE(taken.out.find("0 %T   = 0.050 V, the mean of 'Photometer' over " + std::string(kDark) +
                           " (1000 samples)"),
            std::string::npos)
      << taken.out;
  EXPECT_NE(taken.out.find("100 %T = 4.800 V, the mean of 'Photometer' over " + std::string(kBlank)), std::string::npos)
      << taken.out;
  const std::vector<double> a = Outputs(rectest::ReadFile(dir / "typed.csv"));
  const std::vector<double> b = Outputs(rectest::ReadFile(dir / "taken.csv"));
  ASSERT_EQ(a.size(), 5000u);
  ASSERT_EQ(a.size(), b.size());
  int compared = 0;
  for (size_t i = 1000; i < a.size(); ++i) {  // the dark block's absorbances are all noise
    ASSERT_EQ(std::isnan(a[i]), std::isnan(b[i])) << i;
    if (!std::isnan(a[i])) {
      EXPECT_NEAR(a[i], b[i], 0.001) << i;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 4000);

  // A stretch of recording time gives a reading as an annotation does.
  auto seconds = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero-from", "0:10", "--hundred-from", "30:40",
                         "-o", dir / "seconds.csv"},
                        dir);
  ASSERT_EQ(seconds.code, 0) << seconds.err;
  EXPECT_EQ(Rows(rectest::ReadFile(dir / "seconds.csv")), Rows(rectest::ReadFile(dir / "taken.csv")));
  EXPECT_NE(rectest::ReadFile(dir / "seconds.csv").find("# calibration: 0 %T = 0.050 V (the mean over 0:10), 100 %T "
                                                        "= 4.800 V (the mean over 30:40); output absorbance"),
            std::string::npos);
}

TEST(StepSummary, ByAnnotationsGivesTheExamplesSampleMeansAndTheDarkStepsShareWithoutValue) {
  ScratchDir dir;
  auto r = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero-from", kDark, "--hundred", "4.8", "--by",
                   "annotations", "--summary", dir / "steps.json", "-o", dir / "a.edf"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto json = nlohmann::json::parse(rectest::ReadFile(dir / "steps.json"));
  const auto& steps = json["files"][0]["signals"][0]["steps"];
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(json["files"][0]["signals"][0]["signal"], "Photometer A");
  const struct { const char* label; double mean; } expected[] = {
      {"Blank, 100 %T", 0.000}, {"Sample A, 50 %T", 0.301}, {"Sample B, 10 %T", 1.000}, {"Sample C, 1 %T", 2.000}};
  for (size_t k = 1; k < 5; ++k) {
    EXPECT_EQ(steps[k]["label"], expected[k - 1].label);
    EXPECT_NEAR(steps[k]["mean"].get<double>(), expected[k - 1].mean, 0.001) << expected[k - 1].label;
    EXPECT_NEAR(steps[k]["absorbance_of_mean_T"].get<double>(), expected[k - 1].mean, 0.001) << expected[k - 1].label;
    EXPECT_EQ(steps[k]["no_value"], 0);
    EXPECT_TRUE(steps[k]["warning"].is_null());
  }
  // The dark step: about half its samples below 0 %T, flagged.
  EXPECT_EQ(steps[0]["label"], "Dark (shutter closed), 0 %T");
  EXPECT_EQ(steps[0]["samples"], 1000);
  EXPECT_GT(steps[0]["no_value"].get<int>(), 400);
  EXPECT_LT(steps[0]["no_value"].get<int>(), 600);
  EXPECT_FALSE(steps[0]["warning"].is_null());
  EXPECT_NE(r.out.find("warning: step 'Dark (shutter closed), 0 %T' (0.000 to 10.000 s): " +
                       std::to_string(steps[0]["no_value"].get<int>()) + " of 1000 samples"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("'Photometer A' per annotated step:"), std::string::npos) << r.out;

  // The same table as CSV, and steps of 20 s.
  auto csv = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--by", "20",
                     "--summary", dir / "steps.csv", "-o", dir / "b.csv"},
                    dir);
  ASSERT_EQ(csv.code, 0) << csv.err;
  const std::string table = rectest::ReadFile(dir / "steps.csv");
  // 0-20, 20-40, 60-80, 80-100 and 120-140 s: 40-60 and 100-120 s lie in gaps.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1 + 5) << table;
  EXPECT_NE(table.find(",Photometer A,2,20,40,20-40 s,1000,0,"), std::string::npos) << table;
}

TEST(Plot, IsWrittenAsAPngOfTheWholeRecording) {
  ScratchDir dir;
  auto r = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--plot",
                   dir / "plot.png", "-o", dir / "a.csv"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string png = rectest::ReadFile(dir / "plot.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 | (unsigned char)png[at + 2] << 8 |
           (unsigned char)png[at + 3];
  };
  EXPECT_EQ(be32(16), 1000u);
  EXPECT_EQ(be32(20), 420u);
  EXPECT_NE(r.out.find("wrote " + (dir / "plot.png") + " (plot"), std::string::npos) << r.out;
}

TEST(SetupInfo, PrintsTheReadingsWithTheirUnitAndOriginAndRefusesAHandEdit) {
  ScratchDir dir;
  auto made = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero-from", kDark, "--hundred", "4.8",
                      "--save-setup", dir / "s.json", "-o", dir / "a.csv"},
                     dir);
  ASSERT_EQ(made.code, 0) << made.err;
  auto info = Vxhost({"setup-info", dir / "s.json"}, dir);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("channel 1: output absorbance (A), 3 decimals"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("source unit  V"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("0 %T         0.050 V      the mean over " + std::string(kDark)), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("100 %T       4.8          typed"), std::string::npos) << info.out;

  // Used again, the setup says where its readings came from.
  auto again = Vxhost({"compute", kExampleEdf, "--channel", "1", "--setup", dir / "s.json", "-o", dir / "b.csv"}, dir);
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("0 %T   = 0.050 V, from " + (dir / "s.json") + " (taken as the mean over " + kDark),
            std::string::npos)
      << again.out;
  EXPECT_EQ(Rows(rectest::ReadFile(dir / "a.csv")), Rows(rectest::ReadFile(dir / "b.csv")));

  std::string text = rectest::ReadFile(dir / "s.json");
  text.replace(text.find("\"hundred\": \"4.8\""), 16, "\"hundred\": \"4.9\"");
  rectest::WriteFile(dir / "edited.json", text);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"setup-info", dir / "edited.json"},
        std::vector<std::string>{"compute", kExampleEdf, "--channel", "1", "--setup", dir / "edited.json", "-o",
                                 dir / "c.csv"}}) {
    auto refused = Vxhost(args, dir);
    EXPECT_EQ(refused.code, 1) << args[0];
    EXPECT_NE(refused.err.find(dir / "edited.json" + ": channels[0].readings.hundred: \"4.9\" does not agree with the "
                                                     "calibration record beside it, which holds \"4.8\""),
              std::string::npos)
        << refused.err;
  }
  EXPECT_FALSE(rectest::Exists(dir / "c.csv"));
}

}  // namespace
