// The photometry workflow run as a person runs it, on the example
// recording the build makes: readings from its own annotations, the
// per-step summary and its file, the plot, setup files in words.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "edf_plus_file.h"
#include "edf_read_back.h"
#include "run_vxhost.h"
#include "test_files.h"

namespace {

using rectest::ScratchDir;
using rectest::Vxhost;

const std::string kExampleEdf = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";
// The text after "annotation:" is the annotation's whole label, comma and parentheses included.
// The step summary shows the same label without that prefix.
const char kDark[] = "annotation:Dark (shutter closed), 0 %T";
const char kBlank[] = "annotation:Blank, 100 %T";

// The rows of compute's CSV result, after its comment lines and column line.
std::string Rows(const std::string& csv) {
  // Each find lands on a newline, and the + 1 moves to the start of the next line, so every
  // comment line has to end in a newline. The last find then steps over the column line in the
  // same way.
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
    // The output is the last column, so the text after the last comma is enough, however many
    // columns come before it. A NaN is kept as an entry rather than dropped, so that index i stays
    // sample i and two results can be compared by index.
    const std::string last = line.substr(line.rfind(',') + 1);
    out.push_back(last == "NaN" ? NAN : std::atof(last.c_str()));
  }
  return out;
}

TEST(ReadingsFromTheData, TheExampleCalibratedFromItsOwnAnnotationsGivesTheTypedValues) {
  ScratchDir dir;
  auto taken = Vxhost({"compute", kExampleEdf, "--channel", "Photometer", "--zero-from", kDark, "--hundred-from",
                       kBlank, "-o", dir / "taken.csv"},
                      dir);
  ASSERT_EQ(taken.code, 0) << taken.err;
  // Each mean at the full precision of its entry's 10 characters (the dark
  // one has no room left for its unit).
  EXPECT_NE(
      taken.out.find("0 %T   = 0.04998560 V, the mean of 'Photometer' over " + std::string(kDark) + " (1000 samples)"),
      std::string::npos)
      << taken.out;
  // The search text stops after the annotation, so the sample count that may follow it is left
  // unchecked here; the 0 %T line above checks it.
  EXPECT_NE(taken.out.find("100 %T = 4.79995268 V, the mean of 'Photometer' over " + std::string(kBlank)),
            std::string::npos)
      << taken.out;
  // Typing the texts the means were written as gives the same result.
  auto typed = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero", "0.04998560", "--hundred", "4.79995268",
                       "-o", dir / "typed.csv"},
                      dir);
  ASSERT_EQ(typed.code, 0) << typed.err;
  const std::vector<double> a = Outputs(rectest::ReadFile(dir / "typed.csv"));
  const std::vector<double> b = Outputs(rectest::ReadFile(dir / "taken.csv"));
  ASSERT_EQ(a.size(), 5000u);
  ASSERT_EQ(a.size(), b.size());
  int compared = 0;
  for (size_t i = 1000; i < a.size(); ++i) {  // the dark block's absorbances are all noise
    // Whether a value exists has to agree before the values are compared, because EXPECT_NEAR
    // fails on NaN even when both sides are NaN.
    ASSERT_EQ(std::isnan(a[i]), std::isnan(b[i])) << i;
    if (!std::isnan(a[i])) {
      EXPECT_NEAR(a[i], b[i], 0.001) << i;
      ++compared;
    }
  }
  // Without this count the loop would also pass if all samples were NaN. 5000 samples less the
  // 1000 dark ones leaves 4000, so each sample after the dark block must have a value.
  EXPECT_EQ(compared, 4000);

  // A stretch of recording time gives a reading as an annotation does.
  auto seconds = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero-from", "0:10", "--hundred-from", "30:40",
                         "-o", dir / "seconds.csv"},
                        dir);
  ASSERT_EQ(seconds.code, 0) << seconds.err;
  // Only the rows are compared, not the whole files: the comment lines name the origin of the
  // readings, which is "0:10" here and an annotation in taken.csv. Exact text equality holds
  // because both ranges cover the same samples as the annotations do.
  EXPECT_EQ(Rows(rectest::ReadFile(dir / "seconds.csv")), Rows(rectest::ReadFile(dir / "taken.csv")));
  EXPECT_NE(rectest::ReadFile(dir / "seconds.csv")
                .find("# calibration: 0 %T = 0.04998560 V (the mean over 0:10), 100 %T "
                      "= 4.79995268 V (the mean over 30:40); output absorbance"),
            std::string::npos);
}

