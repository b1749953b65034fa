// Pixel positions come from roundtol; halves away from zero keeps a plot
// symmetric about zero, which round-half-even would not.
#include "toolbox/fp.h"

#include <climits>
#include <cmath>

TB_EXTERN_C_BEGIN

TB_API long roundtol(double x) {
  if (std::isnan(x)) return LONG_MIN;
  const double r = std::round(x);  // exact, halves away from zero
  // Compared as doubles: LONG_MAX + 1 and LONG_MIN are powers of two, exact.
  if (r >= -double(LONG_MIN)) return LONG_MAX;
  if (r < double(LONG_MIN)) return LONG_MIN;
  return long(r);
}

TB_EXTERN_C_END
