// What a user does with the setup dialog, run as a person runs it: `vxhost
// setup --script` on the example recording with the scripts of examples/,
// then `vxhost compute --setup` with the file it wrote; and the README's
// pictures, rendered again and compared with the committed ones.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "dialog_pictures.h"
#include "toolbox/fp.h"
#include "toolbox/tbhost.h"

namespace {

const std::string kRoot = VX_SOURCE_DIR;
const std::string kExample = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";

// A CSV result without its leading comment lines.
std::string Rows(const std::string& csv) {
  size_t at = 0;
  while (at < csv.size() && csv[at] == '#') {
    const size_t end = csv.find('\n', at);
    if (end == std::string::npos) return std::string();
    at = end + 1;
  }
  return csv.substr(at);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A folder of its own for each test, removed with what is in it.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/dialog_runs.XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~Scratch() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

using Result = testsupport::ChildResult;

// The program in a child process, in folder `dir`, its output captured.
Result RunIn(const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& environment = {}) {
  return testsupport::RunChild(argv, testsupport::ChildOptions{dir, dir, environment});
}

Result RunSetup(const Scratch& dir, const std::string& script, const std::string& select, const std::string& saveAs) {
  std::vector<std::string> argv = {VXHOST_EXE, "setup", kExample,   "--channel", "1",
                                   "--select", select,  "--script", script};
  if (!saveAs.empty()) argv.insert(argv.end(), {"--save-setup", dir / saveAs});
  return RunIn(argv, dir.path());
}

Result Script(const Scratch& dir, const std::string& name, const std::string& text, const std::string& saveAs) {
  std::ofstream(dir / name) << text;
  return RunSetup(dir, dir / name, "0:40", saveAs);
}

// The block means of `vxhost compute`'s summary, block by block.
std::vector<double> BlockMeans(const std::string& summary) {
  std::vector<double> means;
  std::istringstream lines(summary);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    // A step's row: start, end, samples, mean, ... (one step per block group).
    double start, end, mean;
    long samples;
    if (fields >> start >> end >> samples >> mean) means.push_back(mean);
  }
  return means;
}

Result Compute(const Scratch& dir, const std::string& setup, const std::string& output) {
  return RunIn({VXHOST_EXE, "compute", kExample, "--channel", "1", "--setup", dir / setup, "-o", dir / output},
               dir.path());
}

// The calibration's offset and scale from a setup file: the 80-bit values
// at bytes 2 and 12 of the disk record that the file keeps as hex.
void OffsetAndScale(const std::string& file, double* offset, double* scale) {
  const std::string key = "\"block\": \"";
  const std::size_t at = file.find(key);
  ASSERT_NE(at, std::string::npos) << file;
  std::vector<unsigned char> bytes;
  for (std::size_t i = at + key.size(); i + 1 < file.size() && file[i] != '"'; i += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoi(file.substr(i, 2), nullptr, 16)));
  ASSERT_GE(bytes.size(), 22u);
  extended80 x;
  std::memcpy(&x, &bytes[2], sizeof x);
  *offset = x80tod(&x);
  std::memcpy(&x, &bytes[12], sizeof x);
  *scale = x80tod(&x);
}

TEST(ExampleRuns, RangeMeansThenOkGiveTheExamplesAbsorbances) {
  Scratch dir;
  const Result setup = RunSetup(dir, kRoot + "/examples/setup-from-ranges.script", "0:40", "ranges.setup");
  ASSERT_EQ(setup.code, 0) << setup.err;
  EXPECT_NE(setup.out.find("absorbance (A), 3 decimals"), std::string::npos) << setup.out;
  // The means keep the digits the entry holds (the dark one without its
  // unit, which would not fit), not the 3 decimals of the signal's old
  // full-scale rule.
  EXPECT_NE(setup.out.find("0 %T         0.04995373\n"), std::string::npos) << setup.out;
  EXPECT_NE(setup.out.find("100 %T       4.800036 V\n"), std::string::npos) << setup.out;
  const Result compute = Compute(dir, "ranges.setup", "ranges.csv");
  ASSERT_EQ(compute.code, 0) << compute.err;
  const std::vector<double> means = BlockMeans(compute.out);
  ASSERT_EQ(means.size(), 5u) << compute.out;
  const double expected[] = {0.000, 0.301, 1.000, 2.000};  // blocks 2 to 5
  for (int b = 0; b < 4; ++b) EXPECT_NEAR(means[b + 1], expected[b], 0.005) << "block " << b + 2;
}

