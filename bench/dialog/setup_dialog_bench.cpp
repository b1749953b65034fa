// The setup dialog through vxhost, in this process, on a recording made
// here: two blocks of 10000 samples, the selection the 16000 ticks from 2000
// on (the most the preview reads, into 500 points).
//
// - Opening: selector 9 from the call until the toolbox first asks for
//   input, which it does once the new dialog's update has drawn every item;
//   the dialog is then cancelled (not timed). Three openings: a channel
//   without settings (the source view), one set up (the output view), and
//   one set up over a stretch whose %T is at or below 0 (NaN points, drawn
//   as lines to the top of the plot).
// - Drag step: one round of the filter's drag loop with the mouse one
//   column further: the highlight changed by the difference region, the
//   statistics over the range (which grows to all 500 points as the mouse
//   crosses the plot), the markers and both readouts redrawn. The loop asks
//   for input twice a round (the host's mouse tracking, then StillDown); the
//   mouse moves at the first of the two.
// - Scripted drags: a dialog script of whole-plot drags, to and fro, about
//   10^5 steps of one column within the default limit of dialog time,
//   then Cancel; the time of the whole run (the opening is about a
//   thousandth of it) over its steps. A script moves the mouse at every
//   poll, so a round of the loop takes two of its steps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "core/host_state.h"
#include "recordings/memory_recording.h"
#include "toolbox/dialogs.h"
#include "toolbox/tbhost.h"
#include "ui/events/input_source.h"
#include "ui/script/script_source.h"

