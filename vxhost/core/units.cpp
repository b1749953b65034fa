// Units, the text of values, the judgement of a two-point calibration, and
// the three forms of a unit conversion.
//
// The codes of EvaluateConversion are the host's (ConversionCode in host.h);
// the extension shows entry 8 + code of its string list 3600, whose texts are
// in resources/Absorbance.rsrc. Keep the two in step.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "base/unit_prefix.h"
#include "core/host_state.h"
#include "toolbox/cfstring.h"
#include "toolbox/fp.h"
#include "toolbox/textencoding.h"

namespace vxhost {

namespace {
// More decimals than a double tells apart in any value a person reads.
constexpr int kMostDecimals = 12;

std::string PStrBytes(const unsigned char* pstr, size_t capacity) {
  const size_t count = std::min<size_t>(pstr[0], capacity - 1);
  return std::string(reinterpret_cast<const char*>(pstr + 1), count);
}
}  // namespace

// ---- Units ------------------------------------------------------------------

ChannelUnits DefaultUnits() {
  ChannelUnits u{};
  u.unitName[0] = 0;
  u.decimalPlaces = 4;
  u.kind = kUnitsNormalized;
  u.rangeLow = -1.0;
  u.rangeHigh = 1.0;
  u.unitScale = 1.0 / kFullScale;
  return u;
}

ValueGrid GridOf(const SignalInfo& signal) {
  if (signal.digitalStep > 0 && std::isfinite(signal.digitalStep))
    return ValueGrid{signal.physicalMin, signal.digitalStep};
  if (signal.printedStep > 0 && std::isfinite(signal.printedStep)) return ValueGrid{0, signal.printedStep};
  return ValueGrid{};
}

int DecimalsOfStep(double step) {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  // A step that is a power of ten within rounding needs exactly its digits.
  const int decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return std::clamp(decimals, 0, kMostDecimals);
}

ChannelUnits PhysicalUnits(const std::string& unitUtf8, double low, double high, const ValueGrid& grid) {
  ChannelUnits u{};
  Utf8ToPStr(unitUtf8, u.unitName, sizeof u.unitName);
  const double fullScale = std::max(std::fabs(low), std::fabs(high));
  int decimals = 0;
  if (grid.step > 0) {
    decimals = DecimalsOfStep(grid.step);
  } else {
    // About four significant digits of the full scale.
    decimals = std::min(6, std::max(0, 3 - static_cast<int>(std::floor(std::log10(fullScale)))));
  }
  u.decimalPlaces = static_cast<SInt16>(decimals);
  u.kind = kUnitsPhysical;
  u.rangeLow = low;
  u.rangeHigh = high;
  u.unitScale = fullScale / kFullScale;
  return u;
}

std::string NoValueText(size_t room) { return room >= 8 ? "no value" : "\u2014"; }

namespace {
std::string Number(double v, int decimals) {
  if (std::isnan(v)) return NoValueText();
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, kMostDecimals), v);
  std::string s = text;
  // A value that rounds to zero reads as zero, whatever its sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// The decimals that give v `digits` significant digits.
int SignificantDecimals(double v, int digits) {
  if (v == 0 || !std::isfinite(v)) return 0;
  return std::clamp(digits - 1 - static_cast<int>(std::floor(std::log10(std::fabs(v)))), 0, kMostDecimals);
}

// Whether v is one of the grid's values, to the precision of a stored
// sample (a float's 24 bits) and a thousandth of a step.
bool OnGrid(double v, const ValueGrid& grid) {
  const double k = std::round((v - grid.origin) / grid.step);
  const double level = grid.origin + k * grid.step;
  const double tolerance = std::max(grid.step * 1e-3, std::fabs(v) * 0x1p-23);
  return std::fabs(v - level) <= tolerance;
}

constexpr int kSampleDigits = 7;  // what a stored float sample holds
// A mean of many samples may resolve a small part of a step, never more
// than this many decimals finer than the resolution.
constexpr int kMeanExtraDecimals = 4;
}  // namespace

std::string FormatValue(double value, const ChannelUnits& units, bool withUnit, bool scaled, const ValueGrid& grid) {
  const double v = scaled ? value * units.unitScale : value;
  if (std::isnan(v)) return NoValueText();
  int decimals = units.decimalPlaces;
  if (grid.step > 0 && !OnGrid(v, grid))
    decimals = std::max(decimals, std::min(SignificantDecimals(v, kSampleDigits), decimals + kMeanExtraDecimals));
  std::string text = Number(v, decimals);
  const std::string unit = PStrToUtf8(units.unitName);
  if (withUnit && !unit.empty()) text += " " + unit;
  return text;
}