TEST(ExampleRuns, TypingTheButtonsTextsGivesTheSameFileAndShortReadingsTheSameLine) {
  Scratch dir;
  ASSERT_EQ(RunSetup(dir, kRoot + "/examples/setup-from-ranges.script", "0:40", "ranges.setup").code, 0);
  const Result typed = RunSetup(dir, kRoot + "/examples/setup-typed.script", "0:40", "typed.setup");
  ASSERT_EQ(typed.code, 0) << typed.err;
  EXPECT_EQ(ReadFile(dir / "typed.setup"), ReadFile(dir / "ranges.setup"));

  // The same number typed shorter, and without its unit, is the same reading.
  const Result padded = Script(
      dir, "padded.script", "type 0.050 V\nkey down\ntype 4.800 V\nchoose 15 2\nstep 17 up\nitem 1\n", "padded.setup");
  ASSERT_EQ(padded.code, 0) << padded.err;
  const Result shorter =
      Script(dir, "short.script", "type 0.05\nkey down\ntype 4.8\nchoose 15 2\nstep 17 up\nitem 1\n", "short.setup");
  ASSERT_EQ(shorter.code, 0) << shorter.err;
  double offsetA, scaleA, offsetB, scaleB;
  OffsetAndScale(ReadFile(dir / "padded.setup"), &offsetA, &scaleA);
  OffsetAndScale(ReadFile(dir / "short.setup"), &offsetB, &scaleB);
  EXPECT_NEAR(offsetB, offsetA, 1e-9);
  EXPECT_NEAR(scaleB, scaleA, 1e-9);
  EXPECT_NEAR(scaleA, 100.0 / 4.75, 1e-9);
  ASSERT_EQ(Compute(dir, "padded.setup", "padded.csv").code, 0);
  ASSERT_EQ(Compute(dir, "short.setup", "short.csv").code, 0);
  // The results' comment lines quote the readings as typed; the rows must agree.
  EXPECT_EQ(Rows(ReadFile(dir / "short.csv")), Rows(ReadFile(dir / "padded.csv")));
}

// A script of 10^5 drag steps, to and fro across the whole plot, fits in
// the default limit of dialog time and runs to its end: the ranges it then
// takes give the file the example's script gives.
TEST(ExampleRuns, ALongDragScriptRunsToItsEndWithinTheDefaultLimit) {
  Scratch dir;
  ASSERT_EQ(RunSetup(dir, kRoot + "/examples/setup-from-ranges.script", "0:40", "ranges.setup").code, 0);
  constexpr int kDrags = 279, kStepsPerDrag = 359;  // the plot is 360 columns wide
  static_assert(kDrags * kStepsPerDrag > 100000);
  std::string text;
  for (int i = 0; i < kDrags; ++i) text += i % 2 == 0 ? "drag 22 0 1\n" : "drag 22 1 0\n";
  text += ReadFile(kRoot + "/examples/setup-from-ranges.script");
  const Result r = Script(dir, "long.script", text, "long.setup");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "long.setup"), ReadFile(dir / "ranges.setup"));
}

