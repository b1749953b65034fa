// `vxhost record` as a person runs it: a fast replay against `vxhost
// compute`, a kill at a random moment, the setup dialog opened mid-recording,
// lines on standard input and on a pseudo-terminal standing in for a serial
// port, and the files it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "edf_plus_file.h"
#include "edf_read_back.h"
#include "run_vxhost.h"
#include "test_files.h"

namespace {

using rectest::ScratchDir;

// Runs the vxhost program as a child process in a scratch folder and judges it by exit code,
// printed text and the file it leaves, read back through EDFlib. Tests that only need the finished
// run wait for it through rectest::Vxhost or RunChild; those that kill, unplug or limit the child
// use Start, which returns at once and leaves the waiting to them. Expected samples mostly come
// from a second run, either compute on the same source or a simulation with the same seed, so the
// two command lines must agree in their readings.
const std::string kExample = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A 4-signal 1 kHz recording of `seconds` 1 s records: a photometer whose
// %T steps through 100, 50, 10 and 1 with noise, and three other signals.
std::string FourSignals(const ScratchDir& dir, int seconds) {
  edfplusfile::Layout layout;
  layout.reserved = "EDF+C";
  layout.startDate = "01.05.24";
  layout.startTime = "10.00.00";
  const char* labels[] = {"Photometer", "Lamp", "Temperature", "Stirrer"};
  // The physical ranges leave room for what the loop below writes: the photometer stays near 0.05
  // to 4.8 V inside -0.1 to 5, and the temperature inside 15 to 40 even after 600 records.
  const double lows[] = {-0.1, 0, 15, 0}, highs[] = {5, 10, 40, 1200};
  for (int k = 0; k < 4; ++k) {
    edfplusfile::Signal s;
    s.label = labels[k];
    s.unit = k == 3 ? "rpm" : "V";
    s.physicalMin = lows[k];
    s.physicalMax = highs[k];
    s.samplesPerRecord = 1000;
    layout.signals.push_back(s);
  }
  std::string bytes = edfplusfile::Header(layout, seconds);
  // The fixed seed repeats the same noise from run to run, so a failure can be reproduced.
  std::mt19937 noise(7);
  std::normal_distribution<double> volts(0, 0.002);
  std::vector<std::vector<double>> rows(4, std::vector<double>(1000));
  // The cycle starts with 0 %, a dark stretch, before the four steps of light.
  const double percent[] = {0, 100, 50, 10, 1};
  for (int r = 0; r < seconds; ++r) {
    for (int i = 0; i < 1000; ++i) {
      // 0 % is 0.05 V and 100 % is 4.8 V, the readings the tests pass as --zero and --hundred.
      // Each level lasts five records: at r = 12, (12 / 5) % 5 = 2 picks 50 %, which is 0.05 +
      // 2.375 = 2.425 V before the noise.
      rows[0][static_cast<size_t>(i)] = 0.05 + 4.75 * percent[(r / 5) % 5] / 100 + volts(noise);
      rows[1][static_cast<size_t>(i)] = 5 + 0.001 * i;
      rows[2][static_cast<size_t>(i)] = 20 + 0.01 * r;
      rows[3][static_cast<size_t>(i)] = 600 + (i % 7);
    }
    edfplusfile::AppendRecord(layout, &bytes, r, {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()});
  }
  const std::string path = dir / "four.edf";
  rectest::WriteFile(path, bytes);
  return path;
}

TEST(RecordCommand, AReplayAtATousandTimesKeepsUpAndEqualsComputeSampleForSample) {
  ScratchDir dir;
  const std::string source = FourSignals(dir, 120);
  const rectest::Result rec = rectest::Vxhost({"record", "--from", source, "--speed", "1000", "--channel", "Photometer",
                                               "--zero", "0.05", "--hundred", "4.8", "-o", dir / "live.edf"},
                                              dir);
  ASSERT_EQ(rec.code, 0) << rec.err;
  // 120 records of 1000 samples; a smaller number would mean that the replay outran the recorder.
  EXPECT_TRUE(Has(rec.out, "120000 samples")) << rec.out;
  const rectest::Result comp = rectest::Vxhost(
      {"compute", source, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "-o", dir / "offline.edf"}, dir);
  ASSERT_EQ(comp.code, 0) << comp.err;
  rectest::EdfReadBack live(dir / "live.edf"), offline(dir / "offline.edf");
  ASSERT_GE(live.handle, 0) << "EDFlib refuses the cleanly stopped recording";
  ASSERT_GE(offline.handle, 0);
  // The four source signals and the computed one, which therefore sits at index 4. EDFlib leaves
  // the annotation signal out of this count.
  ASSERT_EQ(live.hdr.edfsignals, 5);
  ASSERT_EQ(offline.hdr.edfsignals, 5);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(live.Digital(k), offline.Digital(k)) << "signal " << k + 1;
  EXPECT_STREQ(live.hdr.signalparam[4].label, offline.hdr.signalparam[4].label);
  EXPECT_DOUBLE_EQ(live.hdr.signalparam[4].phys_min, offline.hdr.signalparam[4].phys_min);
  const std::vector<double> a = live.Physical(4), b = offline.Physical(4);
  ASSERT_EQ(a.size(), b.size());
  // One digital step is the physical range divided by the digital range. The factor 1.0001 below
  // only leaves room for rounding in the floating-point arithmetic.
  const double step = (live.hdr.signalparam[4].phys_max - live.hdr.signalparam[4].phys_min) /
                      (live.hdr.signalparam[4].dig_max - live.hdr.signalparam[4].dig_min);
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  EXPECT_LE(worst, step * 1.0001) << "the computed channel within one digital step";
}

TEST(RecordCommand, FilledPausesMakeAContinuousFileOfRecordsMarkedAsNotRecorded) {
  ScratchDir dir;
  const rectest::Result rec =
      rectest::Vxhost({"record", "--from", kExample, "--speed", "1000", "--fill-gaps", "--channel", "1", "--zero",
                       "0.05", "--hundred", "4.8", "-o", dir / "filled.edf"},
                      dir);
  ASSERT_EQ(rec.code, 0) << rec.err;
  // EDFlib reads no EDF+D: the source's samples from compute's continuous
  // copy, its gaps filled as the recording's pauses are.
  const rectest::Result comp = rectest::Vxhost({"compute", kExample, "--channel", "1", "--zero", "0.05", "--hundred",
                                                "4.8", "--fill-gaps", "-o", dir / "joined.edf"},
                                               dir);
  ASSERT_EQ(comp.code, 0) << comp.err;
  rectest::EdfReadBack filled(dir / "filled.edf"), source(dir / "joined.edf");
  ASSERT_GE(filled.handle, 0) << "EDFlib refuses the filled file (it refuses EDF+D)";
  ASSERT_GE(source.handle, 0);
  // Five stretches of 10 s, 30 s apart: 130 records, 80 of them the pauses'.
  ASSERT_EQ(filled.hdr.datarecords_in_file, 130);
  const std::vector<int> a = filled.Digital(0), b = source.Digital(0);
  // Each group starts 30 s x 100 samples = 3000 after the one before: 1000 recorded samples, then
  // 2000 of pause. Group index 2 is recorded at 6000 to 6999 and paused at 7000 to 8999.
  for (int group = 0; group < 5; ++group) {
    EXPECT_TRUE(std::equal(b.begin() + 3000 * group, b.begin() + 3000 * group + 1000, a.begin() + 3000 * group))
        << "group " << group + 1 << " where it was recorded";
    // The file ends with the fifth group, so only the first four have a pause behind them.
    if (group < 4) {
      // Filled samples hold the signal's digital minimum.
      EXPECT_TRUE(std::all_of(a.begin() + 3000 * group + 1000, a.begin() + 3000 * (group + 1),
                              [&](int v) { return v == filled.hdr.signalparam[0].dig_min; }))
          << "the pause after group " << group + 1;
    }
  }
  // EDFlib gives durations in units of 100 ns, so 200000000 is 20 s.
  int padding = 0;
  for (const auto& n : filled.Annotations())
    padding += std::string(n.annotation) == "BAD_padding, not recorded" && n.duration_l == 200000000;
  EXPECT_EQ(padding, 4) << "each 20 s pause marked";
}

TEST(RecordCommand, RealRecordingsReplayedEqualComputeLevelForLevel) {
  for (const char* name : {"short_psg.edf", "short_psg.bdf"}) {
    SCOPED_TRACE(name);
    SKIP_WITHOUT_SHARED_DATA(name);
    ScratchDir dir;
    // The output takes the source's format, so that levels can be compared directly: BDF samples
    // have 24 bits and EDF samples 16.
    const std::string out = std::string("out.") + (std::string(name).find(".bdf") != std::string::npos ? "bdf" : "edf");
    // Readings that are no levels: the host maps each onto its nearest level.
    const std::vector<std::string> readings = {"--channel", "1", "--zero", "-100", "--hundred", "100"};
    std::vector<std::string> rec = {"record", "--from", rectest::SharedData(name), "--speed", "1000"};
    std::vector<std::string> comp = {"compute", rectest::SharedData(name)};
    // Both commands get the same readings; a difference in the files then comes from the live path
    // and not from the setup.
    rec.insert(rec.end(), readings.begin(), readings.end());
    comp.insert(comp.end(), readings.begin(), readings.end());
    rec.insert(rec.end(), {"-o", dir / ("live-" + out)});
    comp.insert(comp.end(), {"-o", dir / ("offline-" + out)});
    const rectest::Result r = rectest::Vxhost(rec, dir), c = rectest::Vxhost(comp, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(c.code, 0) << c.err;
    rectest::EdfReadBack live(dir / ("live-" + out)), offline(dir / ("offline-" + out));
    ASSERT_GE(live.handle, 0);
    ASSERT_GE(offline.handle, 0);
    ASSERT_EQ(live.hdr.edfsignals, offline.hdr.edfsignals);
    // The loop runs over the computed channel too, and here its levels must be identical, with no
    // step of tolerance.
    for (int k = 0; k < live.hdr.edfsignals; ++k) EXPECT_EQ(live.Digital(k), offline.Digital(k)) << "signal " << k + 1;
  }
}

// A child that runs until killed, its output in the scratch folder; with
// fileLimit, no file it writes may grow past that many bytes.
pid_t Start(const std::vector<std::string>& args, const ScratchDir& dir, long fileLimit = 0) {
  // Parent and child both go on from here: the child turns itself into vxhost, the parent skips
  // the block and returns.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (fileLimit > 0) {
      // Set after the fork, the limit binds the child alone, and it stays in force across execv.
      struct rlimit limit = {static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Opened before the closing loop below; the copies on 1 and 2 survive it because it starts at
    // 3. Tests read this file for the messages once the child has ended.
    const int out = ::open((dir / ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // Nothing of the test's own: a terminal's master kept open here would
    // never let the recording see its device go.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // The pointers lead into the strings of args, which outlive the call to execv; the const_cast
    // only satisfies its signature.
    std::vector<char*> argv{const_cast<char*>(VXHOST_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv needs the closing null pointer. It returns only on failure, and _exit then ends the
    // child with 127 without running the exit handlers it inherited from the test process.
    argv.push_back(nullptr);
    ::execv(VXHOST_EXE, argv.data());
    ::_exit(127);
  }
  // The caller has to collect the child with waitpid, which also tells whether it exited or died
  // of a signal.
  return pid;
}

TEST(RecordCommand, AKillAtARandomMomentLeavesEveryCompleteRecordReadableAndRecoverable) {
  ScratchDir dir;
  const std::vector<std::string> sim = {"--from",    "sim", "--seed", "3",    "--speed",   "25",
                                        "--channel", "1",   "--zero", "0.05", "--hundred", "4.8"};
  // The killed run has no --duration, so it cannot end by itself before the signal; the reference
  // stops at 90 s.
  std::vector<std::string> killed = {"record"}, whole = {"record"};
  killed.insert(killed.end(), sim.begin(), sim.end());
  whole.insert(whole.end(), sim.begin(), sim.end());
  killed.insert(killed.end(), {"-o", dir / "killed.edf"});
  whole.insert(whole.end(), {"--duration", "90", "-o", dir / "whole.edf"});
  // 300 to 2799 ms. At 25 times real time that is at most about 70 s of simulated time, so the
  // killed file stays shorter than the 90 s reference, and at least 7.5 s less the start-up,
  // enough for a first record.
  const int delay = std::random_device{}() % 2500 + 300;
  // The delay goes into the failure message, since it differs from run to run.
  SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
  const pid_t pid = Start(killed, dir);
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Shows that the child was still recording when the signal came and had not exited on an error
  // of its own.
  ASSERT_TRUE(WIFSIGNALED(status));

  // Before the repair, info must already read the file and point to the command that repairs it.
  const rectest::Result info = rectest::Vxhost({"info", dir / "killed.edf"}, dir);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_TRUE(Has(info.out, "vxhost recover")) << info.out;
  {
    rectest::EdfReadBack strict(dir / "killed.edf");
    EXPECT_LT(strict.handle, 0) << "EDFlib took a recording that was not closed";
  }
  const rectest::Result recover = rectest::Vxhost({"recover", dir / "killed.edf"}, dir);
  ASSERT_EQ(recover.code, 0) << recover.err;
  ASSERT_EQ(rectest::Vxhost(whole, dir).code, 0);
  rectest::EdfReadBack after(dir / "killed.edf"), reference(dir / "whole.edf");
  ASSERT_GE(after.handle, 0) << "EDFlib refuses the recovered file";
  ASSERT_GE(reference.handle, 0);
  ASSERT_GE(after.hdr.datarecords_in_file, 1);
  // The killed file being the shorter one also keeps the std::equal below inside the reference.
  ASSERT_LT(after.hdr.datarecords_in_file, reference.hdr.datarecords_in_file);
  // The same seed: every record before the kill is the whole run's.
  for (int k = 0; k < 2; ++k) {
    // Signal 0 is the simulated photometer and signal 1 the computed channel, so the computed
    // values survive the kill as well.
    const std::vector<int> a = after.Digital(k), b = reference.Digital(k);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << "signal " << k + 1;
  }
}

// Sets the channel up over the simulation's dark and blank stretches
// (0 to 20 s), the readings typed as the buttons would write them, and the
// output turned to %T.
std::string TypedSetupScript() {
  // At 22 s the selected 0 to 20 s are already recorded. The setup command is the script's third
  // line, and the test looks for setup.script:3 in the messages, so a line added above it changes
  // that number.
  return "at 22\n"
         "select 0:20\n"
         "setup\n"
         "  type 0.050 V\n"
         "  key tab\n"
         "  type 4.800 V\n"
         "  choose 15 1\n"
         "  item 1\n";
}

TEST(RecordCommand, TheDialogOpenedMidRecordingLosesNoSampleAndItsSettingsTakeOver) {
  ScratchDir dir;
  rectest::WriteFile(dir / "setup.script", TypedSetupScript());
  const std::vector<std::string> sim = {"record", "--from",     "sim", "--seed",    "5", "--speed",
                                        "10",     "--duration", "90",  "--channel", "1"};
  std::vector<std::string> withDialog = sim, reference = sim;
  // The recording starts with other readings, 0.1 and 4, so that the dialog's 0.050 V and 4.800 V
  // make a visible difference.
  withDialog.insert(withDialog.end(),
                    {"--zero", "0.1", "--hundred", "4", "-o", dir / "live.edf", "--script", dir / "setup.script"});
  reference.insert(reference.end(), {"--zero", "0.050 V", "--hundred", "4.800 V", "-o", dir / "reference.edf"});
  // Index 6 is the value after --speed; an argument inserted before it in sim would shift the
  // index.
  reference[6] = "100";  // the same seed gives the same samples at any speed
  const rectest::Result rec = rectest::Vxhost(withDialog, dir);
  ASSERT_EQ(rec.code, 0) << rec.err;
  EXPECT_TRUE(Has(rec.err, "setup.script:3: set up anew (the dialog open from")) << rec.err;
  EXPECT_TRUE(Has(rec.out, "9000 samples")) << rec.out;
  ASSERT_EQ(rectest::Vxhost(reference, dir).code, 0);
  rectest::EdfReadBack live(dir / "live.edf"), anew(dir / "reference.edf");
  ASSERT_GE(live.handle, 0);
  ASSERT_GE(anew.handle, 0);
  EXPECT_EQ(live.Digital(0), anew.Digital(0)) << "every sample of the source, the dialog's time included";
  // The dialog takes seconds (its actions run in real time), which the
  // simulation at 10 x spends on a good part of the recording; the records
  // completed after it are computed with its settings, %T turned into the
  // absorbance the file began with.
  // The files planned their computed ranges from other readings, so their
  // levels differ: the values agree within a digital step of either.
  const std::vector<double> a = live.Physical(1), b = anew.Physical(1);
  ASSERT_EQ(a.size(), 9000u);
  auto step = [](const rectest::EdfReadBack& f) {
    const auto& p = f.hdr.signalparam[1];
    return (p.phys_max - p.phys_min) / static_cast<double>(p.dig_max - p.dig_min);
  };
  // The larger of the two steps, as the coarser file limits how closely the values can agree.
  const double tolerance = std::max(step(live), step(anew)) * 1.0001;
  auto agree = [&](size_t from, size_t to) {
    // Written as a negated <= so that a NaN counts as a disagreement; a plain > would let it pass.
    for (size_t i = from; i < to; ++i)
      if (!(std::fabs(a[i] - b[i]) <= tolerance)) return false;
    return true;
  };
  // At 100 samples a second, 8000 to 8999 are seconds 80 to 90, and 1000 to 1999 below are seconds
  // 10 to 20, before the dialog opens at 22 s. The second check must fail to agree, or the first
  // would prove nothing about the change of settings.
  EXPECT_TRUE(agree(8000, 9000)) << "the last 10 s with the dialog's settings";
  EXPECT_FALSE(agree(1000, 2000)) << "the blank before the dialog with the settings before it";
  bool noted = false;
  for (const auto& n : live.Annotations()) noted |= Has(n.annotation, "set up anew: transmittance of Photometer");
  EXPECT_TRUE(noted);
}

TEST(RecordCommand, LinesOnStandardInputNotANumberIsAStretchWithoutAValueAndTooManyStop) {
  struct Case {
    int every;  // a line that is no number every `every` lines (0: none)
    int code;
    const char* says;
    int marked;  // BAD_input stretches in the file
  } cases[] = {
      {0, 0, "1000 samples", 0},
      {500, 0, "1000 samples", 2},
      // The second in the first hundred stops it (line 41: the first line names the channels).
      {20, 1, "line 41: 'no reading' is not 2 numbers", 1},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string text = "Detector\tLamp\n";
    for (int i = 1; i <= 1000; ++i)
      text += c.every && i % c.every == 0 ? "no reading\n" : (i < 300 ? "0.050\t1\n" : "2.425,1\n");
    rectest::WriteFile(dir / "lines.txt", text);
    const std::vector<std::string> args = {
        VXHOST_EXE,  "record",   "--from", "-",    "--rate",    "100", "--range", "0:6",
        "--channel", "Detector", "--zero", "0.05", "--hundred", "4.8", "-o",      dir / "lines.edf"};
    // RunChild is called directly because the child needs the text file as its standard input.
    const rectest::Result r =
        testsupport::RunChild(args, testsupport::ChildOptions{dir.path(), "", {}, dir / "lines.txt"});
    SCOPED_TRACE(c.says);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_TRUE(Has(r.out + r.err, c.says)) << r.out << r.err;
    rectest::EdfReadBack file(dir / "lines.edf");
    // Checked for the stopped case too: a recording that ends with code 1 still leaves a closed
    // file.
    ASSERT_GE(file.handle, 0) << "EDFlib refuses the file the lines made";
    int marked = 0;
    for (const auto& n : file.Annotations()) marked += std::string(n.annotation) == "BAD_input";
    EXPECT_EQ(marked, c.marked);
    // EDFlib keeps a label at its full 16 characters, padded with spaces. The name comes from the
    // first line of the input.
    EXPECT_STREQ(file.hdr.signalparam[1].label, "Lamp            ");
  }
}

TEST(RecordCommand, APseudoTerminalStandsInForASerialPortUntilItStopsSending) {
  ScratchDir dir;
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  // Raw mode passes the bytes through as they are; otherwise the terminal would echo them and
  // translate the line ends.
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  const pid_t pid = Start({"record", "--from", std::string("serial:") + name + ":115200", "--rate", "50", "--channel",
                           "1", "--zero", "0.05", "--hundred", "4.8", "-o", dir / "serial.edf"},
                          dir);
  // Once the recording holds the device, it is unplugged only after the
  // last line.
  const std::string held = std::string("/proc/") + std::to_string(pid) + "/fd";
  bool opened = false;
  // Up to 200 waits of 50 ms, so about 10 s before the test gives up.
  for (int wait = 0; wait < 200 && !opened; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int fd = 3; fd < 64 && !opened; ++fd) {
      // readlink writes no terminator; the zeroed buffer and the one byte held back supply it.
      char target[256] = {};
      const ssize_t n = ::readlink((held + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
      opened = n > 0 && std::string(target) == name;
    }
  }
  ASSERT_TRUE(opened) << "vxhost did not open " << name;
  for (int i = 0; i < 250; ++i) {
    // 25 dark readings, then 25 at the hundred reading: half a second of each at 50 samples a
    // second.
    const std::string line = i % 50 < 25 ? "0.050\r\n" : "4.800\r\n";
    ASSERT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // A short rest after each 25 lines gives the recording time to empty the terminal's buffer.
    if (i % 25 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Lets the recording take the last lines in before the device goes; closing at once could cost
  // it samples.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::close(slave);
  ::close(master);  // unplugged
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string out = rectest::ReadFile(dir / ".out");
  ASSERT_TRUE(WIFEXITED(status)) << out;
  // A device that goes away ends the recording normally, with code 0 and the reason in the output.
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_TRUE(Has(out, "250 samples")) << out;
  EXPECT_TRUE(Has(out, "stopped sending")) << out;
  rectest::EdfReadBack file(dir / "serial.edf");
  ASSERT_GE(file.handle, 0);
  // 250 samples at 50 a second fill five records of 1 s, with none left over.
  EXPECT_EQ(file.hdr.datarecords_in_file, 5);
}

TEST(RecordCommand, AFullDiskStopsTheRecordingAndTheFileKeepsEveryCompleteRecord) {
  ScratchDir dir;
  // The simulation's records: 100 samples of two signals and the
  // annotations' room; the header of three signals' parts.
  const long header = 256 * 4, record = 2 * 100 * 2 + 592;
  const pid_t pid = Start({"record", "--from", "sim", "--speed", "50", "--duration", "60", "--channel", "1", "--zero",
                           "0.05", "--hundred", "4.8", "-o", dir / "full.edf"},
                          dir, header + 20 * record + record / 2);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string out = rectest::ReadFile(dir / ".out");
  // Going past the file limit raises SIGXFSZ, which ends a process by default; a normal exit shows
  // that the recorder met it as a failed write.
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_TRUE(Has(out, "could not write data record 21")) << out;
  EXPECT_TRUE(Has(out, "keeps the 20 complete records")) << out;
  rectest::EdfReadBack file(dir / "full.edf");
  ASSERT_GE(file.handle, 0) << "the count of the records it keeps is not written";
  // Correcting the count overwrites bytes the header already has, so it works although the file
  // cannot grow.
  EXPECT_EQ(file.hdr.datarecords_in_file, 20);
}

TEST(RecordCommand, RefusesAnExistingOutputUnlessAskedAndNeverTheSource) {
  ScratchDir dir;
  rectest::WriteFile(dir / "there.edf", "keep");
  // The list ends with -o, so the output path must be the next argument added. The lambda also
  // relies on the positions: 2 is the source, 5 and 6 are --speed and its value.
  const std::vector<std::string> base = {"record",    "--from", "sim",    "--duration", "1",         "--speed", "10",
                                         "--channel", "1",      "--zero", "0.05",       "--hundred", "4.8",     "-o"};
  auto run = [&](const std::string& out, bool overwrite, const std::string& from = "sim") {
    std::vector<std::string> args = base;
    args[2] = from;
    if (from != "sim") args.erase(args.begin() + 5, args.begin() + 7);  // no --speed
    args.push_back(out);
    if (overwrite) args.push_back("--overwrite");
    return rectest::Vxhost(args, dir);
  };
  const rectest::Result exists = run(dir / "there.edf", false);
  EXPECT_EQ(exists.code, 1);
  EXPECT_TRUE(Has(exists.err, "--overwrite")) << exists.err;
  // The refusal must come before the file is opened for writing, or its content would be gone.
  EXPECT_EQ(rectest::ReadFile(dir / "there.edf"), "keep");
  EXPECT_EQ(run(dir / "there.edf", true).code, 0);
  // The test works on a copy, so that a recorder that did overwrite its source would not destroy
  // the example the other tests read.
  const std::string copy = dir / "source.edf";
  rectest::WriteFile(copy, rectest::ReadFile(kExample));
  // Even --overwrite does not allow the source itself as the output.
  const rectest::Result itself = run(copy, true, copy);
  EXPECT_EQ(itself.code, 1);
  EXPECT_TRUE(Has(itself.err, "is also the source")) << itself.err;
  EXPECT_EQ(rectest::ReadFile(copy), rectest::ReadFile(kExample));
}

TEST(RecordCommand, AnOverrunStopsTheRecordingSayingHowManySamplesWereLost) {
  ScratchDir dir;
  const std::string source = FourSignals(dir, 600);
  // At this speed the 600,000 samples of each signal are due within 60 microseconds, far faster
  // than records can be computed and written.
  const rectest::Result r = rectest::Vxhost({"record", "--from", source, "--speed", "1e7", "--channel", "1", "--zero",
                                             "0.05", "--hundred", "4.8", "-o", dir / "fast.edf"},
                                            dir);
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "samples were lost")) << r.err;
  rectest::EdfReadBack file(dir / "fast.edf");
  ASSERT_GE(file.handle, 0) << "the file keeps what came before, closed";
  // Fewer records than the source has, since the recording stopped at the loss instead of going on
  // with a hole in it.
  EXPECT_LT(file.hdr.datarecords_in_file, 600);
}

}  // namespace
