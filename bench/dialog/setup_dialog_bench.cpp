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
// - Drag step: one press in the plot, the mouse one column further, the
//   release, and the dialog's answer to the range (statistics over the
//   range, markers and both readouts redrawn); the presses 10 pixels apart
//   so that none is a double click.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "src/events/input_source.h"
#include "src/host_state.h"
#include "src/memory_recording.h"
#include "toolbox/dialogs.h"
#include "toolbox/tbhost.h"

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

// The toolbox's input while the dialog runs: the first request for input
// marks the end of the opening; then either the dialog ends, or a number of
// drag steps runs, each timed.
class BenchSource final : public InputSource {
 public:
  explicit BenchSource(int dragSteps) : steps_(dragSteps) {}

  bool next(EventRecord* step) override {
    const Clock::time_point now = Clock::now();
    if (!opened_) {
      opened_ = true;
      firstInput = now;
      Locate();
    }
    switch (phase_) {
      case kPress:
        if (done_ > 0) stepTimes.push_back(std::chrono::duration<double>(now - pressed_).count());
        if (done_ == steps_) throw InputEnded(InputEnded::Why::kScriptEnded, "done");
        pressed_ = now;
        column_ = static_cast<SInt16>(plot_.left + 5 + (10 * done_) % (plot_.right - plot_.left - 20));
        Fill(step, mouseDown, column_);
        phase_ = kMove;
        return true;
      case kMove:
        Fill(step, osEvt, static_cast<SInt16>(column_ + 1));
        step->message = static_cast<UInt32>(mouseMovedMessage) << 24;
        phase_ = kRelease;
        return true;
      case kRelease:
        Fill(step, mouseUp, static_cast<SInt16>(column_ + 1));
        phase_ = kPress;
        ++done_;
        return true;
    }
    return false;
  }

  Clock::time_point firstInput;
  std::vector<double> stepTimes;

 private:
  enum Phase { kPress, kMove, kRelease };
  // The plot in global coordinates.
  void Locate() {
    DialogRef d = GetDialogFromWindow(FrontWindow());
    TBGetDialogItemRect(d, kPlotItem, &plot_);
    GrafPtr saved;
    GetPort(&saved);
    SetPortDialogPort(d);
    Point topLeft{plot_.top, plot_.left}, bottomRight{plot_.bottom, plot_.right};
    LocalToGlobal(&topLeft);
    LocalToGlobal(&bottomRight);
    SetPort(saved);
    plot_ = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  }
  void Fill(EventRecord* step, EventKind what, SInt16 h) {
    *step = EventRecord{};
    step->what = what;
    step->where = Point{static_cast<SInt16>((plot_.top + plot_.bottom) / 2), h};
  }

  int steps_;
  int done_ = 0;
  bool opened_ = false;
  Phase phase_ = kPress;
  Rect plot_{};
  SInt16 column_ = 0;
  Clock::time_point pressed_;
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
    BenchSource source(0);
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
  constexpr int kSteps = 200;
  for (auto _ : state) {
    state.PauseTiming();
    BenchSource source(kSteps);
    source.attach();
    bench.host->runSetupDialog(1);
    state.ResumeTiming();
    double total = 0;
    for (double t : source.stepTimes) total += t;
    state.SetIterationTime(total / source.stepTimes.size());
  }
}

BENCHMARK(BM_OpenSourceView)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOutputView)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOutputViewWithNaNPoints)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