namespace {

using namespace vxhost;
using Clock = std::chrono::steady_clock;

constexpr int kBlockSamples = 10000;
constexpr int32_t kSelectionStart = 2000, kSelectionEnd = 18000;
constexpr SInt16 kPlotItem = 22;

// Volts of a detector between its dark level (0.05) and its blank level
// (4.8); `dark` makes the first block the dark level with noise, so that
// about half its points have no absorbance.
std::unique_ptr<MemoryRecording> Recording(bool dark) {
  auto r = std::make_unique<MemoryRecording>("bench");
  r->addSignal("Detector", "V", 100, -0.1, 5.0);
  for (int b = 0; b < 2; ++b) {
    std::vector<float> volts;
    for (int k = 0; k < kBlockSamples; ++k) {
      const double t = b * kBlockSamples + k;
      const double v = dark && b == 0 ? 0.05 + 0.002 * std::sin(t * 1.7) : 2.4 + 2.0 * std::sin(t / 900.0);
      volts.push_back(static_cast<float>(v));
    }
    r->addBlock(b + 1, b * 200.0, {volts});
  }
  return r;
}

// The plot of the front dialog in global coordinates.
Rect PlotInGlobal() {
  DialogRef d = GetDialogFromWindow(FrontWindow());
  Rect plot;
  TBGetDialogItemRect(d, kPlotItem, &plot);
  GrafPtr saved;
  GetPort(&saved);
  SetPortDialogPort(d);
  Point topLeft{plot.top, plot.left}, bottomRight{plot.bottom, plot.right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  SetPort(saved);
  return Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

EventRecord Mouse(EventKind what, SInt16 h, SInt16 v) {
  EventRecord e{};
  e.what = what;
  e.where = Point{v, h};
  if (what == osEvt) e.message = static_cast<UInt32>(mouseMovedMessage) << 24;
  return e;
}

// The toolbox's input while the dialog runs: its first request marks the
// end of the opening. With a drag, the plot is then pressed at its left
// edge and crossed column by column; otherwise the dialog ends there.
class BenchSource final : public InputSource {
 public:
  explicit BenchSource(bool drag) : drag_(drag) {}

  bool next(EventRecord* step) override {
    const Clock::time_point now = Clock::now();
    if (polls_++ == 0) {
      firstInput = now;
      if (!drag_) throw InputEnded(InputEnded::Why::kScriptEnded, "opened");
      plot_ = PlotInGlobal();
      column_ = plot_.left;
      *step = Mouse(mouseDown, column_, Middle());
      return true;
    }
    if (released_) throw InputEnded(InputEnded::Why::kScriptEnded, "dragged");
    // Polls 2, 4, ... come from the tracking, 3, 5, ... from StillDown.
    if (polls_ % 2 == 1) return false;
    roundStarts.push_back(now);
    if (++column_ >= plot_.right) {
      released_ = true;
      *step = Mouse(mouseUp, static_cast<SInt16>(plot_.right - 1), Middle());
      return true;
    }
    *step = Mouse(osEvt, column_, Middle());
    return true;
  }

  Clock::time_point firstInput;
  std::vector<Clock::time_point> roundStarts;

 private:
  SInt16 Middle() const { return static_cast<SInt16>((plot_.top + plot_.bottom) / 2); }

  bool drag_;
  int polls_ = 0;
  bool released_ = false;
  Rect plot_{};
  SInt16 column_ = 0;
};

struct Bench {
  explicit Bench(bool setUp, bool dark) {
    TBUseVirtualClock(true);
    HostOptions options;
    options.diagnostics = nullptr;
    host = std::make_unique<Host>(options);
    host->loadBundle();
    host->attachRecording(Recording(dark));
    if (setUp) host->setUpChannel(1, ChannelSetup{"0.05", "4.8", kOutputAbsorbance, 3});
    host->setSelection(kSelectionStart, kSelectionEnd);
  }
  ~Bench() { TBUseVirtualClock(false); }
  std::unique_ptr<Host> host;
};

void Opening(benchmark::State& state, bool setUp, bool dark) {
  Bench bench(setUp, dark);
  for (auto _ : state) {
    BenchSource source(false);
    source.attach();
    const Clock::time_point start = Clock::now();
    bench.host->runSetupDialog(1);
    state.SetIterationTime(std::chrono::duration<double>(source.firstInput - start).count());
  }
}

void BM_OpenSourceView(benchmark::State& state) { Opening(state, false, false); }
void BM_OpenOutputView(benchmark::State& state) { Opening(state, true, false); }
void BM_OpenOutputViewWithNaNPoints(benchmark::State& state) { Opening(state, true, true); }

void BM_DragStep(benchmark::State& state) {
  Bench bench(true, false);
  for (auto _ : state) {
    BenchSource source(true);
    source.attach();
    bench.host->runSetupDialog(1);
    const std::vector<Clock::time_point>& t = source.roundStarts;
    state.SetIterationTime(std::chrono::duration<double>(t.back() - t.front()).count() / (t.size() - 1));
  }
}

constexpr int kPlotColumns = 360;    // item 22 of the dialog resource
constexpr int kScriptedDrags = 279;  // of kPlotColumns - 1 steps each: 100161 steps

void BM_ScriptedDrags(benchmark::State& state) {
  Bench bench(true, false);
  std::string text;
  for (int i = 0; i < kScriptedDrags; ++i) text += i % 2 == 0 ? "drag 22 0 1\n" : "drag 22 1 0\n";
  text += "item 2\n";
  const Script script = ParseScript(text, "drags.script");
  double seconds = 0;
  for (auto _ : state) {
    ScriptedSource source(script);
    source.attach();
    const Clock::time_point start = Clock::now();
    const SetupDialogRun run = bench.host->runSetupDialog(1);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (run.ended != SetupDialogRun::Ended::kNo) state.SkipWithError(run.endedText.c_str());
    state.SetIterationTime(s);
    seconds += s;
  }
  const double steps = double(kScriptedDrags) * (kPlotColumns - 1);
  state.counters["steps"] = steps;
  state.counters["us_per_step"] = seconds / double(state.iterations()) / steps * 1e6;
}

BENCHMARK(BM_OpenSourceView)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOutputView)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOutputViewWithNaNPoints)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(BM_ScriptedDrags)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
