// The simulated photometer: a detector in volts at 100 samples a second
// behind a shutter and a cuvette holder that run through a fixed schedule
// (dark, blank, then samples of known %T, the blank and samples again),
// with detector noise from a seed, so that a run is the same every time.
#include <cmath>

#include "base/photometer_model.h"
#include "live/live_sources.h"

namespace vxhost {

namespace {

constexpr double kRate = kPhotometerRate;
constexpr double kStageSeconds = 10;

struct Stage {
  double transmittance;
  const char* label;
};
// The first stage once; the others over and over.
const Stage kStages[] = {
    {0, "Dark (shutter closed), 0 %T"},
    {100, "Blank, 100 %T"},
    {50, "Sample A, 50 %T"},
    {10, "Sample B, 10 %T"},
    {1, "Sample C, 1 %T"},
};
constexpr size_t kStageCount = sizeof kStages / sizeof kStages[0];

const Stage& StageAt(int64_t n) {
  return n == 0 ? kStages[0] : kStages[1 + static_cast<size_t>(n - 1) % (kStageCount - 1)];
}

class SimSource final : public LiveSource {
 public:
  SimSource(SourceLayout layout, const SourceOptions& options, EdfDigitalScale scale)
      : LiveSource(std::move(layout), options.speed), speed_(options.speed), noise_(options.seed), scale_(scale) {}
  ~SimSource() override { stop(); }

 private:
  void run() override {
    startClock(speed_);
    const size_t spr = static_cast<size_t>(layout_.signals[0].samplesPerRecord);
    std::vector<std::vector<int32_t>> levels(1, std::vector<int32_t>(spr));
    for (int64_t r = 0;; ++r) {
      const double start = static_cast<double>(r) * layout_.recordSeconds();
      if (!waitUntil(start)) return;
      beginRecord(start);
      for (size_t i = 0; i < spr; ++i) {
        const int64_t n = static_cast<int64_t>(r) * static_cast<int64_t>(spr) + static_cast<int64_t>(i);
        const double t = static_cast<double>(n) / kRate;
        const int64_t stage = static_cast<int64_t>(std::floor(t / kStageSeconds));
        if (static_cast<double>(stage) * kStageSeconds * kRate == static_cast<double>(n))
          annotate(t, kStageSeconds, StageAt(stage).label);
        const double volts = PhotometerVolts(StageAt(stage).transmittance, noise_);
        int beyond;
        levels[0][i] = scale_.encode(volts, &beyond);
      }
      if (!handOver(start, levels)) return;
    }
  }

  double speed_;
  PhotometerNoise noise_;
  EdfDigitalScale scale_;
};

}  // namespace

std::unique_ptr<LiveSource> OpenSimSource(const SourceOptions& options) {
  SourceLayout layout;
  layout.name = "the simulated photometer";
  layout.startDateTime = LocalTimeNow();
  layout.bdf = options.bdf;
  layout.fromValues = true;
  const RecordTiming timing = RecordTimingFor(kRate, layout.name);
  layout.recordTenMicroseconds = timing.tenMicroseconds;
  LiveSignal signal;
  signal.label = "Photometer";
  signal.unit = "V";
  signal.transducer = kNoValueTransducer;
  signal.samplesPerRecord = timing.samplesPerRecord;
  const EdfDigitalScale scale = ValueScale(-0.5, 5.5, options.bdf, layout.name, &signal);
  layout.signals.push_back(signal);
  layout.annotationBytes = 80;
  return std::make_unique<SimSource>(std::move(layout), options, scale);
}

}  // namespace vxhost
