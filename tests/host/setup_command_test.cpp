// `vxhost setup` as a person runs it, in a child process on the example
// recording: the selection in recording seconds, scripts that confirm,
// cancel, fail or run out, the extension without a dialog, the settings
// printed and saved for compute, and wrong use.
#include <gtest/gtest.h>

#include <sstream>

#include "commands/options.h"
#include "commands/setup_selection.h"
#include "host_fixtures.h"
#include "run_vxhost.h"

using namespace vxhost;
using rectest::ScratchDir;
using rectest::Vxhost;

namespace {

// VX_EXAMPLE_DIR is a macro, so the path is fixed when the tests are built, and the numbers
// expected below belong to this one recording.
const std::string kExample = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";

// Blocks of 10 s at 100 per second starting at 0 s and at 30 s.
std::vector<BlockLayout> TwoBlocks() {
  BlockLayout a, b;
  a.block = 1, a.group = 1, a.length = 1000, a.startTick = 0, a.startSeconds = 0, a.sampleRate = 100;
  b = a;
  // Ticks run on without a gap while the clock jumps: block 1 fills ticks 0 to 999, and block 2
  // starts at tick 1000 although its time is 30 s. The time 35 s is therefore tick 1000 + 5 x 100
  // = 1500.
  b.block = 2, b.group = 2, b.startTick = 1000, b.startSeconds = 30;
  return {a, b};
}

// The example's calibration, as a user does it with the mouse: the dark
// stretch's mean for 0 %T, the blank's for 100 %T, absorbance, 3 decimals.
const char kCalibrate[] =
    "drag 22 0.1 0.4\n"
    "item 6\n"
    "drag 22 0.6 0.9\n"
    "item 10\n"
    "choose 15 2\n"
    "step 17 up\n"
    "item 1\n";

}  // namespace

TEST(SetupSelection, SecondsBecomeTicksOfTheNearestSampleInTheirBlock) {
  const struct {
    const char* text;
    int32_t start, end;
  } cases[] = {
      {"0:10", 0, 1000},     {"0.004:0.006", 0, 1}, {"5:35", 500, 1500},
      {"10:30", 1000, 1000}, {"2.5:2.5", 250, 250}, {"40:40.001", 2000, 2000},
  };
  // At 100 samples per second 0.004 s is 0.4 of a tick and goes to 0, while 0.006 s is 0.6 and
  // goes to 1. The end of block 1 and the start of block 2 are the same tick, so "10:30" is an
  // empty selection at 1000. The time 40.001 s lies just past the last block but still rounds to
  // its end, 2000, and is accepted.
  for (const auto& c : cases) {
    const TickRange t = SelectionTicks(c.text, TwoBlocks());
    EXPECT_EQ(t.start, c.start) << c.text;
    EXPECT_EQ(t.end, c.end) << c.text;
  }
}

