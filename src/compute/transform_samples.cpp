// A stretch of samples through the transform, four at a time in absorbance
// mode, with the same stored floats as TransformSample gives one by one.
#include <emmintrin.h>

#include "compute/log10_pair.h"
#include "compute/transform.h"

namespace {

constexpr double kClampLimit = 1073741824.0;
constexpr int kPrefetchAhead = 1024;  // bytes: 16 cache lines

// Why the results equal TransformSample's for every input.
//
// After the logarithm L, the rest of the transform, L -> 2 - L -> times
// outputScale -> plus outputOffset -> clamp -> to float, is a chain of
// correctly rounded operations each monotonic in its one varying operand,
// so the stored float is a monotonic function F of L. Let L' be
// Log10Pair's value and Lc the C library's log10. If F gives one float at
// two points that enclose Lc, it gives that float at Lc too.
//
// The points: |L' - log10 v| <= 2^-48 |log10 v| (log10_pair.h), and the C
// library's log10 is taken to be within 1 ulp, <= 2^-52 |log10 v|, of it
// (the i386 C library computes it in 64-bit x87 precision and rounds once,
// about 0.5 ulp). So |Lc - L'| <= (2^-48 + 2^-52) / (1 - 2^-48) |L'|
// < 2^-47.9 |L'|. L' (1 -+ 2^-46) rounded lies at least (2^-46 - 2^-53) |L'|
// from L' on each side: four times the distance needed.
//
// A lane whose two ends disagree goes to the C library's path; so do
// results that are NaN (a NaN coefficient) or zero (where a sign could
// differ), and every v outside the normal doubles (subnormal, infinite),
// where the bound is not claimed. For ordinary data that is one sample in
// a few million; v <= 0 or NaN needs no logarithm and gets the NaN result
// here. L' = 0 only at v = 1, where both are exactly 0.
constexpr double kBracket = 0x1p-46;

struct Coefficients {
  __m128d inputScale, inputOffset, outputScale, outputOffset;
};

// The stored float for logarithms L of two lanes, as TransformSample
// computes it once L is known (for non-NaN results).
inline __m128 StoredFromLog(__m128d log10, const Coefficients& c) {
  const __m128d absorbance = _mm_sub_pd(_mm_set1_pd(2.0), log10);
  const __m128d y = _mm_add_pd(_mm_mul_pd(absorbance, c.outputScale), c.outputOffset);
  // max and min answer their second operand when one is NaN: y goes second
  // so that a NaN stays NaN (and fails the comparison of the two ends).
  const __m128d limited = _mm_min_pd(_mm_set1_pd(kClampLimit), _mm_max_pd(_mm_set1_pd(-kClampLimit), y));
  return _mm_cvtpd_ps(limited);
}

// Two source samples (the low two floats of x) to stored floats in the low
// two lanes; *doubtful gets one bit per lane whose result must be taken
// from the C library's path instead.
inline __m128 TransformPair(__m128 x, const Coefficients& c, int* doubtful) {
  const __m128d v = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(x), c.inputScale), c.inputOffset);
  const __m128d positive = _mm_cmpgt_pd(v, _mm_setzero_pd());
  const __m128d normal =
      _mm_and_pd(_mm_cmpge_pd(v, _mm_set1_pd(0x1p-1022)), _mm_cmple_pd(v, _mm_set1_pd(1.7976931348623157e308)));
  const __m128d log10 = Log10Pair(v);
  const __m128 low = StoredFromLog(_mm_mul_pd(log10, _mm_set1_pd(1.0 - kBracket)), c);
  const __m128 high = StoredFromLog(_mm_mul_pd(log10, _mm_set1_pd(1.0 + kBracket)), c);
  const __m128 unsettled = _mm_or_ps(_mm_cmpneq_ps(low, high), _mm_cmpeq_ps(low, _mm_setzero_ps()));
  // Lanes of the doubles' masks (64 bits) as floats' masks (low 32 bits).
  const __m128 positiveLanes =
      _mm_shuffle_ps(_mm_castpd_ps(positive), _mm_castpd_ps(positive), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 normalLanes = _mm_shuffle_ps(_mm_castpd_ps(normal), _mm_castpd_ps(normal), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 fallback = _mm_and_ps(positiveLanes, _mm_or_ps(unsettled, _mm_xor_ps(normalLanes, positiveLanes)));
  *doubtful = _mm_movemask_ps(fallback) & 3;
  const __m128 noValue = _mm_castsi128_ps(_mm_set1_epi32(0x7FC00000));
  return _mm_or_ps(_mm_and_ps(positiveLanes, low), _mm_andnot_ps(positiveLanes, noValue));
}

// Four samples, of which the first `lanes` count; answers how many of those
// took the C library's path.
inline int TransformFour(LocalDataType** settings, const Coefficients& c, const float* input, float* output,
                         int lanes) {
  // Read before writing: output may be input itself.
  const __m128 x = _mm_loadu_ps(input);
  int doubtfulLow = 0, doubtfulHigh = 0;
  const __m128 low = TransformPair(x, c, &doubtfulLow);
  const __m128 high = TransformPair(_mm_movehl_ps(x, x), c, &doubtfulHigh);
  _mm_storeu_ps(output, _mm_movelh_ps(low, high));
  const int doubtful = (doubtfulLow | doubtfulHigh << 2) & ((1 << lanes) - 1);
  if (doubtful == 0) return 0;
  float samples[4];
  _mm_storeu_ps(samples, x);
  int recomputed = 0;
  for (int lane = 0; lane < 4; ++lane) {
    if ((doubtful >> lane & 1) == 0) continue;
    output[lane] = TransformSample(settings, static_cast<double>(samples[lane]));
    ++recomputed;
  }
  return recomputed;
}

SInt32 AbsorbanceSamples(LocalDataType** settings, const float* input, float* output, SInt32 count) {
  const LocalDataType& record = **settings;
  const Coefficients c = {_mm_set1_pd(record.inputScale), _mm_set1_pd(record.inputOffset),
                          _mm_set1_pd(record.outputScale), _mm_set1_pd(record.outputOffset)};
  SInt32 recomputed = 0;
  SInt32 i = 0;
  for (; i + 4 <= count; i += 4) {
    // The host's blocks come from other cores, and a miss stalls this loop
    // more than the prefetcher hides: ask for each line well ahead.
    if ((i & 15) == 0) {
      _mm_prefetch(reinterpret_cast<const char*>(input + i) + kPrefetchAhead, _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(output + i) + kPrefetchAhead, _MM_HINT_T0);
    }
    recomputed += TransformFour(settings, c, input + i, output + i, 4);
  }
  if (i < count) {
    // The last one to three samples, through a padded copy.
    const int lanes = static_cast<int>(count - i);
    float in[4] = {}, out[4];
    for (int k = 0; k < lanes; ++k) in[k] = input[i + k];
    recomputed += TransformFour(settings, c, in, out, lanes);
    for (int k = 0; k < lanes; ++k) output[i + k] = out[k];
  }
  return recomputed;
}

}  // namespace

SInt32 TransformSamples(LocalDataType** settings, const float* input, float* output, SInt32 count) {
  if ((*settings)->outputMode == kOutputTransmittance) {
    for (SInt32 i = 0; i < count; ++i) output[i] = TransformSample(settings, static_cast<double>(input[i]));
    return 0;
  }
  return AbsorbanceSamples(settings, input, output, count);
}
