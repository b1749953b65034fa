// 16.16 fixed point. Every call computes the exact result in 64-bit integers
// and rounds it once, to nearest with halves away from zero, then saturates;
// so a whole-number result is exact and a result never wraps around.
#include "toolbox/fixmath.h"

namespace {

constexpr Fixed kFixedMax = 0x7FFFFFFF;
constexpr Fixed kFixedMin = INT32_MIN;

Fixed Saturate(SInt64 v) {
  if (v > kFixedMax) return kFixedMax;
  if (v < kFixedMin) return kFixedMin;
  return Fixed(v);
}

UInt64 Magnitude(SInt64 v) { return v < 0 ? UInt64(0) - UInt64(v) : UInt64(v); }

// numerator / denominator rounded to nearest, halves away from zero;
// denominator != 0, |numerator| < 2^62.
SInt64 DivideRounded(SInt64 numerator, SInt64 denominator) {
  const UInt64 n = Magnitude(numerator);
  const UInt64 d = Magnitude(denominator);
  const UInt64 q = (2 * n + d) / (2 * d);
  return ((numerator < 0) != (denominator < 0)) ? -SInt64(q) : SInt64(q);
}

Fixed DivideFixed(SInt64 numerator, SInt64 denominator) {
  if (denominator == 0) return numerator < 0 ? kFixedMin : kFixedMax;
  return Saturate(DivideRounded(numerator * fixed1, denominator));
}

}  // namespace

TB_EXTERN_C_BEGIN

TB_API Fixed FixMul(Fixed a, Fixed b) { return Saturate(DivideRounded(SInt64(a) * SInt64(b), fixed1)); }

TB_API Fixed FixDiv(Fixed a, Fixed b) { return DivideFixed(a, b); }

TB_API Fixed FixRatio(SInt16 numer, SInt16 denom) { return DivideFixed(numer, denom); }

TB_API SInt16 FixRound(Fixed x) {
  const SInt64 r = DivideRounded(x, fixed1);
  if (r > INT16_MAX) return INT16_MAX;
  return SInt16(r);  // the lowest Fixed, -32768.0, still fits
}

TB_EXTERN_C_END
