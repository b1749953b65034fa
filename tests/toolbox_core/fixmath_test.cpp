// 16.16 fixed point: the reader of decimated samples steps through a stretch
// with FixDiv(ticks, points) and FixMul(j, step), so whole-number steps must
// be exact, and the rounding and saturation rules of fixmath.h must hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "toolbox/fixmath.h"

namespace {

constexpr Fixed kMax = 0x7FFFFFFF;
constexpr Fixed kMin = INT32_MIN;

struct Case {
  Fixed a, b, expected;
};

TEST(FixMul, RoundingAndSaturationTable) {
  const Case cases[] = {
      {fixed1, fixed1, fixed1},
      {2 * fixed1, 3 * fixed1, 6 * fixed1},
      {-2 * fixed1, 3 * fixed1, -6 * fixed1},
      {-2 * fixed1, -3 * fixed1, 6 * fixed1},
      {0x18000, 0x18000, 0x24000},  // 1.5 * 1.5 = 2.25
      {7, 2 * fixed1, 14},          // an integer times a step answers an integer
      {7, -2 * fixed1, -14},
      {3, 0x8000, 2},    // 1.5 rounds to 2
      {-3, 0x8000, -2},  // -1.5 rounds to -2, away from zero
      {5, 0x8000, 3},    // 2.5 rounds to 3, not to the even 2
      {1, 0x7FFF, 0},    // just under one half
      {1, 0x8001, 1},    // just over one half
      {-1, 0x7FFF, 0},
      {1, 1, 0},
      {0, kMax, 0},
      {kMax, fixed1, kMax},
      {kMin, fixed1, kMin},
      {kMax, 2 * fixed1, kMax},  // overflow saturates by sign
      {kMax, -2 * fixed1, kMin},
      {kMin, 2 * fixed1, kMin},
      {kMin, -fixed1, kMax},  // +32768.0 does not fit
      {kMin, kMin, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixMul(c.a, c.b), c.expected) << std::hex << "FixMul(0x" << c.a << ", 0x" << c.b << ")";
  }
}

TEST(FixDiv, RoundingDivisionByZeroAndSaturationTable) {
  const Case cases[] = {
      {1, 2, 0x8000},     {3, 2, 0x18000},       {-3, 2, -0x18000},    {3, -2, -0x18000},    {1000, 500, 2 * fixed1},
      {300, 300, fixed1}, {1, 3, 0x5555},   // 21845.33
      {2, 3, 0xAAAB},                       // 43690.67
      {-2, 3, -0xAAAB},   {1, 0x20000, 1},  // exactly one half of the last place: away from zero
      {-1, 0x20000, -1},  {1, 0x20001, 0},  // just under one half
      {0, 5, 0},          {0, 0, kMax},     // zero by zero counts as non-negative
      {5, 0, kMax},       {-5, 0, kMin},         {kMin, 0, kMin},      {fixed1, 1, kMax},  // 65536.0 does not fit
      {-fixed1, 1, kMin}, {kMin, -fixed1, kMax}, {kMin, fixed1, kMin}, {kMax, kMax, fixed1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixDiv(c.a, c.b), c.expected) << std::hex << "FixDiv(0x" << c.a << ", 0x" << c.b << ")";
  }
}

TEST(FixDiv, WholeNumberStepsGiveEveryPickExactly) {
  // The reader's pick points: tickCount = k * pointCount gives step k, and
  // point j lands on tick k * j.
  const struct { Fixed ticks, points; } stretches[] = {{1000, 500}, {300, 300}, {16000, 4000}, {32767, 1}, {2, 2}};
  for (const auto& s : stretches) {
    const Fixed step = FixDiv(s.ticks, s.points);
    const Fixed k = s.ticks / s.points;
    ASSERT_EQ(step, k * fixed1) << s.ticks << "/" << s.points;
    for (Fixed j = 0; j < s.points; ++j) ASSERT_EQ(FixMul(j, step), k * j) << "point " << j;
  }
}

TEST(FixMul, MatchesTheExactProductRoundedHalfAway) {
  // A 62-bit product is exact in long double, and so is its division by 2^16.
  std::mt19937 rng(20240611);
  for (int i = 0; i < 200000; ++i) {
    const Fixed a = Fixed(rng()), b = i % 2 ? Fixed(rng()) : Fixed(rng() % 0x40000) - 0x20000;
    const long double exact = (long double)a * (long double)b / 65536.0L;
    long double rounded = std::round(exact);
    if (rounded > kMax) rounded = kMax;
    if (rounded < kMin) rounded = kMin;
    ASSERT_EQ(FixMul(a, b), Fixed(rounded)) << a << " * " << b;
  }
}

TEST(FixDiv, QuotientIsWithinHalfAUnitAndHalvesGoAwayFromZero) {
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const Fixed a = i % 3 ? Fixed(rng() % 200001) - 100000 : Fixed(rng());
    Fixed b = i % 2 ? Fixed(rng() % 2001) - 1000 : Fixed(rng());
    if (b == 0) b = 1;
    const int64_t numerator = int64_t(a) * 65536;
    const long double exact = (long double)numerator / (long double)b;
    const Fixed q = FixDiv(a, b);
    if (exact >= 2147483647.5L) {
      ASSERT_EQ(q, kMax);
      continue;
    }
    if (exact <= -2147483648.5L) {
      ASSERT_EQ(q, kMin);
      continue;
    }
    // In integers: error = numerator - q * b, exact; |error| <= |b| / 2.
    const int64_t error = numerator - int64_t(q) * b;
    const int64_t twiceError = 2 * (error < 0 ? -error : error);
    const int64_t magnitudeB = b < 0 ? -int64_t(b) : int64_t(b);
    ASSERT_LE(twiceError, magnitudeB) << a << " / " << b << " gave " << q;
    if (twiceError == magnitudeB) {
      // A tie: q is the candidate farther from zero.
      ASSERT_GT(std::fabs((long double)q), std::fabs(exact)) << a << " / " << b;
    }
  }
}

TEST(FixRatioAndFixRound, Tables) {
  const struct {
    SInt16 numer, denom;
    Fixed expected;
  } ratios[] = {
      {1, 2, 0x8000},     {-1, 2, -0x8000}, {2, 3, 0xAAAB}, {32767, 1, 0x7FFF0000}, {-32768, 1, kMin},
      {-32768, -1, kMax}, {1, 0, kMax},     {0, 0, kMax},   {-1, 0, kMin},
  };
  for (const auto& r : ratios) {
    EXPECT_EQ(FixRatio(r.numer, r.denom), r.expected) << r.numer << "/" << r.denom;
  }
  const struct {
    Fixed x;
    SInt16 expected;
  } rounds[] = {
      {0, 0},
      {0x18000, 2},
      {-0x18000, -2},
      {0x17FFF, 1},
      {-0x17FFF, -1},
      {0x8000, 1},
      {-0x8000, -1},
      {0x7FFF, 0},
      {0x7FFF0000, 32767},
      {0x7FFF7FFF, 32767},
      {0x7FFF8000, 32767},
      {kMax, 32767},
      {kMin, -32768},
      {kMin + 0x8000, -32768},
  };
  for (const auto& r : rounds) {
    EXPECT_EQ(FixRound(r.x), r.expected) << std::hex << "FixRound(0x" << r.x << ")";
  }
}

}  // namespace
