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

struct Result {
  int code = -1;
  std::string out, err;
};

// The program in a child process, in folder `dir`, its output captured.
Result RunIn(const std::vector<std::string>& argv, const std::string& dir,
           const std::vector<std::string>& environment = {}) {
  const std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

Result RunSetup(const Scratch& dir, const std::string& script, const std::string& select,
             const std::string& saveAs) {
  std::vector<std::string> argv = {VXHOST_EXE, "setup", kExample, "--channel", "1", "--select", select,
                                   "--script", script};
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
  const Result padded = Script(dir, "padded.script", "type 0.050 V\nkey down\ntype 4.800 V\nchoose 15 2\nstep 17 up\nitem 1\n",
                               "padded.setup");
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
