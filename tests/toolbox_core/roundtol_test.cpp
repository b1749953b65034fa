// roundtol turns values into pixel positions; halves go away from zero so
// that a plot is symmetric about zero.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "toolbox/fp.h"

namespace {

TEST(Roundtol, HalvesAwayFromZeroAndSaturation) {
  struct Case {
    double x;
    long expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.4, 0},
      {-0.4, 0},
      {0.5, 1},
      {-0.5, -1},
      {1.5, 2},
      {-1.5, -2},
      {2.5, 3},
      {-2.5, -3},
      // The largest double below one half: adding 0.5 and flooring gives 1.
      {0.49999999999999994, 0},
      {-0.49999999999999994, 0},
      {2.4999999999999996, 2},
      {31999.5, 32000},
      {-31999.5, -32000},
      // 2^52 + 1: no fraction left, and x + 0.5 would round to the next even.
      {4503599627370497.0, LONG_MAX},
      {1e10, LONG_MAX},
      {-1e10, LONG_MIN},
      {2147483647.0, LONG_MAX},
      {2147483647.4, 2147483647},
      {2147483646.5, 2147483647},
      {2147483647.5, LONG_MAX},
      {-2147483648.0, LONG_MIN},
      {-2147483647.5, LONG_MIN},
      {-2147483648.4, LONG_MIN},
      {-2147483648.5, LONG_MIN},
      {inf, LONG_MAX},
      {-inf, LONG_MIN},
      {std::nan(""), LONG_MIN},
      {-std::nan(""), LONG_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundtol(c.x), c.expected) << "x = " << std::hexfloat << c.x;
  }
}

TEST(Roundtol, AgreesWithDistanceToTheNearestInteger) {
  // Every quarter step in a range: the answer is within one half, and a half
  // goes to the integer of larger magnitude.
  for (int q = -4000; q <= 4000; ++q) {
    const double x = q / 4.0;
    const long r = roundtol(x);
    const double error = std::fabs(double(r) - x);
    ASSERT_LE(error, 0.5) << x;
    if (error == 0.5) {
      ASSERT_GT(std::fabs(double(r)), std::fabs(x)) << x;
    }
  }
}

}  // namespace