std::string FormatValueEx(double value, const ScaleUnits& units, bool valueInUnits, bool withUnit, bool convert,
                          const ValueGrid& grid) {
  double v = valueInUnits ? value : value * units.units.unitScale;
  if (convert && units.UCvtOn) {
    v = units.UOffset + units.UScale * v;
    if (std::isnan(v)) return NoValueText();
    std::string text = Number(v, units.UDecPlaces);
    if (withUnit) text += PStrToUtf8(units.USuffixStr);
    return text;
  }
  return FormatValue(v, units.units, withUnit, false, grid);
}

std::string FormatReadingText(double mean, size_t limit) {
  for (int d = kMostDecimals; d >= 0; --d) {
    std::string text = Number(mean, d);
    if (text.size() <= limit) return text;
  }
  return "";
}

// ---- Calibration ------------------------------------------------------------

namespace {
constexpr unsigned char kNoBreakSpace = 0xCA;  // MacRoman

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == kNoBreakSpace; }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// A decimal number at the start of text: [sign] digits [. digits] [e [sign]
// digits], at least one digit. Answers its length, 0 when there is none.
size_t ScanNumber(const std::string& s) {
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (!digits) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++expDigits;
    if (expDigits) i = j;
  }
  return i;
}

enum class Reading { kMissing, kNotANumber, kOtherUnit, kNumber };

// MacRoman bytes as UTF-8, for the unit names PrefixFactor compares.
std::string MacRomanToUtf8(const std::string& bytes) {
  unsigned char pstr[256];
  pstr[0] = static_cast<unsigned char>(std::min<size_t>(bytes.size(), 255));
  std::memcpy(pstr + 1, bytes.data(), pstr[0]);
  return PStrToUtf8(pstr);
}

// A reading typed in a prefixed form of the source's unit ("50 mV" on a
// signal in V) counts in the source's unit, as a setup file made in mV
// does; any other unit is refused.
bool SourceUnitFactor(const std::string& typedUnit, const std::string& unit, double* factor) {
  return !unit.empty() && PrefixFactor(MacRomanToUtf8(typedUnit), MacRomanToUtf8(unit), factor);
}

// A reading as HostFormatValue writes it: a number, then, optionally after
// blanks, the unit's name or a prefixed form of it.
Reading ParseReading(const std::string& raw, const std::string& unit, double* value) {
  const std::string s = Trim(raw);
  if (s.empty()) return Reading::kMissing;
  const size_t n = ScanNumber(s);
  if (!n) return Reading::kNotANumber;
  const std::string rest = Trim(s.substr(n));
  // Digits, points or signs after the number make no unit: "1.2.3", "1 -2".
  if (!rest.empty() && std::strchr("0123456789.,+-", rest[0])) return Reading::kNotANumber;
  *value = std::strtod(s.substr(0, n).c_str(), nullptr);
  if (!std::isfinite(*value)) return Reading::kNotANumber;
  if (rest.empty() || rest == unit) return Reading::kNumber;
  double factor = 1;
  if (!SourceUnitFactor(rest, unit, &factor)) return Reading::kOtherUnit;
  // Divided by the power of ten rather than times its inverse, so that "50 mV"
  // is the double 0.05 itself.
  *value = factor < 1 ? *value / std::round(1 / factor) : *value * factor;
  return std::isfinite(*value) ? Reading::kNumber : Reading::kNotANumber;
}

// A reference value: "0%T", "100 %T", "100" and so on.
std::optional<double> ParseReferenceValue(const std::string& raw) {
  const std::string s = Trim(raw);
  const size_t n = ScanNumber(s);
  if (!n) return std::nullopt;
  const std::string rest = Trim(s.substr(n));
  if (!rest.empty() && rest != "%T") return std::nullopt;
  const double v = std::strtod(s.substr(0, n).c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}
}  // namespace

int16_t JudgeCalibrationLine(double scale, double offset) {
  // A subnormal scale is as useless as 0: every reading gives the offset.
  if (!std::isnormal(scale) || !std::isfinite(offset)) return kLineNotFinite;
  return kConversionAccepted;
}

