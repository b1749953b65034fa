// The host's dialogs as the extension uses them, driven by scripts: the
// probe's test dialog (bundles/probe_dialog.cpp) is made, drawn and run
// through the host's entries, and what the script did is checked by the
// items' values and texts the probe reports and by the screen's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bundles/probe_scripts.h"
#include "host_fixtures.h"
#include "toolbox/appearance.h"
#include "toolbox/events.h"
#include "toolbox/qdoffscreen.h"
#include "toolbox/tbhost.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/script/script_source.h"

using namespace vxhost;
using vxhost_test::ProbeBundle;
using vxhost_test::Quiet;

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kHighlight = 0xB3D7FF;
constexpr uint32_t kWhite = 0xFFFFFF;

struct Outcome {
  SetupDialogRun run;
  std::string summary;  // the probe's message, "" when it sent none
};

class DialogRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    TBUseVirtualClock(true);
    TBResetEvents();
    host_.loadBundle(ProbeBundle("ProbeDialog"));
    host_.attachRecording(vxhost_test::TransmittanceRecording({{100, 10, 1}}));
    host_.state().dialogs().fitScreenToDialog = true;
    host_.state().dialogs().cursorChanged = [this](int16_t kind) { cursors_.push_back(kind); };
    host_.clearLogs();
  }
  void TearDown() override {
    TBUseVirtualClock(false);
    TBSetScreenSize(1024, 768);
  }

  Outcome run(const std::string& script) {
    ScriptedSource source(ParseScript(script, "t.script"));
    source.attach();
    Outcome o;
    o.run = host_.runSetupDialog(1);
    for (const std::string& m : host_.errorMessages())
      if (m.rfind("ProbeDialog: hit ", 0) == 0) o.summary = m.substr(std::strlen("ProbeDialog: "));
    return o;
  }

  // A pixel of the screen at a point of the dialog's content, as the
  // screen was last rendered (by a snapshot).
  uint32_t screenAt(int h, int v) const {
    const Rect zero{0, 0, 300, 400};
    Rect frame;
    GetThemeWindowStructureBounds(kThemeMovableDialogWindow, &zero, nullptr, &frame);
    const int x = 16 - frame.left + h, y = 16 - frame.top + v;
    PixMapHandle map = GetPortPixMap(TBGetScreenPort());
    const auto* p = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(map)) + y * GetPixRowBytes(map) + x * 4;
    return (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  }

  Host host_{Quiet()};
  std::vector<int16_t> cursors_;
};

std::string Field(const std::string& summary, const std::string& name) {
  const size_t at = summary.find(name + " ");
  if (at == std::string::npos) return "?";
  const size_t start = at + name.size() + 1;
  return summary.substr(start, summary.find(';', start) - start);
}

}  // namespace

TEST_F(DialogRuns, AScriptClicksDragsTypesAndTakesASnapshot) {
  const fs::path png = fs::temp_directory_path() / "vxhost_dialog_run.png";
  fs::remove(png);
  const Outcome o =
      run("# the field has the focus with its text selected\n"
          "type hello\n"
          "item 5\n"
          "item 5\n"
          "item 6\n"
          "choose 8 3\n"
          "step 9 up 2\n"
          "drag 10 0.1 0.3\n"
          "snapshot " +
          png.string() +
          "\n"
          "item 1\n");
  EXPECT_TRUE(o.run.dialogShown);
  EXPECT_TRUE(o.run.confirmed());
  EXPECT_EQ(o.run.result, 1);
  EXPECT_EQ(Field(o.summary, "hit"), "1") << o.summary;
  EXPECT_EQ(Field(o.summary, "text"), "'hello'");
  EXPECT_EQ(Field(o.summary, "check"), "0");
  EXPECT_EQ(Field(o.summary, "radio"), "1 0");
  EXPECT_EQ(Field(o.summary, "popup"), "3");
  EXPECT_EQ(Field(o.summary, "numeric"), "4");
  // Pressed at column 30, one step per poll to column 70, released there.
  EXPECT_EQ(Field(o.summary, "range"), "20..60");
  EXPECT_EQ(Field(o.summary, "doubles"), "0");
  EXPECT_EQ(Field(o.summary, "hits"), "4,4,4,4,4,5,5,6,8,9,9,10,1");
  EXPECT_TRUE(host_.misbehaviourReports().empty()) << host_.misbehaviourReports()[0];

  // The snapshot: the plot highlighted from column 30 to 70, the trace in
  // channel 1's colour, the flagged item's ring, the host's help mark.
  ASSERT_TRUE(fs::exists(png));
  std::ifstream file(png, std::ios::binary);
  char signature[8];
  file.read(signature, 8);
  EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1A\n");
  fs::remove(png);
  EXPECT_EQ(screenAt(25, 190), kWhite);
  EXPECT_EQ(screenAt(30, 190), kHighlight);
  EXPECT_EQ(screenAt(70, 190), kHighlight);
  EXPECT_EQ(screenAt(71, 190), kWhite);
  int trace = 0;
  for (int h = 11; h < 209; ++h) trace += screenAt(h, 190) == 0x1F77B4;
  EXPECT_GE(trace, 1);
  EXPECT_EQ(screenAt(278, 45), 0x2E6CD1u);  // the ring, 2 pixels outside item 13
  EXPECT_EQ(screenAt(374, 47), 0x202020u);  // the marker's tip on its row 7
  EXPECT_EQ(screenAt(373, 14), 0x2A5DB0u);  // the help mark: the window has help
}

