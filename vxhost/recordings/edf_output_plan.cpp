// How the signals and records of an EDF+ output are laid out before it is
// written: each signal's header range and unit, the digital scale of a
// signal written from values, and the records' duration.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

#include "recordings/edf_header_number.h"
#include "recordings/edf_plus_writer.h"

namespace vxhost {

namespace {

constexpr size_t kNumberField = 8;
// A header range that widens the signal's own by no more than this keeps
// the signal's unit.
constexpr double kKeepUnitWidening = 1e-4;

struct Prefix {
  char symbol;  // '\0' for none
  int exponent;
};
constexpr Prefix kPrefixes[] = {{'p', -12}, {'n', -9}, {'u', -6}, {'m', -3}, {'\0', 0}, {'k', 3}, {'M', 6}, {'G', 9}};

// SI units a prefix can go before, as EDF writes them.
bool IsSiBase(const std::string& u) {
  static const char* const kBases[] = {"V",  "A",  "W",  "Hz", "Pa", "g",  "m",  "s",   "K",   "N",
                                       "J",  "C",  "S",  "F",  "H",  "T",  "Wb", "Ohm", "ohm", "mol",
                                       "cd", "lx", "lm", "Bq", "Gy", "Sv", "L",  "l"};
  for (const char* b : kBases)
    if (u == b) return true;
  return false;
}

// Splits "mV" into the exponent -3 and "V"; false for a unit that is no
// (prefixed) SI unit, which keeps its own.
bool SplitSiUnit(const std::string& unit, int* exponent, std::string* base) {
  if (IsSiBase(unit)) {
    *exponent = 0;
    *base = unit;
    return true;
  }
  if (unit.size() < 2) return false;
  for (const Prefix& p : kPrefixes)
    if (p.symbol != '\0' && unit[0] == p.symbol && IsSiBase(unit.substr(1))) {
      *exponent = p.exponent;
      *base = unit.substr(1);
      return true;
    }
  if (unit[0] == 'c' && IsSiBase(unit.substr(1))) {  // cm, cl
    *exponent = -2;
    *base = unit.substr(1);
    return true;
  }
  return false;
}

std::string Short(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

}  // namespace

bool FitEdfHeaderRange(const std::string& label, const std::string& givenUnit, double lo, double hi,
                       EdfHeaderRange* range, std::string* why) {
  std::string unit = EdfAscii(givenUnit, kNumberField);
  while (!unit.empty() && unit.back() == ' ') unit.pop_back();
  unit.erase(0, unit.find_first_not_of(' ') == std::string::npos ? unit.size() : unit.find_first_not_of(' '));
  const std::string name = "signal '" + label + "'";
  if (!(std::isfinite(lo) && std::isfinite(hi) && lo < hi)) {
    *why = name + ": its range " + Short(lo) + " .. " + Short(hi) + " is not a finite range for EDF's header";
    return false;
  }
  std::vector<std::pair<std::string, double>> units = {{unit, 1.0}};  // unit, scale
  int exponent;
  std::string base;
  if (SplitSiUnit(unit, &exponent, &base))
    for (const Prefix& p : kPrefixes) {
      const std::string u = (p.symbol ? std::string(1, p.symbol) : std::string()) + base;
      if (u != unit && u.size() <= kNumberField) units.push_back({u, std::pow(10.0, exponent - p.exponent)});
    }
  // Ranked: widened by at most kKeepUnitWidening (the signal's own unit
  // first, then values from 1 to 1000, then shorter texts), else the least
  // widened.
  bool found = false;
  double bestWidening = 0;
  EdfHeaderRange best;
  auto rank = [](const EdfHeaderRange& r, double widening) {
    const bool good = widening <= kKeepUnitWidening;
    const double magnitude = std::max(std::fabs(r.min), std::fabs(r.max));
    const bool engineering = magnitude >= 1 && magnitude < 1000;
    return std::make_tuple(good ? 0 : 1, good ? 0.0 : widening, engineering ? 0 : 1,
                           r.minText.size() + r.maxText.size());
  };
  for (const auto& [u, scale] : units) {
    EdfHeaderRange r;
    r.unit = u;
    r.scale = scale;
    const double a = lo * scale, b = hi * scale;
    EdfHeaderNumber min, max;
    if (!EdfHeaderNumberOutward(a, false, &min) || !EdfHeaderNumberOutward(b, true, &max)) continue;
    r.minText = min.text;
    r.min = min.value;
    r.maxText = max.text;
    r.max = max.value;
    const double widening = (r.max - r.min) / (b - a) - 1;
    if (!found || rank(r, widening) < rank(best, bestWidening)) {
      best = r;
      bestWidening = widening;
      found = true;
    }
    if (u == unit && widening <= kKeepUnitWidening) break;
  }
  const std::string asGiven = Short(lo) + " .. " + Short(hi) + (unit.empty() ? "" : " " + unit);
  if (!found) {
    *why = name + ": its range " + asGiven + " has no form in EDF's 8-character header fields" +
           (units.size() > 1 ? ", in any SI prefix of " + unit : "");
    return false;
  }
  if (bestWidening > 1) {
    *why = name + ": its range " + asGiven + " does not fit EDF's 8-character header fields without losing more " +
           "than one bit of its 16 (the closest is " + best.minText + " .. " + best.maxText +
           (best.unit.empty() ? "" : " " + best.unit) + ")";
    return false;
  }
  *range = best;
  return true;
}

bool ChooseEdfDigitalScale(double low, double high, int32_t digitalMin, int32_t digitalMax, EdfDigitalScale* scale,
                           EdfHeaderNumber* min, EdfHeaderNumber* max) {
  if (!(high > low)) {
    const double pad = std::max(1.0, std::fabs(low)) * 1e-3;
    low -= pad;
    high += pad;
  }
  const double levels = static_cast<double>(digitalMax) - digitalMin;
  double step = (high - low) / (levels - 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!EdfHeaderNumberOutward(low - step, false, min) || !EdfHeaderNumberOutward(high, true, max)) return false;
    const double real = (max->value - min->value) / levels;
    // `low` must round to the first level above the minimum or higher.
    if ((low - min->value) / real >= 0.5 + 1e-9) {
      scale->physicalMin = min->value;
      scale->step = real;
      scale->digitalMin = digitalMin;
      scale->digitalMax = digitalMax;
      scale->low = min->value + real;
      scale->high = max->value;
      return true;
    }
    step *= 2;
  }
  return false;
}

namespace {

// The records a duration of `spr` samples needs for the stretches, or -1
// when a stretch's filled-up last record would reach into the next one.
int64_t RecordsFor(int64_t spr, double sampleRate, const std::vector<EdfStretch>& stretches, bool continuous) {
  int64_t records = 0, samples = 0;
  for (const EdfStretch& s : stretches) {
    if (continuous) {
      samples += s.samples;
      continue;
    }
    const int64_t n = (s.samples + spr - 1) / spr;
    const double filledUp = static_cast<double>(n * spr - s.samples) / sampleRate;
    // Half a sample: what the reader joins into one stretch anyway.
    if (filledUp > 0 && static_cast<double>(s.samples) / sampleRate + filledUp > s.secondsToNext + 0.5 / sampleRate)
      return -1;
    records += n;
  }
  if (continuous) records = (samples + spr - 1) / spr;
  return std::max<int64_t>(1, records);
}

}  // namespace

bool PlanEdfRecords(double sampleRate, size_t signalCount, int bytesPerSample, const std::vector<EdfStretch>& stretches,
                    bool continuous, EdfRecordPlan* plan, std::string* why) {
  // Record durations in 10 us, most wanted first.
  static const int32_t kDurations[] = {100000,  50000,   25000, 20000, 10000, 200000, 400000, 500000, 1000000, 2000000,
                                       3000000, 6000000, 5000,  4000,  2500,  2000,   1000,   500,    400,     200,
                                       100,     50,      40,    20,    10,    5,      4,      2,      1};
  bool anyWhole = false, anyFits = false;
  for (int32_t d : kDurations) {
    const double exact = sampleRate * d * 1e-5;
    const double whole = std::round(exact);
    if (whole < 1 || whole > INT32_MAX || std::fabs(exact - whole) > 1e-9 * whole) continue;
    anyWhole = true;
    EdfRecordPlan p;
    p.samplesPerRecord = static_cast<int32_t>(whole);
    p.durationTenMicroseconds = d;
    p.records = RecordsFor(p.samplesPerRecord, sampleRate, stretches, continuous);
    if (p.records < 0) continue;
    anyFits = true;
    if (int64_t{p.samplesPerRecord} * bytesPerSample * static_cast<int64_t>(signalCount) > kEdfMaxRecordBytes) continue;
    *plan = p;
    return true;
  }
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", sampleRate);
  if (!anyWhole)
    *why = std::string("no EDF record duration from 10 us to 60 s holds a whole number of samples at ") + rate + "/s";
  else if (!anyFits)
    *why = "no record duration that holds whole samples at " + std::string(rate) +
           "/s lets each block group start a record of its own without reaching into the next group (give "
           "--fill-gaps for a continuous file)";
  else
    *why = "a record of " + std::to_string(signalCount) + " signals at " + rate + "/s is larger than the " +
           std::to_string(kEdfMaxRecordBytes / (1024 * 1024)) + " MiB a record may hold";
  return false;
}

}  // namespace vxhost