TEST(StepSummary, ByAnnotationsGivesTheExamplesSampleMeansAndTheDarkStepsShareWithoutValue) {
  ScratchDir dir;
  // One reading is taken from an annotation and the other typed, so the two ways of giving a
  // reading are also tried together on one channel.
  auto r = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero-from", kDark, "--hundred", "4.8", "--by",
                   "annotations", "--summary", dir / "steps.json", "-o", dir / "a.edf"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto json = nlohmann::json::parse(rectest::ReadFile(dir / "steps.json"));
  const auto& steps = json["files"][0]["signals"][0]["steps"];
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(json["files"][0]["signals"][0]["signal"], "Photometer A");
  // Absorbance is -log10 of the transmittance as a fraction: 50 %T gives -log10(0.5) = 0.301, 10
  // %T gives 1 and 1 %T gives 2. The dark step is not in the table, since 0 %T has no logarithm,
  // and this is why the loop below pairs steps[k] with expected[k - 1].
  const struct {
    const char* label;
    double mean;
  } expected[] = {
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
  // The 0 %T reading is the mean of these very samples, so noise puts roughly half of them below
  // it, where the transmittance is negative and has no absorbance. The exact split depends on the
  // noise, hence the wide bounds of 400 to 600 around 500.
  EXPECT_GT(steps[0]["no_value"].get<int>(), 400);
  EXPECT_LT(steps[0]["no_value"].get<int>(), 600);
  EXPECT_FALSE(steps[0]["warning"].is_null());
  // The count is taken from the JSON file and looked for in the printed warning, so the two
  // reports must agree whatever the exact number is.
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
  // This is the second step, 20 to 40 s. It has 1000 samples rather than 2000, because at 100/s
  // only 10 s of it were recorded: the blank from 30 to 40 s.
  EXPECT_NE(table.find(",Photometer A,2,20,40,20-40 s,1000,0,"), std::string::npos) << table;
}

TEST(Plot, IsWrittenAsAPngOfTheWholeRecording) {
  ScratchDir dir;
  auto r = Vxhost({"compute", kExampleEdf, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--plot",
                   dir / "plot.png", "-o", dir / "a.csv"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string png = rectest::ReadFile(dir / "plot.png");
  // Checked first and fatally, since the reads below go up to byte 23.
  ASSERT_GT(png.size(), 24u);
  // The signature's first byte is not a letter, so the readable part starts at offset 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // PNG stores its numbers with the highest byte first. The casts keep a byte above 127 from being
  // sign-extended: 1000 is stored as 0, 0, 3, 232, and a plain signed char would turn 232 into
  // -24.
  auto be32 = [&](size_t at) {
    return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 | (unsigned char)png[at + 2] << 8 |
           (unsigned char)png[at + 3];
  };
  // A PNG's header chunk comes first, with the width at byte 16 and the height at byte 20.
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
  // The reading keeps its trailing zero, and 4.8 below is not padded: a setup holds each reading
  // as the text it was given or written as, beside its origin.
  EXPECT_NE(info.out.find("0 %T         0.04998560   the mean over " + std::string(kDark)), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("100 %T       4.8          typed"), std::string::npos) << info.out;

  // Used again, the setup says where its readings came from.
  auto again = Vxhost({"compute", kExampleEdf, "--channel", "1", "--setup", dir / "s.json", "-o", dir / "b.csv"}, dir);
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("0 %T   = 0.04998560 (V), from " + (dir / "s.json") + " (taken as the mean over " + kDark),
            std::string::npos)
      << again.out;
  // The rows must match to the character, so going through the setup file may not change a reading
  // even in its last digit.
  EXPECT_EQ(Rows(rectest::ReadFile(dir / "a.csv")), Rows(rectest::ReadFile(dir / "b.csv")));

  std::string text = rectest::ReadFile(dir / "s.json");
  // The 16 is the length of the text searched for: 9 for the quoted name, 2 for the colon and
  // space, 5 for the quoted value. Only the reading changes; the calibration record in the same
  // file still holds 4.8, and that disagreement is what gets refused. If the setup's layout
  // changes so that the text is not found, replace throws and the test fails.
  text.replace(text.find("\"hundred\": \"4.8\""), 16, "\"hundred\": \"4.9\"");
  rectest::WriteFile(dir / "edited.json", text);
  // Showing a setup and computing with it must both refuse the edit, with the same message and
  // exit code.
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

// The names in a folder, sorted.
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    // Names that begin with a dot are left out, which covers "." and ".." but hidden files as
    // well. A folder that cannot be opened gives an empty list, just as an empty one does, so the
    // tests make the folder before they ask.
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  // readdir promises no order, and callers compare the list as a whole.
  std::sort(names.begin(), names.end());
  return names;
}

// A photodiode and its reference amplifier (in mV) at 100/s, the
// photodiode's signal once more under the same label, and a temperature at
// 10/s; three stages of 10 s with gaps, each annotated: dark, blank, a
// sample at 10 %T.
std::string WriteTwoDetectors(const ScratchDir& dir, const std::string& name) {
  edfplusfile::Layout layout;
  // EDF+D allows records that do not follow on in time, which the stages at 0, 30 and 60 s need.
  layout.reserved = "EDF+D";
  // The range of 5.1 V over 65535 digital steps makes one step about 0.08 mV, fine enough to keep
  // the 1 mV ripple used below.
  edfplusfile::Signal volts{"Photodiode", "V", -0.1, 5.0, -32768, 32767, 100, "", ""};
  edfplusfile::Signal millivolts{"Reference", "mV", -100, 5000, -32768, 32767, 100, "", ""};
  edfplusfile::Signal temperature{"Temperature", "degC", 0, 50, -32768, 32767, 10, "", ""};
  // The order here fixes the channel numbers 1 to 4. Putting volts in twice gives signals 1 and 3
  // the same label, so "Photodiode" alone is ambiguous in these files while "Reference" is not.
  layout.signals = {volts, millivolts, volts, temperature};
  // The 30 must equal the number of records appended below: 3 stages of 10 records, one second
  // each.
  std::string bytes = edfplusfile::Header(layout, 30);
  const struct {
    double onset, transmittance;
    const char* label;
  } stages[] = {{0, 0, "Dark"}, {30, 100, "Blank"}, {60, 10, "Sample"}};
  std::vector<double> v(100), mv(100), t(10, 21.5);
  for (const auto& stage : stages)
    for (int s = 0; s < 10; ++s) {
      // The ripple runs from -2 to +2 mV and cancels over every 5 samples, so each stage's mean is
      // exact before rounding: dark 0.05 V, blank 4.8 V, sample 0.525 V. The sample is then (0.525
      // - 0.05) / 4.75 = 0.1 of the blank, an absorbance of 1.
      for (int i = 0; i < 100; ++i) {
        // A small ripple, so that the dark stage has samples on both sides of its mean.
        v[i] = 0.05 + 4.75 * stage.transmittance / 100 + 0.001 * ((i % 5) - 2);
        mv[i] = 1000 * v[i];
      }
      std::vector<edfplusfile::Annotation> notes;
      // Only a stage's first record carries its label, so a file has three annotations and
      // therefore three steps.
      if (s == 0) notes.push_back({stage.onset, stage.label});
      // The pointers must stand in the order of layout.signals, each to as many values as its
      // signal has per record: 100, 100, 100 and 10.
      edfplusfile::AppendRecord(layout, &bytes, stage.onset + s, {v.data(), mv.data(), v.data(), t.data()}, notes);
    }
  rectest::WriteFile(dir / name, bytes);
  return dir / name;
}

TEST(SeveralChannelsAndFiles, TwoChannelsOfThreeRecordingsOneBrokenInOneRun) {
  ScratchDir dir;
  ::mkdir((dir / "out").c_str(), 0755);
  const std::string a = WriteTwoDetectors(dir, "a.edf"), b = WriteTwoDetectors(dir, "b.edf");
  // An EDF header takes 256 bytes plus 256 for each signal, so with four signals or more a cut at
  // 700 bytes falls inside the header. The file is given between the two good ones, so a failure
  // must not stop the recording after it.
  rectest::WriteFile(dir / "broken.edf", rectest::ReadFile(a).substr(0, 700));
  // The readings after a --channel belong to that channel. The second one's are typed in its own
  // unit, mV, and mean the same levels as the first one's 0.05 and 4.8 V.
  auto r = Vxhost({"compute",
                   a,
                   dir / "broken.edf",
                   b,
                   "--channel",
                   "1",
                   "--zero-from",
                   "annotation:Dark",
                   "--hundred-from",
                   "annotation:Blank",
                   "--channel",
                   "Reference",
                   "--zero",
                   "50",
                   "--hundred",
                   "4800",
                   "--by",
                   "annotations",
                   "--out-dir",
                   dir / "out",
                   "--summary",
                   dir / "out/all.json",
                   "-j",
                   "2",
                   "--fill-gaps"},
                  dir);
  // One failed recording makes the whole run exit with 1, though the other two are finished and
  // their results kept.
  EXPECT_EQ(r.code, 1) << r.err;
  // The recordings have one-letter names, so one character after the last slash is the stem: "a"
  // gives a-absorbance.edf. The 6 signals are the 4 inputs and the 2 computed.
  for (const std::string& done : {a, b})
    EXPECT_NE(r.out.find(done + ": done; wrote " + (dir / "out") + "/" + done.substr(done.rfind('/') + 1, 1) +
                         "-absorbance.edf (EDF+C, 6 signals"),
              std::string::npos)
        << r.out;
  EXPECT_NE(r.out.find(dir / "broken.edf" + ": failed"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("vxhost compute: " + (dir / "broken.edf") + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("3 recordings: 2 computed, 1 failed"), std::string::npos) << r.out;
  // The exact list also shows that the failed recording left no partial result behind.
  EXPECT_EQ(EntriesOf(dir / "out"), (std::vector<std::string>{"a-absorbance.edf", "all.json", "b-absorbance.edf"}));

  // Every input signal, each at its rate, and the two computed ones after
  // them; the gaps filled, since each job was given --fill-gaps.
  rectest::EdfReadBack edf(dir / "out/a-absorbance.edf");
  ASSERT_GE(edf.handle, 0);
  ASSERT_EQ(edf.hdr.edfsignals, 6);
  const char* labels[] = {"Photodiode", "Reference", "Photodiode", "Temperature", "Photodiode A", "Reference A"};
  for (int k = 0; k < 6; ++k) {
    // EDF pads labels with spaces to a fixed width, so these are stripped before comparing.
    std::string label = edf.hdr.signalparam[k].label;
    while (!label.empty() && label.back() == ' ') label.pop_back();
    EXPECT_EQ(label, labels[k]);
  }
  EXPECT_EQ(edf.hdr.signalparam[3].smp_in_datarecord, 10);
  const std::vector<double> photodiode = edf.Physical(4), reference = edf.Physical(5);
  // With the gaps filled the signal runs unbroken from 0 to 70 s, 7000 samples at 100/s instead of
  // the 3000 recorded. Index divided by 100 is therefore the time in seconds.
  ASSERT_EQ(photodiode.size(), 7000u);
  EXPECT_NEAR(photodiode[6500], 1.0, 0.002);  // the sample, at 10 %T, at 65 s
  EXPECT_NEAR(reference[6500], 1.0, 0.002);
  EXPECT_NEAR(photodiode[3500], 0.0, 0.002);  // the blank

  const auto json = nlohmann::json::parse(rectest::ReadFile(dir / "out/all.json"));
  // The summary lists only the recordings that were computed; the broken one has no entry.
  ASSERT_EQ(json["files"].size(), 2u);
  for (const auto& file : json["files"]) {
    ASSERT_EQ(file["signals"].size(), 2u);
    EXPECT_EQ(file["signals"][0]["signal"], "Photodiode A");
    EXPECT_EQ(file["signals"][1]["signal"], "Reference A");
    for (const auto& signal : file["signals"]) {
      ASSERT_EQ(signal["steps"].size(), 3u);
      EXPECT_EQ(signal["steps"][2]["label"], "Sample");
      EXPECT_NEAR(signal["steps"][2]["mean"].get<double>(), 1.0, 0.001);
    }
  }
}

TEST(SeveralChannelsAndFiles, BadInputIsRefusedBeforeAnythingIsWrittenNamingTheArgument) {
  ScratchDir dir;
  ::mkdir((dir / "out").c_str(), 0755);
  ::mkdir((dir / "other").c_str(), 0755);
  const std::string a = WriteTwoDetectors(dir, "a.edf");
  const std::string same = WriteTwoDetectors(dir, "other/a.edf");
  // Without its extension this name is just ".", so the result's name would begin with a dot.
  const std::string hidden = WriteTwoDetectors(dir, "other/..edf");
  // This run has to succeed, as it makes the one-channel setup a case below needs. Its files go
  // beside "out", not into it, because each case expects that folder to be empty.
  auto made = Vxhost({"compute", a, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--save-setup",
                      dir / "one.json", "-o", dir / "one.csv"},
                     dir);
  ASSERT_EQ(made.code, 0) << made.err;
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "compute");
    return args;
  };
  std::vector<std::string> many = with({a});
  // 33 is one more than the limit. Every channel gets complete readings, so that the number of
  // channels is the only thing to refuse.
  for (int k = 0; k < 33; ++k) many.insert(many.end(), {"--channel", "1", "--zero", "0.05", "--hundred", "4.8"});
  many.insert(many.end(), {"-o", dir / "out/x.edf"});
  // Each case is meant to have a single fault, with the rest of its arguments usable, so the
  // message can be tied to it. The "what" text serves only to name the case when a check fails.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string says;
  } cases[] = {
      {"a label that several signals have",
       with({a, "--channel", "Photodiode", "--zero", "0.05", "--hundred", "4.8", "-o", dir / "out/x.edf"}), 1,
       a + ": --channel 'Photodiode': signals 1 and 3 have that label; give the one you mean by its number"},
      {"a channel at another rate",
       with({a, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--channel", "Temperature", "--zero", "0",
             "--hundred", "50", "-o", dir / "out/x.csv"}),
       1, "--channel 4 runs at another rate than --channel 1 ('Photodiode', 100/s)"},
      {"an --out-dir that does not exist",
       with({a, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--out-dir", dir / "none"}), 2,
       "--out-dir '" + (dir / "none") + "' is not a folder that exists"},
      {"a recording given twice",
       with({a, dir / "./a.edf", "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--out-dir", dir / "out"}), 2,
       "the recording '" + (dir / "./a.edf") + "' is given twice (also as '" + a + "')"},
      {"two recordings of one name",
       with({a, same, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--out-dir", dir / "out"}), 2,
       "have the same name, so both results would be " + (dir / "out") + "/a-absorbance.edf"},
      {"a result that would be a hidden file",
       with({a, hidden, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--out-dir", dir / "out"}), 2,
       "the recording '" + hidden + "' would give the result '.-absorbance.edf', a hidden file"},
      {"a plot whose name says no format it can be written in",
       with({a, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--plot", dir / "p.gif", "-o",
             dir / "out/x.edf"}),
       2, "--plot '" + (dir / "p.gif") + "': the name must end in .png, .svg or .pdf"},
      {"a setup file for fewer channels",
       with({a, "--channel", "1", "--channel", "2", "--setup", dir / "one.json", "-o", dir / "out/x.edf"}), 1,
       dir / "one.json" + ": sets up 1 channel with the function, and this run computes 2"},
      {"more channels than the store holds", many, 1,
       "33 --channel options; the host's store holds the computed "
       "channels of one run, 32 at most"},
  };
  for (const auto& c : cases) {
    // The full command line is built here, so the program's own path goes in front. It is inserted
    // into a copy, since the cases are const.
    auto r = rectest::Run(
        [&] {
          std::vector<std::string> argv = c.args;
          argv.insert(argv.begin(), VXHOST_EXE);
          return argv;
        }(),
        dir);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    // All cases share this folder, so it is looked at after each one: a file written by mistake is
    // reported with the case that wrote it, and would fail the later ones too.
    EXPECT_TRUE(EntriesOf(dir / "out").empty()) << c.what;
  }
}

TEST(SetupUnits, ASetupMadeInMillivoltsConvertsToVoltsAndOneInDegreesIsRefused) {
  ScratchDir dir;
  const std::string a = WriteTwoDetectors(dir, "a.edf");
  auto mv = Vxhost({"compute", a, "--channel", "Reference", "--zero", "50", "--hundred", "4800", "--save-setup",
                    dir / "mv.json", "-o", dir / "mv.csv"},
                   dir);
  ASSERT_EQ(mv.code, 0) << mv.err;
  auto volts =
      Vxhost({"compute", a, "--channel", "Photodiode A", "--setup", dir / "mv.json", "-o", dir / "v.csv"}, dir);
  EXPECT_EQ(volts.code, 1);  // no such label: the computed one is not an input signal
  volts = Vxhost({"compute", a, "--channel", "1", "--setup", dir / "mv.json", "-o", dir / "v.csv"}, dir);
  ASSERT_EQ(volts.code, 0) << volts.err;
  EXPECT_NE(volts.out.find("the setup's readings were made in mV and converted to V: 0 %T = 50 mV -> 0.05 V, 100 %T = "
                           "4800 mV -> 4.8 V"),
            std::string::npos)
      << volts.out;
  const std::vector<double> fromVolts = Outputs(rectest::ReadFile(dir / "v.csv"));
  const std::vector<double> fromMillivolts = Outputs(rectest::ReadFile(dir / "mv.csv"));
  ASSERT_EQ(fromVolts.size(), fromMillivolts.size());
  // The first 1000 samples are the dark stage, whose absorbances are noise or missing. A stride of
  // 97 is not a multiple of the ripple's 5, so the samples picked meet it at different points.
  for (size_t i = 1000; i < fromVolts.size(); i += 97) EXPECT_NEAR(fromVolts[i], fromMillivolts[i], 0.001) << i;

  auto degrees = Vxhost({"compute", a, "--channel", "Temperature", "--zero", "10", "--hundred", "40", "--save-setup",
                         dir / "degC.json", "-o", dir / "t.csv"},
                        dir);
  // A temperature channel can be computed and its setup saved; the refusal comes only when that
  // setup is used on a source in another unit.
  ASSERT_EQ(degrees.code, 0) << degrees.err;
  auto refused = Vxhost({"compute", a, "--channel", "1", "--setup", dir / "degC.json", "-o", dir / "r.csv"}, dir);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(
      refused.err.find(dir / "degC.json" + " was made on a source in degC, and 'Photodiode' is in V; its readings "
                                           "do not convert"),
      std::string::npos)
      << refused.err;
  EXPECT_FALSE(rectest::Exists(dir / "r.csv"));
}

TEST(CalibrationWarnings, AreSaidButDoNotStopTheJobAndReversedReadingsAreNotedOnce) {
  ScratchDir dir;
  const std::string a = WriteTwoDetectors(dir, "a.edf");
  // Channel 1 has its two readings the wrong way round, and channel 2 has a 100 %T reading of 6000
  // mV where its signal ends at 5000 mV.
  auto r = Vxhost({"compute", a, "--channel", "1", "--zero", "4.8", "--hundred", "0.05", "--channel", "2", "--zero",
                   "4800", "--hundred", "6000", "--decimals", "0", "-o", dir / "w.csv"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // Counts the places where the text occurs in the error output, so a warning said twice is told
  // apart from one said once.
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = r.err.find(what); at != std::string::npos; at = r.err.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("the 0 %T reading lies above the 100 %T reading"), 1u) << r.err;
  EXPECT_EQ(count("the 100 %T reading, 6000 mV, lies outside 'Reference''s physical range -100 .. 5000 mV"), 1u)
      << r.err;
  // This one may be said more than once, unlike the two above.
  EXPECT_GE(count("--decimals 0 shows absorbance in whole units"), 1u) << r.err;
  EXPECT_TRUE(rectest::Exists(dir / "w.csv"));
}

// A spreadsheet's CSV as a person exports it, computed by the column's
// name without its unit; one without a time column with the rate given.
TEST(SpreadsheetCsv, ComputesByTheColumnsNameAndTakesTheRateItIsTold) {
  ScratchDir dir;
  // The file begins with a UTF-8 byte order mark and uses semicolons between columns, so that a
  // comma can be the decimal sign; its lines end in CR LF.
  std::string text = "\xEF\xBB\xBFTime (s);Photodiode (mV)\r\n";
  for (int i = 0; i < 300; ++i) {
    char row[64];
    // Time is written with a decimal comma too: i = 105 gives "1,05". The value changes once a
    // second, at rows 100 and 200, so the ranges 0:1 and 1:2 each cover one steady level.
    std::snprintf(row, sizeof row, "%d,%02d;%s\r\n", i / 100, i % 100, i < 100 ? "12,5" : i < 200 ? "900,5" : "101,3");
    text += row;
  }
  rectest::WriteFile(dir / "export.csv", text);
  auto r = Vxhost({"compute", dir / "export.csv", "--channel", "Photodiode", "--zero-from", "0:1", "--hundred-from",
                   "1:2", "--by", "1", "-o", dir / "out.csv"},
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // No rate was given, so it comes from the time column: rows 0.01 s apart make 100/s. The unit is
  // split off the column's name in the same way.
  EXPECT_NE(r.out.find("signal 1 'Photodiode' (mV) at 100/s"), std::string::npos) << r.out;
  EXPECT_NE(rectest::ReadFile(dir / "out.csv").find("time (s),block,Photodiode (mV),absorbance (AU)"),
            std::string::npos);
  // %T of the last second: 100 x (101.3 - 12.5) / (900.5 - 12.5) = 10.
  EXPECT_NE(r.out.find("     2.000      3.000       100     1.000"), std::string::npos) << r.out;

  // Bare numbers, with no column line and no times, leave nothing to work out a rate from.
  rectest::WriteFile(dir / "plain.tsv", "12.5\n900.5\n101.3\n");
  r = Vxhost({"info", dir / "plain.tsv"}, dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("has no time column"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("give --rate R"), std::string::npos) << r.err;
  // The same file is accepted once the rate is given, so the missing rate was the only obstacle.
  r = Vxhost({"info", dir / "plain.tsv", "--rate", "4"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("at 4/s"), std::string::npos) << r.out;
}

}  // namespace
