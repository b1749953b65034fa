#include "recordings/decimal_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vxhost {

namespace {

constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull};
constexpr int kMaxPow10 = 18;
// 10^-23 .. 10^22 as doubles, for a first guess at a decimal exponent.
constexpr double kPow10d[] = {1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12,
                              1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,
                              1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,
                              1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};

// 128-bit unsigned arithmetic from 32-bit pieces: i386 has no __int128.
struct U128 {
  uint64_t hi, lo;
};

U128 Multiply(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  U128 r;
  r.lo = (middle << 32) | (p00 & 0xFFFFFFFFu);
  r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  return r;
}

U128 ShiftRight(U128 x, int s) {  // 0 <= s < 128
  if (s == 0) return x;
  if (s >= 64) return U128{0, x.hi >> (s - 64)};
  return U128{x.hi >> s, (x.lo >> s) | (x.hi << (64 - s))};
}

uint64_t Mask(int bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

U128 LowBits(U128 x, int s) {  // x mod 2^s, 0 <= s < 128
  if (s >= 64) return U128{x.hi & Mask(s - 64), x.lo};
  return U128{0, x.lo & Mask(s)};
}

U128 PowerOfTwo(int b) { return b >= 64 ? U128{uint64_t{1} << (b - 64), 0} : U128{0, uint64_t{1} << b}; }

int Compare(U128 a, U128 b) {
  if (a.hi != b.hi) return a.hi < b.hi ? -1 : 1;
  if (a.lo != b.lo) return a.lo < b.lo ? -1 : 1;
  return 0;
}

// round(v x 10^k) of a finite v >= 0, to the nearest and ties to even, as
// printf rounds the exact value. False when it does not fit 63 bits.
bool RoundScaled(double v, int k, uint64_t* n) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (field == 0x7FF || k < 0 || k > kMaxPow10) return false;
  const uint64_t mantissa = field == 0 ? fraction : fraction | (uint64_t{1} << 52);
  const int exponent = field == 0 ? -1074 : field - 1075;  // v = mantissa x 2^exponent
  if (mantissa == 0) {
    *n = 0;
    return true;
  }
  // Without its trailing zero bits the mantissa is short for most values
  // (a float's has 24 bits), and one 64-bit product does.
  const int zeros = __builtin_ctzll(mantissa);
  const uint64_t m = mantissa >> zeros;
  int shift = -(exponent + zeros);
  const uint64_t scale = kPow10[k];
  constexpr uint64_t kLimit = uint64_t{1} << 62;
  if (shift <= 0) {
    // An integer: m x 2^-shift x 10^k.
    if (-shift >= 62 || m > (kLimit >> -shift) / scale) return false;
    *n = (m << -shift) * scale;
    return true;
  }
  if (m <= ~uint64_t{0} / scale) {
    const uint64_t p = m * scale;
    if (shift >= 64) {
      // Below 1; it rounds up only past one half (never a tie here: p < 2^64 <= 2^(shift - 1) x 2).
      *n = shift == 64 && p > (uint64_t{1} << 63) ? 1 : 0;
      return true;
    }
    const uint64_t q = p >> shift, rest = p & ((uint64_t{1} << shift) - 1), half = uint64_t{1} << (shift - 1);
    if (q >= kLimit) return false;
    *n = q + (rest > half || (rest == half && (q & 1)));
    return true;
  }
  // mantissa x 10^k < 2^53 x 2^60 = 2^113, which rounds to 0 below 2^(shift - 1).
  if (shift >= 115) {
    *n = 0;
    return true;
  }
  const U128 p = Multiply(m, scale);
  const U128 q = ShiftRight(p, shift);
  if (q.hi != 0 || q.lo >= kLimit) return false;
  const int rest = Compare(LowBits(p, shift), PowerOfTwo(shift - 1));
  *n = q.lo + (rest > 0 || (rest == 0 && (q.lo & 1)));
  return true;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of n, at least `width` of them (leading zeros).
char* Digits(char* at, uint64_t n, int width) {
  char buf[24];
  char* p = buf + sizeof buf;
  // Nine digits at a time in 32 bits: 64-bit division is slow on i386.
  auto chunk = [&](uint32_t part, bool full) {
    char* stop = full ? p - 9 : nullptr;
    while (part >= 100) {
      const uint32_t pair = part % 100;
      part /= 100;
      *--p = kPairs[2 * pair + 1];
      *--p = kPairs[2 * pair];
    }
    if (part >= 10) {
      *--p = kPairs[2 * part + 1];
      *--p = kPairs[2 * part];
    } else if (part > 0 || !full) {
      *--p = static_cast<char>('0' + part);
    }
    if (full)
      while (p > stop) *--p = '0';
  };
  while (n >= 1000000000u) {
    // A 64-bit division by a 32-bit constant is two 32-bit divisions in the
    // compiler's helper; converting through a double instead costs i386's
    // x87 conversions and a change of rounding mode, which cost more.
    const uint64_t q = n / 1000000000u;
    const uint32_t rest = static_cast<uint32_t>(n - q * 1000000000u);
    chunk(rest, true);
    n = q;
  }
  chunk(static_cast<uint32_t>(n), false);
  while (buf + sizeof buf - p < width) *--p = '0';
  const size_t len = static_cast<size_t>(buf + sizeof buf - p);
  std::memcpy(at, p, len);
  return at + len;
}

char* Printf(char* at, const char* format, int precision, double v) {
  return at + std::snprintf(at, kDecimalTextRoom, format, precision, v);
}

}  // namespace

