#include "recordings/computed_range.h"

#include <algorithm>
#include <cmath>

namespace vxhost {

std::vector<int32_t> BoundingLevels(int32_t lowest, int32_t highest, int32_t digitalMin, double physicalMin,
                                    double gain, double offset, double scale) {
  std::vector<int32_t> levels;
  auto add = [&](double level) {
    levels.push_back(
        static_cast<int32_t>(std::clamp(level, static_cast<double>(lowest), static_cast<double>(highest))));
  };
  add(lowest);
  add(highest);
  if (scale != 0 && std::isfinite(scale)) {
    const double level = std::floor((-offset / scale - physicalMin) / gain) + static_cast<double>(digitalMin);
    if (std::isfinite(level))
      for (int d = -2; d <= 3; ++d) add(level + d);
  }
  return levels;
}

bool ChooseComputedScale(const std::vector<double>& values, bool absorbance, int decimals, bool bdf, bool bounded,
                         ComputedScale* chosen) {
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (double v : values)
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  if (!(low <= high)) {
    // No level has a value: every sample lies at or below 0 %T. The usual
    // range then serves.
    low = absorbance ? -0.2 : -20;
    high = absorbance ? 3.0 : 120;
  }
  const int32_t digitalMin = bdf ? -8388608 : -32768, digitalMax = bdf ? 8388607 : 32767;
  const double halfUnit = 0.5 * std::pow(10.0, -decimals);
  const double maxSpan = halfUnit * (static_cast<double>(digitalMax) - digitalMin - 1) * (1 - 1e-6);
  chosen->limited = !bounded || high - low > maxSpan;
  if (chosen->limited) high = low + maxSpan;
  // The header's 8-character numbers round the range outward, which may
  // make a step a hair coarser than allowed; the top then comes down.
  for (int attempt = 0;; ++attempt) {
    chosen->low = low;
    chosen->high = high;
    if (!ChooseEdfDigitalScale(low, high, digitalMin, digitalMax, &chosen->scale, &chosen->min, &chosen->max))
      return false;
    if (chosen->scale.step <= halfUnit || attempt == 8) return true;
    high -= (chosen->scale.step - halfUnit) * (static_cast<double>(digitalMax) - digitalMin) * 1.5;
    chosen->lowered = true;
  }
}

}  // namespace vxhost