TEST_F(DialogRuns, TheStandardFilterTakesReturnEnterEscapeAndCommandPeriod) {
  const struct {
    const char* script;
    const char* hit;
    const char* hits;
  } cases[] = {
      {"key return\n", "1", "1"},
      {"key enter\n", "1", "1"},
      {"key escape\n", "2", "2"},
      {"key cmd-.\n", "2", "2"},
      // With OK disabled Return does nothing, and is not typed into the field.
      {"item 5\nkey return\nkey escape\n", "2", "5,2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    host_.clearLogs();
    const Outcome o = run(c.script);
    EXPECT_EQ(Field(o.summary, "hit"), c.hit) << o.summary;
    EXPECT_EQ(Field(o.summary, "hits"), c.hits);
    EXPECT_EQ(Field(o.summary, "text"), "'start'");
    EXPECT_EQ(o.run.ended, SetupDialogRun::Ended::kNo);
  }
}

TEST_F(DialogRuns, TheScaleZoomsOnClicksAndShiftsOnADrag) {
  const struct {
    const char* script;
    const char* scale;
  } cases[] = {
      {"click 240 150\n", "0.5000..-0.5000"},  // upper half: in
      {"click 240 240\n", "2.0000..-2.0000"},  // lower half: out
      // 20 rows down over 119 rows per 2 units: the range moves up by 20 / 59.5.
      {"down 240 190\nmove 240 200\nmove 240 210\nup 240 210\n", "1.3361..-0.6639"},
      {"click 100 190\n", "1.0000..-1.0000"},  // the plot: not the scale
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    host_.clearLogs();
    const Outcome o = run(std::string(c.script) + "item 2\n");
    EXPECT_EQ(Field(o.summary, "scale"), c.scale) << o.summary;
  }
}

TEST_F(DialogRuns, TheCursorFollowsTheMouseOverFieldPlotAndScale) {
  run("move 80 48\nmove 100 190\nmove 240 150\nmove 240 240\ndown 240 240\nmove 240 230\nup 240 230\n"
      "move 300 200\nitem 2\n");
  const std::vector<int16_t> expected{kTextCursor,    kCrosshairCursor, kZoomInCursor,
                                      kZoomOutCursor, kShiftCursor,     kArrowCursor};
  std::vector<int16_t> seen;
  for (int16_t k : cursors_)
    if (seen.empty() || seen.back() != k) seen.push_back(k);
  EXPECT_TRUE(std::search(seen.begin(), seen.end(), expected.begin(), expected.end()) != seen.end())
      << ::testing::PrintToString(seen);
}

TEST_F(DialogRuns, ADoubleClickIsTwoPressesCloseInTimeAndPlace) {
  EXPECT_EQ(Field(run("double-click 50 190\nitem 2\n").summary, "doubles"), "1");
  host_.clearLogs();
  // Two clicks, a second apart as every two actions are: not a double click.
  const Outcome twice = run("click 50 190\nclick 50 190\nitem 2\n");
  EXPECT_EQ(Field(twice.summary, "doubles"), "0");
  EXPECT_EQ(Field(twice.summary, "hits"), "10,10,2");
  host_.clearLogs();
  EXPECT_EQ(Field(run("double-click 50 190\ndouble-click 60 190\nitem 2\n").summary, "doubles"), "2");
}

TEST_F(DialogRuns, AScriptThatEndsWithTheDialogOpenCancelsIt) {
  const Outcome o = run("type abc\n");
  EXPECT_EQ(o.run.ended, SetupDialogRun::Ended::kScriptEnded);
  EXPECT_EQ(o.run.endedText.rfind("t.script: the script ended with the dialog still open; it was cancelled", 0), 0u)
      << o.run.endedText;
  EXPECT_FALSE(o.run.confirmed());
  EXPECT_EQ(Field(o.summary, "hit"), "2");
  EXPECT_EQ(Field(o.summary, "text"), "'abc'");
  // A press left down is released first, so the probe's drag ends.
  host_.clearLogs();
  const Outcome pressed = run("down 50 190\nmove 60 190\n");
  EXPECT_EQ(pressed.run.ended, SetupDialogRun::Ended::kScriptEnded);
  EXPECT_EQ(Field(pressed.summary, "range"), "40..50");
}

TEST_F(DialogRuns, ClosingTheInputCancelsWithoutAskingTheFilter) {
  // A window closed at its first poll: the filter has seen the update only.
  class Closed final : public InputSource {
   public:
    bool next(EventRecord*) override { throw InputEnded(InputEnded::Why::kWindowClosed, "closed"); }
  } closed;
  closed.attach();
  const SetupDialogRun r = host_.runSetupDialog(1);
  std::string summary;
  for (const std::string& m : host_.errorMessages())
    if (m.rfind("ProbeDialog: hit ", 0) == 0) summary = m;
  EXPECT_EQ(r.ended, SetupDialogRun::Ended::kWindowClosed);
  EXPECT_EQ(r.lastItemHit, 2);
  EXPECT_EQ(Field(summary, "filter"), "1");
  EXPECT_TRUE(host_.misbehaviourReports().empty());
}

TEST_F(DialogRuns, AnActionTheDialogCannotTakeStopsTheScriptBeforeItRuns) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"click 400 10",
       "t.script:2: (400, 10) is outside the dialog, whose content is 400 x 300 (X 0 to 399, Y 0 to 299)"},
      {"up 10 -1", "t.script:2: (10, -1) is outside the dialog"},
      {"item 14", "t.script:2: item 14 is not in the dialog, which has items 1 to 13"},
      {"choose 9 1", "t.script:2: item 9 is not a popup menu"},
      {"choose 8 4", "t.script:2: the popup menu of item 8 has menu items 1 to 3"},
      {"step 8 up", "t.script:2: item 8 is not a numeric control with arrows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    host_.clearLogs();
    const Outcome o = run(std::string("item 5\n") + c.line + "\nitem 1\n");
    EXPECT_EQ(o.run.ended, SetupDialogRun::Ended::kScriptFailed);
    EXPECT_EQ(o.run.endedText.rfind(c.message, 0), 0u) << o.run.endedText;
    // Nothing ran: not even the first line.
    EXPECT_EQ(Field(o.summary, "hits"), "2");
    EXPECT_EQ(Field(o.summary, "check"), "0");
  }
}

