// 80-bit extended <-> double in integer arithmetic, so that the result does
// not depend on the precision control or rounding mode of whichever FPU the
// caller left behind. Classes the x87 rejects as unsupported encodings
// (unnormals, pseudo-infinities, pseudo-NaNs) give the x87's default NaN, and
// signalling NaNs are quieted, as the CPU's own FLD/FSTP conversion does; an
// extended denormal or pseudo-denormal is far below the double range and
// becomes a signed zero.
#include "toolbox/fp.h"

#include <cstring>

namespace {

constexpr UInt64 kSignBit = 0x8000000000000000ull;
constexpr UInt64 kIntegerBit = 0x8000000000000000ull;  // explicit in extended
constexpr UInt64 kQuietBit = 0x4000000000000000ull;    // top fraction bit
constexpr UInt64 kDoubleInfinity = 0x7FF0000000000000ull;
// The x87's "real indefinite": negative, quiet, empty payload.
constexpr UInt64 kDefaultNaN = 0xFFF8000000000000ull;
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;

double FromBits(UInt64 bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

UInt64 ToBits(double d) {
  UInt64 bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

UInt64 Significand(const extended80& x) {
  return (UInt64(x.man[0]) << 48) | (UInt64(x.man[1]) << 32) | (UInt64(x.man[2]) << 16) | UInt64(x.man[3]);
}

int CountLeadingZeros(UInt64 v) {  // v != 0
  return __builtin_clzll(v);
}

// Rounds m * 2^-shift (shift 1..64) to an integer, ties to even. The caller
// adds the result to the exponent field so that a carry out of the
// significand moves into the exponent, up to infinity.
UInt64 ShiftRoundEven(UInt64 m, int shift) {
  if (shift == 64) {
    // Only the remainder is left: above half rounds up to 1, exactly half
    // rounds to the even 0.
    return m > kSignBit ? 1 : 0;
  }
  UInt64 kept = m >> shift;
  UInt64 rest = m & ((UInt64(1) << shift) - 1);
  UInt64 half = UInt64(1) << (shift - 1);
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  return kept;
}

}  // namespace

TB_EXTERN_C_BEGIN

TB_API double x80tod(const extended80* x) {
  const UInt64 sign = (x->exp & 0x8000) ? kSignBit : 0;
  const int biased = x->exp & 0x7FFF;
  const UInt64 m = Significand(*x);

  if (biased == 0x7FFF) {
    if (!(m & kIntegerBit)) return FromBits(kDefaultNaN);  // pseudo-inf/NaN
    const UInt64 fraction = m & ~kIntegerBit;
    if (fraction == 0) return FromBits(sign | kDoubleInfinity);
    // The payload keeps its top 51 bits; a signalling NaN comes out quiet.
    return FromBits(sign | kDoubleInfinity | ((fraction | kQuietBit) >> 11));
  }
  if (biased == 0) return FromBits(sign);                // (pseudo-)denormals: below 2^-16382
  if (!(m & kIntegerBit)) return FromBits(kDefaultNaN);  // unnormal

  const int e = biased - kExtendedBias;  // value = m * 2^(e - 63)
  if (e > kDoubleBias) return FromBits(sign | kDoubleInfinity);
  if (e >= 1 - kDoubleBias) {
    // The integer bit lands on the lowest exponent bit, hence biased - 1.
    const UInt64 exponentField = UInt64(e + kDoubleBias - 1) << 52;
    return FromBits(sign | (exponentField + ShiftRoundEven(m, 11)));
  }
  // Below the normal range: a double denormal, 2^-1074 per unit.
  const int shift = 11 + (1 - kDoubleBias - e);
  if (shift > 64) return FromBits(sign);
  return FromBits(sign | ShiftRoundEven(m, shift));
}

TB_API void dtox80(const double* x, extended80* x80) {
  const UInt64 bits = ToBits(*x);
  const UInt16 sign = (bits & kSignBit) ? UInt16(0x8000) : UInt16(0);
  const int biased = int((bits >> 52) & 0x7FF);
  const UInt64 fraction = bits & 0x000FFFFFFFFFFFFFull;

  int exponentField;
  UInt64 m;
  if (biased == 0x7FF) {
    // Infinity or NaN, payload and signalling state kept bit for bit.
    exponentField = 0x7FFF;
    m = kIntegerBit | (fraction << 11);
  } else if (biased == 0) {
    if (fraction == 0) {
      exponentField = 0;
      m = 0;
    } else {
      // Every double denormal is a normal extended value.
      const int lz = CountLeadingZeros(fraction);
      m = fraction << lz;
      exponentField = (1 - kDoubleBias - 52 + 63 - lz) + kExtendedBias;
    }
  } else {
    exponentField = biased - kDoubleBias + kExtendedBias;
    m = kIntegerBit | (fraction << 11);
  }
  x80->exp = UInt16(sign | exponentField);
  x80->man[0] = UInt16(m >> 48);
  x80->man[1] = UInt16(m >> 32);
  x80->man[2] = UInt16(m >> 16);
  x80->man[3] = UInt16(m);
}

TB_EXTERN_C_END
