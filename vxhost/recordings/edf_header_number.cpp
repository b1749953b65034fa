#include "recordings/edf_header_number.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vxhost {

namespace {

constexpr int kWidth = 8;

// n / 10^decimals as the shortest text: no trailing zeros, no "-0".
std::string DecimalText(int64_t n, int decimals) {
  const bool negative = n < 0;
  std::string digits = std::to_string(negative ? -n : n);
  if (decimals > 0) {
    if (static_cast<int>(digits.size()) <= decimals)
      digits.insert(0, static_cast<size_t>(decimals + 1) - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  if (negative && digits != "0") digits.insert(0, "-");
  return digits;
}

void Finish(const std::string& text, EdfHeaderNumber* number) {
  number->text = text;
  number->value = std::strtod(text.c_str(), nullptr);
}

// Texts of x with the most decimals that fit, rounded by `choose` (-1 down,
// +1 up, 0 nearest).
bool Choose(double x, int choose, EdfHeaderNumber* number) {
  if (!std::isfinite(x) || std::fabs(x) >= 1e8) return false;
  for (int decimals = kWidth - 2; decimals >= 0; --decimals) {
    const double scale = std::pow(10.0, decimals);
    if (std::fabs(x) * scale >= 9.2e18) continue;
    int64_t n = std::llround(x * scale);
    // The rounding of x * scale may fall on the wrong side; the text decides.
    auto valueOf = [&](int64_t m) { return std::strtod(DecimalText(m, decimals).c_str(), nullptr); };
    if (choose > 0) {
      while (valueOf(n) < x) ++n;
      while (valueOf(n - 1) >= x) --n;
    } else if (choose < 0) {
      while (valueOf(n) > x) --n;
      while (valueOf(n + 1) <= x) ++n;
    }
    std::string text = DecimalText(n, decimals);
    // Nearest may round up to a digit more than fits (99999999.5); the
    // neighbour toward zero then is the nearest that fits.
    if (choose == 0 && static_cast<int>(text.size()) > kWidth && decimals == 0)
      text = DecimalText(n > 0 ? n - 1 : n + 1, decimals);
    if (static_cast<int>(text.size()) > kWidth) continue;
    Finish(text, number);
    return true;
  }
  return false;
}

}  // namespace

bool EdfHeaderNumberOutward(double x, bool up, EdfHeaderNumber* number) { return Choose(x, up ? 1 : -1, number); }

bool EdfHeaderNumberNearest(double x, EdfHeaderNumber* number) { return Choose(x, 0, number); }

}  // namespace vxhost
