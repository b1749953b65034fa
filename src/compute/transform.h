// The absorbance transform: a stored source sample becomes %T through the
// channel's calibration, then absorbance (A = 2 - log10(%T)) or %T itself,
// then a value of the host's normalized sample range.
#ifndef ABSORBANCE_TRANSFORM_H
#define ABSORBANCE_TRANSFORM_H

#include <cmath>
#include <limits>

#include "vxabi/records.h"

// The ends of the host's normalized sample range: -1000/1024 and +1000/1024.
constexpr double StoreLowBound = -kFullScale;
constexpr double StoreHighBound = +kFullScale;

// The one pair for which the host's default units are asked, by the
// coefficients of block 0 and by the output units of every computed channel.
enum { kDefaultUnitsKind = 8, kDefaultUnitsVariant = 1 };

// Refreshes the four coefficients in the settings record from its calibration,
// its output mode and the source's unit factor in `block` (0: the host's
// default units). Leaves the handle locked or unlocked as it found it.
void ComputeCoefficients(SInt16 block, LocalDataType** settings);

// One output sample. Reads the coefficients and the mode through the handle
// on every call; no host call, no lock, so the block loops can inline it.
inline float TransformSample(LocalDataType** settings, double x) {
  constexpr double kClampLimit = 1073741824.0;  // 2^30: only the infinities reach it
  double v = x * (*settings)->inputScale + (*settings)->inputOffset;
  if ((*settings)->outputMode != kOutputTransmittance) {
    // A non-positive %T has no absorbance; NaN fails the test as well.
    if (!(v > 0.0)) return std::numeric_limits<float>::quiet_NaN();
    v = 2.0 - std::log10(v);
  }
  double y = v * (*settings)->outputScale + (*settings)->outputOffset;
  if (std::isnan(y)) return static_cast<float>(y);
  if (y > kClampLimit) return static_cast<float>(kClampLimit);
  return static_cast<float>(y > -kClampLimit ? y : -kClampLimit);
}

// output[i] = TransformSample(settings, input[i]) for i in 0 .. count - 1,
// bit for bit, with the coefficients and the mode read once. In absorbance
// mode the logarithm is taken two samples at a time, and the few samples
// whose stored float that cannot settle go through TransformSample itself;
// answers how many did. output may be input, not otherwise overlap it.
SInt32 TransformSamples(LocalDataType** settings, const float* input, float* output, SInt32 count);

#endif