namespace {
constexpr UInt8 kOriginTag[2] = {'v', 'x'};

// %T of a stored sample as the extension's transform forms it: the sample
// widened to double, times UScale x unitScale, plus UOffset.
double PercentOf(float stored, double scale, double offset, double unitScale) {
  const double inputScale = scale * unitScale;
  return static_cast<double>(stored) * inputScale + offset;
}

// The offset that maps `stored` exactly onto `reference` with this scale,
// if the plain one or one of the doubles next to it does.
std::optional<double> ExactOffset(float stored, double scale, double reference, double unitScale) {
  const double plain = reference - static_cast<double>(stored) * (scale * unitScale);
  double up = plain, down = plain;
  for (int step = 0; step < 4; ++step) {
    if (PercentOf(stored, scale, up, unitScale) == reference) return up;
    if (PercentOf(stored, scale, down, unitScale) == reference) return down;
    up = std::nextafter(up, HUGE_VAL);
    down = std::nextafter(down, -HUGE_VAL);
  }
  return std::nullopt;
}
}  // namespace

void MarkUnitsOrigin(ChannelUnits* units, int16_t channel, int16_t block) {
  std::memcpy(units->reserved58, kOriginTag, 2);
  std::memcpy(units->reserved58 + 2, &channel, 2);
  std::memcpy(units->reserved58 + 4, &block, 2);
}

bool UnitsOrigin(const ChannelUnits& units, int16_t* channel, int16_t* block) {
  if (std::memcmp(units.reserved58, kOriginTag, 2) != 0) return false;
  std::memcpy(channel, units.reserved58 + 2, 2);
  std::memcpy(block, units.reserved58 + 4, 2);
  return true;
}

int16_t EvaluateConversion(UnitConversion& conversion, const ChannelUnits& units, const Store* store) {
  const std::string unit = Trim(PStrBytes(units.unitName, sizeof units.unitName));
  double r0 = 0, r100 = 0;
  const Reading zero = ParseReading(PStrBytes(conversion.TextEntry[0], 12), unit, &r0);
  const Reading full = ParseReading(PStrBytes(conversion.TextEntry[2], 12), unit, &r100);
  if (zero == Reading::kMissing && full == Reading::kMissing) return kBothReadingsMissing;
  // The entries are judged in order, so that the message names the first
  // one that is wrong, whatever is wrong with the other.
  if (zero == Reading::kMissing) return kZeroReadingMissing;
  if (zero == Reading::kNotANumber) return kZeroReadingNotANumber;
  if (zero == Reading::kOtherUnit) return kZeroReadingOtherUnit;
  if (full == Reading::kMissing) return kFullReadingMissing;
  if (full == Reading::kNotANumber) return kFullReadingNotANumber;
  if (full == Reading::kOtherUnit) return kFullReadingOtherUnit;
  if (r0 == r100) return kReadingsEqual;
  const auto v0 = ParseReferenceValue(PStrBytes(conversion.TextEntry[1], 12));
  const auto v100 = ParseReferenceValue(PStrBytes(conversion.TextEntry[3], 12));
  if (!v0 || !v100) return kReferenceValueNotANumber;
  if (*v0 == *v100) return kReferenceValuesEqual;
  // Readings are in the source's units (stored sample x unitScale), so
  // %T = sample x UScale x unitScale + UOffset.
  const double scale = (*v100 - *v0) / (r100 - r0);
  const double offset = *v0 - r0 * scale;
  if (const int16_t code = JudgeCalibrationLine(scale, offset)) return code;
  conversion.UScale = scale;
  conversion.UOffset = offset;

  // The 0 %T reading first: a sample there must have no value, not the
  // absorbance of rounding noise. Then, where a scale a few steps of a
  // double away allows it, the 100 %T reading too.
  int16_t channel = 0, block = 0;
  float s0 = 0, s100 = 0;
  if (!store || !UnitsOrigin(units, &channel, &block) || !store->storedSampleOfReading(channel, block, r0, &s0))
    return kConversionAccepted;
  const std::optional<double> exact = ExactOffset(s0, scale, *v0, units.unitScale);
  if (!exact) return kConversionAccepted;
  conversion.UOffset = *exact;
  if (!store->storedSampleOfReading(channel, block, r100, &s100)) return kConversionAccepted;
  double up = scale, down = scale;
  for (int step = 0; step <= 64; ++step) {
    for (double candidate : {up, down}) {
      const std::optional<double> o = ExactOffset(s0, candidate, *v0, units.unitScale);
      if (o && PercentOf(s100, candidate, *o, units.unitScale) == *v100) {
        conversion.UScale = candidate;
        conversion.UOffset = *o;
        return kConversionAccepted;
      }
    }
    up = std::nextafter(up, HUGE_VAL);
    down = std::nextafter(down, -HUGE_VAL);
  }
  return kConversionAccepted;
}