TEST(ExampleRuns, TypingAfterARangeMeanReplacesTheReading) {
  Scratch dir;
  // Each button puts the range's mean in its entry; what is typed next
  // stands alone as the reading, without the mean before it.
  const Result r = Script(dir, "retyped.script",
                          "drag 22 0.05 0.45\nitem 6\ntype 0.07\n"
                          "drag 22 0.55 0.95\nitem 10\ntype 4.9 V\nitem 1\n",
                          "retyped.setup");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("0 %T         0.07\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("100 %T       4.9 V\n"), std::string::npos) << r.out;
  double offset, scale;
  OffsetAndScale(ReadFile(dir / "retyped.setup"), &offset, &scale);
  EXPECT_NEAR(scale, 100.0 / (4.9 - 0.07), 1e-9);
  EXPECT_NEAR(offset, -0.07 * 100.0 / (4.9 - 0.07), 1e-9);
}

TEST(ExampleRuns, ReadingsTypedInMillivoltsOnASignalInVoltsGiveTheVoltsLine) {
  Scratch dir;
  const Result volts = Script(dir, "volts.script", "type 0.05 V\nkey down\ntype 4.8 V\nitem 1\n", "volts.setup");
  ASSERT_EQ(volts.code, 0) << volts.err;
  const Result milli = Script(dir, "milli.script", "type 50 mV\nkey down\ntype 4800mV\nitem 1\n", "milli.setup");
  ASSERT_EQ(milli.code, 0) << milli.err;
  EXPECT_NE(milli.out.find("0 %T         50 mV"), std::string::npos) << milli.out;
  EXPECT_NE(milli.out.find("usable calibration"), std::string::npos) << milli.out;
  double offsetV, scaleV, offsetM, scaleM;
  OffsetAndScale(ReadFile(dir / "volts.setup"), &offsetV, &scaleV);
  OffsetAndScale(ReadFile(dir / "milli.setup"), &offsetM, &scaleM);
  EXPECT_EQ(offsetM, offsetV);
  EXPECT_EQ(scaleM, scaleV);
  ASSERT_EQ(Compute(dir, "volts.setup", "volts.csv").code, 0);
  const Result compute = Compute(dir, "milli.setup", "milli.csv");
  ASSERT_EQ(compute.code, 0) << compute.err;
  EXPECT_EQ(Rows(ReadFile(dir / "milli.csv")), Rows(ReadFile(dir / "volts.csv")));
  // A unit that is no form of volts is refused as before: OK stays disabled.
  const Result amps = Script(dir, "amps.script", "type 50 mA\nkey down\ntype 4.8\nitem 1\n", "amps.setup");
  EXPECT_EQ(amps.code, 1) << amps.out;
  EXPECT_FALSE(Exists(dir / "amps.setup"));
}

TEST(ExampleRuns, TheDisplayRangeChosenOnOkIsPrintedKeptAndUsed) {
  Scratch dir;
  // The output view, one click on the scale's upper half (zooming out by
  // two about the middle of the preset -0.2 .. 3.0 A), then OK.
  const Result zoomed =
      Script(dir, "zoom.script", "type 0.050 V\nkey down\ntype 4.800 V\nchoose 15 2\nitem 30\nclick 410 200\nitem 1\n",
             "zoomed.setup");
  ASSERT_EQ(zoomed.code, 0) << zoomed.err;
  EXPECT_NE(zoomed.out.find("\ndisplay range -1.8 .. 4.6 A\n"), std::string::npos) << zoomed.out;
  EXPECT_NE(ReadFile(dir / "zoomed.setup")
                .find("\"display_range\": {\n        \"low\": -1.8,\n        \"high\": 4.6,\n"
                      "        \"unit\": \"A\""),
            std::string::npos)
      << ReadFile(dir / "zoomed.setup");
  const Result info = RunIn({VXHOST_EXE, "setup-info", dir / "zoomed.setup"}, dir.path());
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("  display range -1.8 .. 4.6 A\n"), std::string::npos) << info.out;

  // Opened again with the file, OK in the source view keeps the range.
  std::ofstream(dir / "ok.script") << "item 1\n";
  const Result again = RunIn({VXHOST_EXE, "setup", kExample, "--channel", "1", "--select", "0:40", "--setup",
                              dir / "zoomed.setup", "--script", dir / "ok.script", "--save-setup", dir / "again.setup"},
                             dir.path());
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("\ndisplay range -1.8 .. 4.6 A\n"), std::string::npos) << again.out;
  EXPECT_EQ(ReadFile(dir / "again.setup"), ReadFile(dir / "zoomed.setup"));

  // Typed readings in the source view set no range: none is printed as set
  // or kept.
  const Result plain = Script(dir, "plain.script", "type 0.05\nkey down\ntype 4.8\nitem 1\n", "plain.setup");
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_NE(plain.out.find("display range not set"), std::string::npos) << plain.out;
  EXPECT_EQ(ReadFile(dir / "plain.setup").find("display_range"), std::string::npos);

  const Result plot = RunIn({VXHOST_EXE, "compute", kExample, "--channel", "1", "--setup", dir / "zoomed.setup", "-o",
                             dir / "zoomed.csv", "--plot", dir / "zoomed.png"},
                            dir.path());
  ASSERT_EQ(plot.code, 0) << plot.err;
  // The same calibration without a display range fits the axis to the
  // values instead: the pictures differ.
  const Result fitted =
      RunIn({VXHOST_EXE, "compute", kExample, "--channel", "1", "--zero", "0.050 V", "--hundred", "4.800 V", "--output",
             "absorbance", "--decimals", "2", "-o", dir / "fitted.csv", "--plot", dir / "fitted.png"},
            dir.path());
  ASSERT_EQ(fitted.code, 0) << fitted.err;
  EXPECT_TRUE(Rows(ReadFile(dir / "fitted.csv")) == Rows(ReadFile(dir / "zoomed.csv"))) << "the same results";
  EXPECT_TRUE(ReadFile(dir / "fitted.png") != ReadFile(dir / "zoomed.png")) << "but other axes";
}

TEST(ExampleRuns, ADefaultChannelOpensInTransmittanceWithTwoDecimals) {
  Scratch dir;
  const Result r = Script(dir, "defaults.script", "type 0.05\nkey down\ntype 4.8\nitem 1\n", "");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("transmittance (%T), 2 decimals"), std::string::npos) << r.out;
}

TEST(ExampleRuns, CancelWritesNothing) {
  Scratch dir;
  const Result r = RunSetup(dir, kRoot + "/examples/setup-cancel.script", "0:40", "cancel.setup");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("cancelled; nothing written"), std::string::npos) << r.out;
  EXPECT_FALSE(Exists(dir / "cancel.setup"));
}

TEST(ExampleRuns, OkWithARefusedCalibrationIsNoOk) {
  Scratch dir;
  // Equal readings: the host refuses them and OK stays disabled, so the
  // script ends with the dialog still open.
  const Result r = Script(dir, "equal.script", "type 1\nkey down\ntype 1\nitem 1\nkey return\n", "equal.setup");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_FALSE(Exists(dir / "equal.setup"));
}

// ---- The README's pictures ---------------------------------------------------

TEST(DialogPictures, TheScenesLookAsThePicturesInDocs) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  Scratch dir;
  const Result r = RunIn({"/bin/bash", kRoot + "/scripts/make-dialog-pictures.sh", dir.path()}, dir.path(),
                         {"BUILD_DIR=" VX_BUILD_DIR});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* name : {"setup-source-view.png", "setup-output-view.png"}) {
    SCOPED_TRACE(name);
    ExpectSamePicture(dir / name, kRoot + "/docs/" + name, std::string(VX_OUTPUT_DIR) + "/" + name);
  }
}

}  // namespace