TEST(SetupSelection, ATimeOutsideEveryBlockNamesTheNearestEdges) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"12:35", "START 12 s lies in the gap between block 1, which ends at 10 s, and block 2, which starts at 30 s"},
      {"5:29.9", "END 29.9 s lies in the gap between block 1, which ends at 10 s, and block 2"},
      {"-1:5", "START -1 s lies before the recording's first block, which starts at 0 s"},
      {"35:45", "END 45 s lies after the recording's last block (2), which ends at 40 s"},
  };
  // A time that is well written but falls outside the blocks must be a HostError and not a
  // UsageError. The UsageError handler stands first, so that it gets such an exception even if a
  // HostError handler would also match it.
  for (const auto& c : cases) {
    try {
      SelectionTicks(c.text, TwoBlocks());
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const UsageError& e) {
      ADD_FAILURE() << e.what();
    } catch (const HostError& e) {
      // rfind with position 0 can match just at the start, so this asks whether the error begins
      // with the expected words; more text may follow.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  // These are wrong whatever the recording holds: one time alone, a word, a missing end, a missing
  // start, a reversed pair and a value that is not a number.
  for (const char* wrong : {"5", "a:b", "5:", ":5", "7:5", "nan:1"}) {
    EXPECT_THROW(SelectionTicks(wrong, TwoBlocks()), UsageError) << wrong;
  }
}

TEST(SetupCommand, OkPrintsTheSettingsAndSavesThemForCompute) {
  ScratchDir dir;
  rectest::WriteFile(dir / "calibrate.script", kCalibrate);
  // The script drags within the dialog, so the selection has to cover the stretches it averages.
  const auto r = Vxhost({"setup", kExample, "--channel", "1", "--select", "0:40", "--script", dir / "calibrate.script",
                         "--save-setup", dir / "setup.json"},
                        dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("signal 1 'Photometer': set up\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("output       absorbance (A), 3 decimals\n"), std::string::npos) << r.out;
  // The means as the entries hold them: the dark one needs all 10
  // characters for its digits, so its unit is left out.
  EXPECT_NE(r.out.find("0 %T         0.04992398\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("100 %T       4.800126 V\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("wrote " + (dir / "setup.json")), std::string::npos);
  // compute reads the file: the example's block means.
  const auto c =
      Vxhost({"compute", kExample, "--channel", "1", "--setup", dir / "setup.json", "-o", dir / "a.csv"}, dir);
  ASSERT_EQ(c.code, 0) << c.err;
  // The example's nominal absorbances, within the noise of the stretches
  // the script averaged.
  const struct {
    const char* start;
    double absorbance;
  } rows[] = {{"    30.000", 0.0}, {"    60.000", 0.301}, {"    90.000", 1.0}, {"   120.000", 2.0}};
  for (const auto& row : rows) {
    // The start time is matched with its padding and the line break before it, so that it cannot
    // be found inside another column. Reading then begins after the line break and takes the four
    // columns in order.
    const size_t at = c.out.find(std::string("\n") + row.start);
    ASSERT_NE(at, std::string::npos) << c.out;
    std::istringstream fields(c.out.substr(at + 1));
    double start = 0, end = 0, mean = -1;
    long samples = 0;
    fields >> start >> end >> samples >> mean;
    EXPECT_NEAR(mean, row.absorbance, 0.002) << row.start;
  }
}

TEST(SetupCommand, CancelAndScriptsThatFailWriteNothing) {
  // Cancelling is a normal end, with exit code 0 and its message on the standard output. A script
  // that fails or runs out gives 1 and an error, with the script's line number where one line is
  // to blame. The same script stands twice to check two parts of one message.
  const struct {
    const char* script;
    int code;
    const char* where;  // "out" or "err"
    const char* message;
  } cases[] = {
      {"key escape\n", 0, "out", "signal 1 'Photometer': cancelled; nothing written"},
      {"type 0.05\n", 1, "err", "the script ended with the dialog still open; it was cancelled"},
      // ... with what the dialog said, which tells why it was not OK.
      {"type 0.05\n", 1, "err", "the dialog's last message: \"Type the reading that stands for 100 %T"},
      {"click 9999 10\n", 1, "err", ":1: (9999, 10) is outside the dialog"},
      {"clik 10 10\n", 1, "err", ":1: unknown action 'clik'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ScratchDir dir;
    rectest::WriteFile(dir / "t.script", c.script);
    const auto r = Vxhost(
        {"setup", kExample, "--channel", "1", "--script", dir / "t.script", "--save-setup", dir / "setup.json"}, dir);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE((std::string(c.where) == "out" ? r.out : r.err).find(c.message), std::string::npos) << r.out << r.err;
    // The script is the one file left in the fresh folder, so neither a cancelled nor a failed run
    // has created setup.json.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"t.script"});
  }
}

TEST(SetupCommand, ASelectionLongerThanThePreviewIsToldBeforeTheDialogOpens) {
  ScratchDir dir;
  std::string csv = "channels,Detector\nunits,V\nrate,100\n";
  // 20000 samples at 100 per second make 200 s, so both selections lie inside the recording.
  for (int i = 0; i < 20000; ++i) csv += "0.5\n";
  rectest::WriteFile(dir / "long.csv", csv);
  rectest::WriteFile(dir / "t.script", "key escape\n");
  for (const char* select : {"0:150", "0:190"}) {
    const auto r =
        Vxhost({"setup", dir / "long.csv", "--channel", "1", "--select", select, "--script", dir / "t.script"}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    // 150 s hold 15000 samples, below the limit of 16000, and 190 s hold 19000. The notice must
    // appear for the second and stay away for the first; it does not change the exit code.
    const bool tooLong = std::string(select) == "0:190";
    EXPECT_EQ(r.err.find("notice: --select 0:190 holds 19000 samples, more than the 16000 the dialog's preview "
                         "shows") != std::string::npos,
              tooLong)
        << r.err;
  }
}

TEST(SetupCommand, LinesAfterTheDialogClosedAreNamed) {
  ScratchDir dir;
  rectest::WriteFile(dir / "t.script", "key escape\nwait 10\n");
  const auto r = Vxhost({"setup", kExample, "--channel", "1", "--script", dir / "t.script"}, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("t.script:2: notice: the dialog closed before this line"), std::string::npos) << r.err;
}

TEST(SetupCommand, AnExtensionWithoutADialogIsToldApartFromCancel) {
  ScratchDir dir;
  rectest::WriteFile(dir / "t.script", "item 1\n");
  // The probe's selector 9 for channel 1 does one small thing and shows nothing.
  const auto r = Vxhost({"setup", kExample, "--channel", "1", "--script", dir / "t.script", "--bundle",
                         vxhost_test::ProbeBundle("Probe")},
                        dir);
  // A cancelled dialog ends with 0, so the exit code alone already tells a caller that no dialog
  // was shown.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the extension offers no setup dialog (selector 9 answered"), std::string::npos) << r.err;
}

TEST(SetupCommand, WrongUseIsRefusedBeforeAnythingOpens) {
  ScratchDir dir;
  rectest::WriteFile(dir / "t.script", "item 1\n");
  const std::string script = dir / "t.script";
  // Code 2 is for arguments that are wrong in themselves, such as a missing channel or a reversed
  // selection. Code 1 is for those that fail against the recording or the disk: a time in a gap, a
  // channel that cannot be set up, a script that cannot be read or a folder that does not exist.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"setup", "--channel", "1", "--script", script}, 2, "give the recording"},
      {{"setup", kExample, "--script", script}, 2, "give the channel with --channel N"},
      {{"setup", kExample, "--channel", "1"}, 2, "give either --script FILE or --window"},
      {{"setup", kExample, "--channel", "1", "--script", script, "--window"},
       2,
       "give either --script FILE or --window"},
      {{"setup", kExample, "--channel", "0", "--script", script}, 2, "--channel '0' is not a channel number"},
      {{"setup", kExample, "--channel", "1", "--select", "9:3", "--script", script}, 2, "--select '9:3' is reversed"},
      {{"setup", kExample, "--channel", "1", "--select", "20:25", "--script", script},
       1,
       "START 20 s lies in the gap between block 1, which ends at 10 s, and block 2, which starts at 30 s"},
      {{"setup", kExample, "--channel", "2", "--script", script}, 1, "signal"},
      {{"setup", kExample, "--channel", "1", "--script", dir / "none.script"},
       1,
       "none.script: cannot read the script"},
      {{"setup", kExample, "--channel", "1", "--script", script, "--save-setup", "/nonexistent/x.json"},
       1,
       "/nonexistent"},
  };
  for (const auto& c : cases) {
    const auto r = Vxhost(c.args, dir);
    EXPECT_EQ(r.code, c.code) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The cases share one folder, so a single look at the end covers what any of them might have
  // left behind.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"t.script"});
}