bool LineOfWords(const UnitConversion& conversion, WordsLine* line) {
  auto reading = [](const unsigned char* entry, double* value) {
    const std::string text = Trim(PStrBytes(entry, 12));
    const std::string unit = Trim(text.substr(ScanNumber(text)));
    return ParseReading(text, unit, value) == Reading::kNumber;
  };
  const auto v0 = ParseReferenceValue(PStrBytes(conversion.TextEntry[1], 12));
  const auto v100 = ParseReferenceValue(PStrBytes(conversion.TextEntry[3], 12));
  if (!reading(conversion.TextEntry[0], &line->reading0) || !reading(conversion.TextEntry[2], &line->reading100) ||
      !v0 || !v100 || line->reading0 == line->reading100 || *v0 == *v100)
    return false;
  line->value0 = *v0;
  line->value100 = *v100;
  line->scale = (*v100 - *v0) / (line->reading100 - line->reading0);
  line->offset = *v0 - line->reading0 * line->scale;
  return JudgeCalibrationLine(line->scale, line->offset) == kConversionAccepted;
}

// ---- The forms of a unit conversion -----------------------------------------

namespace {
// Copies a string field, a count above what the field can hold cut to it.
void CopyPStrField(unsigned char* to, const unsigned char* from, size_t size) {
  const size_t count = std::min<size_t>(from[0], size - 1);
  std::memset(to, 0, size);
  to[0] = static_cast<unsigned char>(count);
  std::memcpy(to + 1, from + 1, count);
}
}  // namespace

VXSetUnitConvertPtr3 ToMessageBlock(const UnitConversion& c) {
  VXSetUnitConvertPtr3 b{};
  b.UCvtOn = c.UCvtOn;
  b.UOffset = c.UOffset;
  b.UScale = c.UScale;
  CopyPStrField(b.USuffixStr, c.USuffixStr, sizeof b.USuffixStr);
  b.UDecPlaces = c.UDecPlaces;
  b.UCvtValid = c.UCvtValid;
  CopyPStrField(b.UnitName, c.UnitName, sizeof b.UnitName);
  std::memcpy(b.TextEntry, c.TextEntry, sizeof b.TextEntry);
  return b;
}

VXDiskSetUnitConvertRec ToDiskRecord(const VXSetUnitConvertPtr3& b) {
  VXDiskSetUnitConvertRec r{};
  r.D_UCvtOn = b.UCvtOn;
  const double offset = b.UOffset, scale = b.UScale;
  dtox80(&offset, &r.D_UOffset);
  dtox80(&scale, &r.D_UScale);
  CopyPStrField(r.D_USuffixStr, b.USuffixStr, sizeof r.D_USuffixStr);
  r.D_UDecPlaces = b.UDecPlaces;
  r.D_UCvtValid = b.UCvtValid;
  CopyPStrField(r.D_UnitName, b.UnitName, sizeof r.D_UnitName);
  std::memcpy(r.D_TextEntry, b.TextEntry, sizeof r.D_TextEntry);
  return r;
}

UnitConversion FromDiskRecord(const VXDiskSetUnitConvertRec& r) {
  UnitConversion c{};
  c.UCvtOn = r.D_UCvtOn;
  c.UOffset = x80tod(&r.D_UOffset);
  c.UScale = x80tod(&r.D_UScale);
  CopyPStrField(c.USuffixStr, r.D_USuffixStr, sizeof c.USuffixStr);
  c.UDecPlaces = r.D_UDecPlaces;
  c.UCvtValid = r.D_UCvtValid;
  CopyPStrField(c.UnitName, r.D_UnitName, sizeof c.UnitName);
  std::memcpy(c.TextEntry, r.D_TextEntry, sizeof c.TextEntry);
  return c;
}

}  // namespace vxhost
