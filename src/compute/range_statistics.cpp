/*
 * One pass over the selected points of each preview array fills three statistics in the dialog
 * state, first for the source values and then, if there are any, for the output values.
 */
#include "compute/range_statistics.h"

#include <limits>

namespace {

void Summarize(const float* points, SInt32 first, SInt32 last, float* mean, float* minimum, float* maximum) {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  double sum = 0.0;
  for (SInt32 i = first; i <= last; ++i) {
    const float v = points[i];
    if (low > v) low = v;
    if (v > high) high = v;
    // Summing in double keeps small samples from being lost against a large running total.
    sum += static_cast<double>(v);
  }
  *minimum = low;
  *maximum = high;
  // One point is its own mean, copied without arithmetic.
  *mean = first == last ? points[first] : static_cast<float>(sum / static_cast<double>(last - first + 1));
}

}  // namespace

void UpdateRangeStatistics(SetupDialogState* state) {
  // From here on previewRaw is dereferenced unchecked, so a range may be set only while a preview
  // exists.
  if (state->rangeFirst < 0) return;
  Summarize(*state->previewRaw, state->rangeFirst, state->rangeLast, &state->rangeMean, &state->rangeMin,
            &state->rangeMax);
  if (state->previewComputed == nullptr) return;
  Summarize(*state->previewComputed, state->rangeFirst, state->rangeLast, &state->rangeComputedMean,
            &state->rangeComputedMin, &state->rangeComputedMax);
}
