#include "base/unit_prefix.h"

#include <cmath>
#include <vector>

namespace vxhost {

namespace {

struct Prefix {
  const char* text;
  int exponent;
};

// Longest first, so that "da" is tried before "d".
const Prefix kPrefixes[] = {
    {"da", 1}, {"\xC2\xB5", -6}, {"\xCE\xBC", -6}, {"Y", 24},  {"Z", 21},  {"E", 18},  {"P", 15}, {"T", 12},
    {"G", 9},  {"M", 6},         {"k", 3},         {"h", 2},   {"d", -1},  {"c", -2},  {"m", -3}, {"u", -6},
    {"n", -9}, {"p", -12},       {"f", -15},       {"a", -18}, {"z", -21}, {"y", -24},
};

struct Reading {
  std::string base;
  int exponent;
};

// Every way to read the unit as prefix + base (the unprefixed one first).
std::vector<Reading> Readings(const std::string& unit) {
  std::vector<Reading> out{{unit, 0}};
  for (const Prefix& p : kPrefixes) {
    const std::string prefix = p.text;
    if (unit.size() > prefix.size() && unit.compare(0, prefix.size(), prefix) == 0)
      out.push_back({unit.substr(prefix.size()), p.exponent});
  }
  return out;
}

}  // namespace

bool PrefixFactor(const std::string& from, const std::string& to, double* factor) {
  if (from == to) {
    *factor = 1;
    return true;
  }
  if (from.empty() || to.empty()) return false;
  // The reading with the longest base wins: "Pa" and "kPa" share "Pa", not "a".
  const Reading* bestFrom = nullptr;
  const Reading* bestTo = nullptr;
  const std::vector<Reading> a = Readings(from), b = Readings(to);
  for (const Reading& x : a)
    for (const Reading& y : b)
      if (x.base == y.base && (!bestFrom || x.base.size() > bestFrom->base.size())) {
        bestFrom = &x;
        bestTo = &y;
      }
  if (!bestFrom) return false;
  *factor = std::pow(10.0, bestFrom->exponent - bestTo->exponent);
  return true;
}

}  // namespace vxhost
