// x80tod must give what the CPU's own 80-bit to 64-bit conversion gives:
// on i386 `long double` is the x87 format, and a plain (double) cast of it
// is an FLD/FSTP pair in the default round-to-nearest mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "toolbox/fp.h"

namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the reference conversion needs the x87 80-bit long double");

struct Bits80 {
  uint16_t signExp;
  uint64_t significand;
};

extended80 ToExtended(Bits80 b) {
  extended80 x;
  x.exp = b.signExp;
  x.man[0] = uint16_t(b.significand >> 48);
  x.man[1] = uint16_t(b.significand >> 32);
  x.man[2] = uint16_t(b.significand >> 16);
  x.man[3] = uint16_t(b.significand);
  return x;
}

uint64_t BitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

double FromBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// The CPU's answer. noinline and volatile keep the compiler from folding the
// conversion with its own rules, which do not cover the x87's odd encodings.
__attribute__((noinline)) uint64_t CpuToDouble(Bits80 b) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &b.significand, 8);  // little-endian significand, then sign and exponent
  std::memcpy(raw + 8, &b.signExp, 2);
  volatile long double ld;
  std::memcpy(const_cast<long double*>(&ld), raw, sizeof raw);
  return BitsOf(double(ld));
}

__attribute__((noinline)) Bits80 CpuToExtended(double d) {
  volatile long double ld = d;
  unsigned char raw[sizeof(long double)];
  std::memcpy(raw, const_cast<long double*>(&ld), sizeof raw);
  Bits80 b;
  std::memcpy(&b.significand, raw, 8);
  std::memcpy(&b.signExp, raw + 8, 2);
  return b;
}

uint64_t OursToDouble(Bits80 b) {
  const extended80 x = ToExtended(b);
  return BitsOf(x80tod(&x));
}

constexpr uint64_t kJ = 0x8000000000000000ull;  // the explicit integer bit
constexpr uint16_t kNeg = 0x8000;
constexpr int kBias = 16383;

struct EdgeCase {
  const char* what;
  Bits80 value;
  uint64_t expected;  // the double's bits, worked out by hand
};

TEST(X80tod, EdgeClassesMatchHandWorkedResultsAndTheCpu) {
  const EdgeCase cases[] = {
      {"+0", {0, 0}, 0},
      {"-0", {kNeg, 0}, 0x8000000000000000ull},
      {"1", {kBias, kJ}, 0x3FF0000000000000ull},
      {"-2", {kNeg | (kBias + 1), kJ}, 0xC000000000000000ull},
      {"1.5", {kBias, kJ | (kJ >> 1)}, 0x3FF8000000000000ull},
      {"1 + half an ulp: tie to even (down)", {kBias, kJ | 0x400}, 0x3FF0000000000000ull},
      {"1 + 3 half ulps: tie to even (up)", {kBias, kJ | 0xC00}, 0x3FF0000000000002ull},
      {"1 + just over half an ulp", {kBias, kJ | 0x401}, 0x3FF0000000000001ull},
      {"1 + just under half an ulp", {kBias, kJ | 0x3FF}, 0x3FF0000000000000ull},
      {"all ones rounds up into the next binade", {kBias, ~0ull}, 0x4000000000000000ull},
      {"largest double", {kBias + 1023, ~0ull << 11}, 0x7FEFFFFFFFFFFFFFull},
      {"just under the overflow tie", {kBias + 1023, (~0ull << 11) | 0x3FF}, 0x7FEFFFFFFFFFFFFFull},
      {"overflow tie rounds to infinity", {kBias + 1023, (~0ull << 11) | 0x400}, 0x7FF0000000000000ull},
      {"2^1024", {kBias + 1024, kJ}, 0x7FF0000000000000ull},
      {"-largest extended", {kNeg | 0x7FFE, ~0ull}, 0xFFF0000000000000ull},
      {"smallest normal double", {kBias - 1022, kJ}, 0x0010000000000000ull},
      {"2^-1023 is a denormal", {kBias - 1023, kJ}, 0x0008000000000000ull},
      {"denormal rounding carries into the normal range", {kBias - 1023, ~0ull}, 0x0010000000000000ull},
      {"smallest denormal 2^-1074", {kBias - 1074, kJ}, 1},
      {"-smallest denormal", {kNeg | (kBias - 1074), kJ}, 0x8000000000000001ull},
      {"2^-1075 is a tie: to even zero", {kBias - 1075, kJ}, 0},
      {"just over 2^-1075 rounds up", {kBias - 1075, kJ | 1}, 1},
      {"3 * 2^-1075 is a tie: to even 2", {kBias - 1074, kJ | (kJ >> 1)}, 2},
      {"2^-1076 underflows", {kBias - 1076, ~0ull}, 0},
      {"-tiny keeps its sign", {kNeg | 1, kJ}, 0x8000000000000000ull},
      {"extended denormal", {0, 1}, 0},
      {"-extended denormal", {kNeg, 0x7FFFFFFFFFFFFFFFull}, 0x8000000000000000ull},
      {"pseudo-denormal", {0, kJ | 5}, 0},
      {"+infinity", {0x7FFF, kJ}, 0x7FF0000000000000ull},
      {"-infinity", {kNeg | 0x7FFF, kJ}, 0xFFF0000000000000ull},
      {"quiet NaN keeps its payload's top bits",
       {0x7FFF, kJ | (kJ >> 1) | (0x123ull << 11) | 0x7FF},
       0x7FF8000000000123ull},
      {"-quiet NaN keeps its sign", {kNeg | 0x7FFF, kJ | (kJ >> 1)}, 0xFFF8000000000000ull},
      {"signalling NaN comes out quiet", {0x7FFF, kJ | (0x5ull << 11)}, 0x7FF8000000000005ull},
      {"signalling NaN with only low payload bits", {0x7FFF, kJ | 1}, 0x7FF8000000000000ull},
      {"unnormal", {kBias, 0x4000000000000000ull}, 0xFFF8000000000000ull},
      {"unnormal zero", {kBias, 0}, 0xFFF8000000000000ull},
      {"pseudo-infinity", {0x7FFF, 0}, 0xFFF8000000000000ull},
      {"pseudo-NaN", {kNeg | 0x7FFF, 0x4000000000000000ull}, 0xFFF8000000000000ull},
  };
  for (const EdgeCase& c : cases) {
    EXPECT_EQ(OursToDouble(c.value), c.expected) << c.what;
    EXPECT_EQ(CpuToDouble(c.value), c.expected) << c.what << " (the CPU disagrees with the table)";
  }
}

