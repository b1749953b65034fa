/*
 * Turns a calibration line back into its two reference readings and holds them against the signal
 * they belong to. CalibrationWarnings puts its doubts into text for the caller to print.
 * MatchSetupUnits reworks a channel loaded from a setup file in another unit: it inverts the line
 * the host holds, scales both readings, writes them as entries with ReadingText and has the host
 * judge them anew. Nothing is kept here between calls; the channel's state lives in the host.
 */
#include "readings/calibration_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/unit_prefix.h"
#include "core/setup_readings.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

constexpr size_t kEntryLength = 10;

// Enough digits to tell a reading from a limit it lies just beyond.
std::string Num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

std::string WithUnit(double v, const std::string& unit) { return Num(v) + (unit.empty() ? "" : " " + unit); }

}  // namespace

// Solves the line for 0 %T and for 100 %T, so `scale` must not be 0. An offset of -25 with a scale
// of 50 gives 25 / 50 = 0.5 and 125 / 50 = 2.5.
ReadingPair ReadingsOfLine(double offset, double scale) { return {-offset / scale, (100.0 - offset) / scale}; }

std::vector<std::string> CalibrationWarnings(const ReadingPair& r, const SignalInfo& signal, bool absorbance,
                                             int decimals, bool* reversed) {
  std::vector<std::string> out;
  // The limits are accepted in either order, physicalMin above physicalMax included, so they are
  // sorted before the comparison.
  const double low = std::min(signal.physicalMin, signal.physicalMax);
  const double high = std::max(signal.physicalMin, signal.physicalMax);
  // A reading within a millionth of the range of a limit is on it.
  const double slack = (high - low) * 1e-6;
  // For a range of 0 .. 5 the slack is 0.000005: a reading of 5.000004 passes, one of 5.00001 is
  // warned about.
  for (const auto& [name, value] : {std::pair<const char*, double>{"0 %T", r.zero}, {"100 %T", r.hundred}})
    if (value < low - slack || value > high + slack)
      out.push_back("the " + std::string(name) + " reading, " + WithUnit(value, signal.unit) + ", lies outside '" +
                    signal.title + "''s physical range " + Num(low) + " .. " + WithUnit(high, signal.unit) +
                    ", which no sample can pass; check the reading");
  *reversed = r.zero > r.hundred;
  if (absorbance && decimals == 0)
    out.push_back(
        "--decimals 0 shows absorbance in whole units (0, 1, 2 A), too coarse for most photometry; 3 is "
        "usual");
  return out;
}

std::string ReversedReadingsNote() {
  return "the 0 %T reading lies above the 100 %T reading: the signal falls as light rises. Some detectors work so "
         "and the calibration is right for them; if yours does not, the two readings are swapped";
}

std::string ReadingText(double value, const std::string& unit) {
  std::string text;
  // Drops one significant digit at a time until the number fits: -12.3456789 has 11 characters, so
  // it ends as -12.345679. A single digit fits even with a sign and an exponent, so the loop
  // leaves a text that is short enough.
  for (int digits = 10; digits >= 1; --digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    text = buf;
    if (text.size() <= kEntryLength) break;
  }
  // The unit goes in whole or not at all, as a cut one could read as another unit; the 1 is for
  // the space.
  if (!unit.empty() && text.size() + 1 + unit.size() <= kEntryLength) text += " " + unit;
  return text;
}

bool MatchSetupUnits(Host& host, int16_t channel, const SignalInfo& signal, const std::string& setupFile,
                     std::string* note, std::string* refusal) {
  note->clear();
  const SetupReadings* made = host.loadedReadings(channel);
  if (!made || !made->unitKnown || made->unit == signal.unit) return true;
  const std::string madeUnit = made->unit;
  const std::string madeOn = madeUnit.empty() ? "no unit" : madeUnit;
  const std::string now = signal.unit.empty() ? "no unit" : signal.unit;
  double factor = 0;
  if (!PrefixFactor(madeUnit, signal.unit, &factor)) {
    *refusal = setupFile + " was made on a source in " + madeOn + ", and '" + signal.title + "' is in " + now +
               "; its readings do not convert to that (only units that differ by an SI prefix, as mV and V, do). "
               "Make a setup on this signal, or give the readings with --zero and --hundred";
    return false;
  }
  const LocalDataType* settings = host.channelSettings(channel);
  if (!settings) return true;
  // The old readings are worked out from the line in force, in the unit the setup was made in.
  const ReadingPair old = ReadingsOfLine(settings->conversion.UOffset, settings->conversion.UScale);
  ChannelSetup setup;
  // With a factor of 0.001 from mV to V, a reading of 50 becomes "0.05 V". The host gets this
  // text, so the new line rests on the value as rounded to the entry's length.
  setup.zeroReading = ReadingText(old.zero * factor, signal.unit);
  setup.fullReading = ReadingText(old.hundred * factor, signal.unit);
  setup.mode = settings->outputMode == kOutputTransmittance ? kOutputTransmittance : kOutputAbsorbance;
  setup.decimals = settings->conversion.UDecPlaces;
  // Copied before the channel is set up again, so that they do not depend on what that does to the
  // record `made` points at; they are handed back once the new readings are accepted.
  const std::string zeroFrom = made->zeroFrom, hundredFrom = made->hundredFrom;
  const int16_t code = host.setUpChannel(channel, setup);
  if (code != kConversionAccepted) {
    std::string text = host.extensionString(kCalibrationTextList, static_cast<int16_t>(kCalibrationTextBase + code));
    *refusal = setupFile + ": its readings converted from " + madeOn + " to " + now + " (" + setup.zeroReading + ", " +
               setup.fullReading + ") are not accepted: " + text;
    return false;
  }
  host.noteReadingSources(channel, zeroFrom, hundredFrom);
  *note = "the setup's readings were made in " + madeOn + " and converted to " + now +
          ": 0 %T = " + WithUnit(old.zero, madeUnit) + " -> " + setup.zeroReading +
          ", 100 %T = " + WithUnit(old.hundred, madeUnit) + " -> " + setup.fullReading;
  return true;
}

}  // namespace vxhost