char* FixedText(char* at, double v, int decimals) {
  uint64_t n;
  if (decimals < 0 || decimals > 9 || !(std::fabs(v) < 1e15) || !RoundScaled(std::fabs(v), decimals, &n))
    return Printf(at, "%.*f", decimals, v);
  if (std::signbit(v)) *at++ = '-';
  if (decimals == 0) return Digits(at, n, 1);
  char digits[32];
  char* end = Digits(digits, n, decimals + 1);
  const ptrdiff_t whole = (end - digits) - decimals;
  std::memcpy(at, digits, static_cast<size_t>(whole));
  at += whole;
  *at++ = '.';
  std::memcpy(at, digits + whole, static_cast<size_t>(decimals));
  return at + decimals;
}

char* GeneralText(char* at, double v, int precision) {
  if (precision < 1 || precision > 17 || !std::isfinite(v)) return Printf(at, "%.*g", precision, v);
  const double a = std::fabs(v);
  if (a == 0) {
    if (std::signbit(v)) *at++ = '-';
    *at++ = '0';
    return at;
  }
  // The exponent of the value rounded to `precision` digits; log10 may be
  // a step off, the digits decide.
  int exponent;
  std::frexp(a, &exponent);
  // floor(log10(a)) or one less; the digits decide the rest.
  exponent = ((exponent - 1) * 78913) >> 18;
  if (exponent >= -23 && exponent < 22 && a >= kPow10d[exponent + 24]) ++exponent;
  uint64_t n = 0;
  for (int attempt = 0;; ++attempt) {
    const int k = precision - 1 - exponent;
    if (attempt == 3 || exponent < -4 || exponent >= precision || k > kMaxPow10 || !RoundScaled(a, k, &n))
      return Printf(at, "%.*g", precision, v);
    if (n >= kPow10[precision]) {
      ++exponent;
    } else if (n < kPow10[precision - 1]) {
      --exponent;
    } else {
      break;
    }
  }
  if (std::signbit(v)) *at++ = '-';
  char digits[24];
  Digits(digits, n, precision);
  int last = precision;  // digits kept after trailing zeros of the fraction go
  const int whole = exponent + 1;
  const int firstFraction = whole > 0 ? whole : 0;
  while (last > firstFraction && digits[last - 1] == '0') --last;
  if (whole > 0) {
    std::memcpy(at, digits, static_cast<size_t>(whole));
    at += whole;
    if (last > whole) {
      *at++ = '.';
      std::memcpy(at, digits + whole, static_cast<size_t>(last - whole));
      at += last - whole;
    }
  } else {
    *at++ = '0';
    *at++ = '.';
    for (int i = 0; i < -whole; ++i) *at++ = '0';
    std::memcpy(at, digits, static_cast<size_t>(last));
    at += last;
  }
  return at;
}

}  // namespace vxhost