// Random bit patterns in three shapes: any 80 bits; exponents near and
// inside the double range with random significands; and significands whose
// low bits sit on and around the rounding point, in the normal and the
// denormal range.
TEST(X80tod, MillionsOfRandomPatternsMatchTheCpu) {
  std::mt19937_64 rng(0x80C0FFEE);
  constexpr int kPerShape = 1000000;
  int mismatches = 0;
  for (int shape = 0; shape < 3; ++shape) {
    for (int i = 0; i < kPerShape; ++i) {
      const uint64_t r = rng();
      Bits80 b;
      b.significand = rng();
      const uint16_t sign = (r & 1) ? kNeg : 0;
      if (shape == 0) {
        b.signExp = uint16_t(r >> 8);
      } else {
        const int exponent = kBias - 1090 + int((r >> 8) % 2140);  // -1090 .. +1049
        b.signExp = uint16_t(sign | exponent);
        if (shape == 2) {
          // Low bits: exactly on, just under or just over the double's
          // rounding point for this exponent.
          const int unbiased = exponent - kBias;
          const int dropped = unbiased >= -1022 ? 11 : std::min(63, 11 + (-1022 - unbiased));
          const uint64_t half = uint64_t(1) << (dropped - 1);
          const uint64_t mask = (uint64_t(1) << dropped) - 1;
          const uint64_t low[] = {half, half - 1, half + 1, 0, mask};
          b.significand = (b.significand & ~mask) | low[(r >> 24) % 5];
        }
        if ((r >> 40) % 16 != 0) b.significand |= kJ;  // an unnormal now and then
      }
      const uint64_t ours = OursToDouble(b), cpu = CpuToDouble(b);
      if (ours != cpu && ++mismatches <= 10) {
        ADD_FAILURE() << std::hex << "shape " << shape << ": exp 0x" << b.signExp << " significand 0x" << b.significand
                      << ": x80tod 0x" << ours << ", CPU 0x" << cpu;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Dtox80, MatchesTheCpuForEveryClassOfDouble) {
  std::mt19937_64 rng(1974);
  const double specials[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             1.4,
                             1.6,
                             0.1,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             FromBits(0x000FFFFFFFFFFFFFull),  // largest denormal
                             FromBits(0x0000000080000000ull),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             FromBits(0x7FF8000000000000ull),
                             FromBits(0xFFF80000DEADBEEFull)};
  auto check = [](double d) {
    extended80 ours;
    dtox80(&d, &ours);
    const extended80 cpu = ToExtended(CpuToExtended(d));
    return std::memcmp(&ours, &cpu, sizeof ours) == 0;
  };
  for (double d : specials) EXPECT_TRUE(check(d)) << std::hex << BitsOf(d);
  for (int i = 0; i < 500000; ++i) {
    uint64_t bits = rng();
    if (i % 4 == 1) bits &= 0x800FFFFFFFFFFFFFull;  // denormals and zeros
    if (i % 4 == 2) bits |= 0x7FF0000000000000ull;  // infinities and NaNs
    const bool signalling = (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull &&
                            (bits & 0x000FFFFFFFFFFFFFull) != 0 && !(bits & 0x0008000000000000ull);
    if (signalling) continue;  // the CPU quiets these on load; see the next test
    ASSERT_TRUE(check(FromBits(bits))) << std::hex << bits;
  }
}

TEST(Dtox80, RoundTripsThroughX80todBitForBit) {
  std::mt19937_64 rng(42);
  for (int i = 0; i < 500000; ++i) {
    uint64_t bits = rng();
    if (i % 4 == 1) bits &= 0x800FFFFFFFFFFFFFull;
    if (i % 4 == 2) bits |= 0x7FF0000000000000ull;
    // Copied into place, not returned: an i386 function returns a double on
    // the x87 stack, which would quiet a signalling NaN on the way.
    double d;
    std::memcpy(&d, &bits, sizeof d);
    extended80 x;
    dtox80(&d, &x);
    const uint64_t back = BitsOf(x80tod(&x));
    const bool nan = (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0x000FFFFFFFFFFFFFull) != 0;
    // dtox80 keeps a signalling NaN as it is; x80tod quiets it, as the CPU does.
    const uint64_t expected = nan ? bits | 0x0008000000000000ull : bits;
    ASSERT_EQ(back, expected) << std::hex << bits;
  }
}

TEST(Dtox80, KeepsASignallingNaNSignalling) {
  const uint64_t bits = 0x7FF0000000000001ull;
  double snan;
  std::memcpy(&snan, &bits, sizeof snan);  // see above: not through a return
  extended80 x;
  dtox80(&snan, &x);
  EXPECT_EQ(x.exp, 0x7FFF);
  EXPECT_EQ(x.man[0], 0x8000) << "integer bit set, quiet bit clear";
  EXPECT_EQ(x.man[2], 0x0000);
  EXPECT_EQ(x.man[3], 0x0800) << "payload bit 0 moves up by 11";
}

}  // namespace
