// Every way the setup dialog opens and closes, run a hundred times through
// vxhost on the example recording: the extension's memory in the host, its
// brackets and its misbehaviour reports stay where they started.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/host_state.h"
#include "recordings/file_recording.h"
#include "recordings/one_signal.h"
#include "toolbox/tbhost.h"
#include "ui/script/script_source.h"

namespace {

using namespace vxhost;

const std::string kExample = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";
constexpr int kRounds = 100;

// The dark block holds ticks 0 .. 999, the blank block 1000 .. 1999: short
// drags over each, their means taken, absorbance with 3 decimals, OK.
const char kFromRanges[] = "drag 22 0.10 0.15\nitem 6\ndrag 22 0.60 0.65\nitem 10\nchoose 15 2\nstep 17 up\nitem 1\n";

bool Same(const MemoryCounts& a, const MemoryCounts& b) {
  return a.handles == b.handles && a.pointers == b.pointers && a.bytes == b.bytes;
}

class MemoryRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    TBUseVirtualClock(true);
    recording = OpenRecording(kExample);
    HostOptions options;
    options.diagnostics = nullptr;
    host = std::make_unique<Host>(options);
    host->loadBundle();
    host->attachRecording(std::make_unique<OneSignal>(*recording, 0));
  }
  void TearDown() override {
    host.reset();
    TBUseVirtualClock(false);
  }

  struct Path {
    const char* what;
    std::string script;
    int32_t start, end;  // the selection; start < 0: none
    int64_t failAllocation = 0;
    int64_t throwAtEntryCall = 0;
  };

  // The run, and the entry that was made to throw (nullptr: none).
  SetupDialogRun RunPath(const Path& p, const char** thrownBy = nullptr) {
    if (p.start < 0)
      host->clearSelections();
    else
      host->setSelection(p.start, p.end);
    ScriptedSource source(ParseScript(p.script, p.what));
    source.attach();
    host->state().faults.reset();
    host->state().faults.failAllocation = p.failAllocation;
    host->state().faults.throwAtEntryCall = p.throwAtEntryCall;
    const SetupDialogRun run = host->runSetupDialog(1);
    if (thrownBy) *thrownBy = host->state().faults.thrownBy;
    host->state().faults.reset();
    return run;
  }

  std::unique_ptr<FileRecording> recording;
  std::unique_ptr<Host> host;
};

TEST_F(MemoryRuns, EveryOpeningAndClosingPathLeavesTheHostsMemoryWhereItStarted) {
  // The first OK makes the channel's settings record, which stays.
  ASSERT_TRUE(RunPath({"first OK", kFromRanges, 0, 2000}).confirmed());
  const MemoryCounts start = host->memoryCounts();
  // From here the channel computes the function, so the dialog opens in the
  // output view; the selection is the blank block and sample A (ticks 1000
  // .. 2999), whose points all have an absorbance.
  const std::vector<Path> paths = {
      {"OK in the output view", "drag 22 0.6 0.65\nitem 1\n", 1000, 3000},
      {"OK in the source view", "item 28\ndrag 22 0.1 0.15\nitem 10\nitem 1\n", 1000, 3000},
      {"cancel", "drag 22 0.1 0.15\nitem 2\n", 1000, 3000},
      {"the script ends with the dialog open", "drag 22 0.1 0.15\n", 1000, 3000},
      {"a double-click takes the default button", "double-click 100 150\nitem 2\n", 1000, 3000},
      {"no selection", "item 2\n", -1, -1},
      {"a point", "item 2\n", 1500, 1500},
      {"too short", "item 2\n", 1500, 1505},
      {"no memory for the record", "item 2\n", 1000, 3000, 1},
      {"no memory for the copy", "item 2\n", 1000, 3000, 2},
      {"no memory for the points", "drag 22 0.1 0.15\nitem 6\nitem 2\n", 1000, 3000, 3},
      {"no memory for the output points", "item 30\nitem 2\n", 1000, 3000, 4},
      {"a host entry throws at opening", "item 2\n", 1000, 3000, 0, 12},
      {"a host entry throws in the loop", "drag 22 0.1 0.15\nitem 2\n", 1000, 3000, 0, 200},
  };

  for (const Path& p : paths) {
    SCOPED_TRACE(p.what);
    for (int round = 0; round < kRounds; ++round) {
      const char* thrownBy = nullptr;
      const SetupDialogRun run = RunPath(p, &thrownBy);
      ASSERT_TRUE(Same(host->memoryCounts(), start)) << "round " << round;
      ASSERT_EQ(host->misbehaviourReports(), std::vector<std::string>()) << "round " << round;
      if (round > 0) continue;
      if (p.throwAtEntryCall != 0) {
        EXPECT_NE(thrownBy, nullptr) << "the fault was met";
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(host->errorMessages().size(), 1u) << "the catch-all's message";
      } else if (p.failAllocation == 0) {
        EXPECT_TRUE(run.dialogShown);
      }
    }
    host->clearLogs();
  }
}

}  // namespace
