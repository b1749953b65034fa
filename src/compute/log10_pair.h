// log10 of two doubles at once in SSE2, with a proven relative error bound.
// The block loop uses it with a fallback to the C library's log10 wherever
// that bound leaves the stored float in doubt (transform_samples.cpp), so
// the bound, not the accuracy, is what matters here: it must hold for every
// input the loop hands over, and it is derived below rather than measured.
#ifndef ABSORBANCE_LOG10_PAIR_H
#define ABSORBANCE_LOG10_PAIR_H

#include <emmintrin.h>

// Why our own kernel and not a vector library's: the fallback is only as
// sound as the bound it rests on, and a library's stated accuracy is a
// tested claim, not a proof; this kernel is short enough to prove. It also
// inlines into the block loop and keeps the bundle free of run-time
// dependencies beyond the C library.
//
// Method. For a normal positive v = 2^k * m with m in [0.7071067, 1.4142136]
// (the reduction keeps m's low word and rebuilds its high word, so m is
// exact and k an integer in -1022 .. 1024):
//   log10 v = k log10(2) + log10(e) ln m,  ln m = 2 atanh(s) with
//   s = (m - 1) / (m + 1),  |s| <= 3 - 2 sqrt(2) < 0.171573,  z = s^2 < 0.029437,
//   ln m = 2s + 2s z P(z),  P(z) = sum_{j=0..8} z^j / (2j + 3)   (to s^19 / 19).
//
// Error, with u = 2^-53 and first-order terms (the margins below absorb the
// second-order ones):
//   truncation: the first term left out is 2|s|^21/21 and the rest shrink by
//     z each, so they sum to at most z^10 / (21 (1 - z)) |2s| < 2^-55.2 |ln m|
//     < 0.22u |ln m| (|ln m| >= |2s|).
//   s: m - 1 is exact (Sterbenz), m + 1 and the quotient round once each:
//     s' = s (1 + e_s), |e_s| <= 2.01u;  z' = s'^2 rounded: |e_z| <= 5.1u.
//   P: coefficients rounded (u) and each Horner step a product and a sum
//     (2u), every earlier error scaled by z P_{j+1}/P_j < 0.03 and z's error
//     entering only through z P'(z)/P(z) < 0.02: |e_P| <= 2.4u.
//   r = (2s') (z' P') rounded twice: |e_r| <= 2.01u + 5.1u + 2.4u + 2u < 11.6u,
//     and |2s z P| <= 0.0099 |ln m|, so r adds less than 0.12u |ln m|.
//   ln m' = 2s' + r rounded: |e| <= 2.01u + 0.12u + u + 0.22u < 3.5u.
//   b = ln m' log10e' rounded (constant u, product u): |e_b| < 5.5u;
//   a = k log10(2)' rounded (constant u, product u; k exact): |e_a| <= 2u.
//   a + b rounded: the sum can cancel at most by (|a| + |b|) / |a + b|,
//     which is 1 for k = 0 and largest for |k| = 1 with |ln m| = ln 2 / 2:
//     (ln 2 + ln 2 / 2) / (ln 2 / 2) = 3 (3.0000001 for m's rounded ends).
//   So |L' - log10 v| <= (3.01 * 5.5u + u) |log10 v| < 17.6u |log10 v|,
//   stated with margin as kLog10PairRelativeError = 2^-48 = 32u.
// At v = 1 every step is exact and the result is +0, as log10 gives.
// Inputs outside the normal range (zero, subnormal, infinite, NaN, negative)
// give meaningless lanes; the caller keeps them off this path.
constexpr double kLog10PairRelativeError = 0x1p-48;

inline __m128d Log10Pair(__m128d v) {
  // The high word of each double is 32-bit element 1 (lane 0) and 3 (lane 1).
  const __m128i bits = _mm_castpd_si128(v);
  const __m128i highWords = _mm_set_epi32(-1, 0, -1, 0);
  // Moving the exponent boundary from 1.0 to sqrt(1/2): adding
  // 0x3ff00000 - 0x3fe6a09e to the high word carries into the exponent
  // exactly when the significand is at or above sqrt(2)'s high word.
  const __m128i hx = _mm_add_epi32(bits, _mm_and_si128(_mm_set1_epi32(0x3ff00000 - 0x3fe6a09e), highWords));
  const __m128i k32 = _mm_sub_epi32(_mm_srli_epi32(hx, 20), _mm_set1_epi32(0x3ff));
  const __m128i mHigh = _mm_add_epi32(_mm_and_si128(hx, _mm_set1_epi32(0x000fffff)), _mm_set1_epi32(0x3fe6a09e));
  const __m128d m = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(mHigh, highWords), _mm_andnot_si128(highWords, bits)));
  const __m128d k = _mm_cvtepi32_pd(_mm_shuffle_epi32(k32, _MM_SHUFFLE(3, 1, 3, 1)));

  const __m128d one = _mm_set1_pd(1.0);
  const __m128d s = _mm_div_pd(_mm_sub_pd(m, one), _mm_add_pd(m, one));
  const __m128d z = _mm_mul_pd(s, s);
  __m128d p = _mm_set1_pd(1.0 / 19);
  p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(1.0 / 17));
  p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(1.0 / 15));
  p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(1.0 / 13));
  p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(1.0 / 11));
  p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(1.0 / 9));
  p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(1.0 / 7));
  p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(1.0 / 5));
  p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(1.0 / 3));
  const __m128d twoS = _mm_add_pd(s, s);
  const __m128d lnM = _mm_add_pd(twoS, _mm_mul_pd(twoS, _mm_mul_pd(z, p)));

  const __m128d log10OfE = _mm_set1_pd(0.43429448190325182765);
  const __m128d log10Of2 = _mm_set1_pd(0.30102999566398119521);
  return _mm_add_pd(_mm_mul_pd(k, log10Of2), _mm_mul_pd(lnM, log10OfE));
}

#endif
