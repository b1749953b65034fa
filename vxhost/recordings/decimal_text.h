// Numbers as printf writes them with "%.*f" and "%.*g", digit for digit,
// many times faster: a CSV result has three numbers in each of 10^8 rows.
// The value is rounded exactly as printf rounds it (its exact binary value
// to the nearest, ties to even) with integer arithmetic; the few values the
// fast path does not cover (NaN, infinities, |v| of 10^15 and more, %g's
// exponent form) are written by snprintf itself.
#pragma once

namespace vxhost {

// Room a number may need: snprintf's "%.9f" of 1e308 is 319 characters.
constexpr int kDecimalTextRoom = 352;

// Writes v as "%.*f" with 0 to 9 decimals at `at`, which has room for
// kDecimalTextRoom characters; answers the end. No terminator.
char* FixedText(char* at, double v, int decimals);
// Writes v as "%.*g" with a precision of 1 to 17, the same way.
char* GeneralText(char* at, double v, int precision);

}  // namespace vxhost
