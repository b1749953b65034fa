// Numbers as a person types them in a CSV field or on the command line:
// optional spaces around, an optional sign, decimal or exponent notation,
// always '.' as the decimal point. NaN and infinities are not numbers here.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vxhost {

inline std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

inline bool ParseFiniteNumber(std::string_view text, double* value) {
  std::string_view s = TrimSpaces(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// The power of ten of the last digit a number is written with: -3 for
// "1.234", 0 for "12", -7 for "1.23e-5", 2 for "5e2". For a text that
// ParseFiniteNumber accepts.
inline int LastDigitExponent(std::string_view text) {
  std::string_view s = TrimSpaces(text);
  int fraction = 0, exponent = 0;
  size_t i = 0;
  while (i < s.size() && s[i] != '.' && s[i] != 'e' && s[i] != 'E') ++i;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++fraction;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    int64_t e = 0;
    std::string_view digits = s.substr(i + 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), e);
    exponent = static_cast<int>(std::clamp<int64_t>(e, -400, 400));
  }
  return exponent - fraction;
}

inline bool ParseInteger(std::string_view text, int64_t* value) {
  std::string_view s = TrimSpaces(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  *value = v;
  return true;
}

// A value as printf's "%g" writes it: 100, 0.05, 1e-05.
inline std::string GeneralNumber(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Up to 4 decimals, without trailing zeros: 0.5, 43200, -0.2 (times and
// limits as a person reads them in messages and annotations).
inline std::string ShortNumber(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string t = buf;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t == "-0" ? "0" : t;
}

// Three significant digits: 0.283, 1.23e-05 (a computed signal's range, as
// a result's messages give it).
inline std::string ThreeSignificantDigits(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

// "1 block", "2 blocks": a count as a person reads it.
inline std::string CountOf(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace vxhost