// Counts the polls of the input; never has a step of its own.
class PollCounter final : public InputSource {
 public:
  bool next(EventRecord*) override {
    ++polls;
    return false;
  }
  long polls = 0;
};

// A long wait costs a few polls, not one per tick: the virtual clock jumps
// over it, and the dialog still sees its last second of null events.
TEST_F(DialogRuns, ALongWaitJumpsTheClockInsteadOfPollingEachTick) {
  for (const uint32_t ticks : {1000u, 10000000u}) {
    SCOPED_TRACE(ticks);
    PollCounter counter;
    counter.attach();
    ScriptedSource source(ParseScript("wait " + std::to_string(ticks) + "\nitem 1\n", "t.script"), 1u << 30);
    source.attach();
    const UInt32 before = TickCount();
    const SetupDialogRun run = host_.runSetupDialog(1);
    EXPECT_EQ(run.ended, SetupDialogRun::Ended::kNo) << run.endedText;
    EXPECT_GE(TickCount() - before, ticks);
    EXPECT_LT(counter.polls, 1000) << "polls for a wait of " << ticks << " ticks";
  }
}

// A run that passes its limit of dialog time fails at the action that
// passed it, however the time was spent.
TEST_F(DialogRuns, AScriptThatRunsPastItsLimitFailsAtTheActionThatPassedIt) {
  ScriptedSource source(ParseScript("item 5\nwait 100\nwait 5000\nitem 1\n", "t.script"), 60 * 60);
  source.attach();
  const SetupDialogRun run = host_.runSetupDialog(1);
  EXPECT_EQ(run.ended, SetupDialogRun::Ended::kScriptFailed);
  EXPECT_EQ(run.endedText.rfind("t.script:3: the script has run for more than its limit of 60 s of dialog time", 0), 0u)
      << run.endedText;
}

TEST_F(DialogRuns, ASnapshotThatCannotBeWrittenStopsTheScriptAndLeavesNothing) {
  const fs::path folder = fs::temp_directory_path() / "vxhost_snapshot_folder.png";
  fs::create_directories(folder);
  const Outcome o = run("snapshot " + folder.string() + "\nitem 1\n");
  EXPECT_EQ(o.run.ended, SetupDialogRun::Ended::kScriptFailed);
  EXPECT_EQ(o.run.endedText, "t.script:1: cannot write the snapshot " + folder.string());
  EXPECT_TRUE(fs::is_directory(folder));
  fs::remove(folder);
}

TEST_F(DialogRuns, ADialogTheExtensionLacksIsNoDialog) {
  Host plain(Quiet());
  // The misbehaving probe's script asks for a dialog that is not in its file.
  plain.loadBundle(ProbeBundle("Probe"));
  plain.attachRecording(vxhost_test::TransmittanceRecording({{100}}));
  NewInstanceParams make{};
  make.channel = 1;
  const Handle instance = reinterpret_cast<Handle>(static_cast<intptr_t>(plain.callExtension(kSelNewInstance, &make)));
  RunSetupDialogParams p{instance, kNoSuchDialog};
  EXPECT_EQ(plain.callExtension(kSelRunSetupDialog, &p), 1);
  EXPECT_TRUE(plain.misbehaviourReports().empty());
}
