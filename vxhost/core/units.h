// Units, the text of values, the judgement of a two-point calibration and
// the three forms of a unit conversion: the arithmetic behind the units
// entries, which the stages above the core use as well.
#pragma once

#include <cstdint>
#include <string>

#include "core/host.h"
#include "recordings/recording.h"
#include "vxabi/records.h"

namespace vxhost {

class Store;

// HostGetDefaultUnits(8, 1): the normalized full scale, +-kFullScale stored
// reads as +-1, so unitScale = 1 / kFullScale.
ChannelUnits DefaultUnits();

// The values a signal's samples can take, where the recording says: origin
// + k x step for whole k (an EDF signal's digital levels, a CSV column's
// last printed digit). A step of 0: nothing is known of them.
struct ValueGrid {
  double origin = 0;
  double step = 0;
};
// The grid of a signal as a recording describes it (recordings/recording.h).
ValueGrid GridOf(const SignalInfo& signal);
// The decimals that tell a grid's neighbouring values apart: 2 for a step of
// 0.016, 0 for 5; from 0 to 12.
int DecimalsOfStep(double step);

// The units of a physical input range: full scale R = max(|low|, |high|)
// maps onto +-kFullScale, unitScale = R / kFullScale. The decimal places are
// those the signal's resolution carries (DecimalsOfStep of the grid's step)
// or, with no grid, about four significant digits of the full scale.
ChannelUnits PhysicalUnits(const std::string& unitUtf8, double low, double high, const ValueGrid& grid = {});

// The words for a number that has no value: "no value", or "\u2014" (an em
// dash) where fewer than 8 characters are free.
std::string NoValueText(size_t room = 8);

// value as text in the units: value x unitScale when `scaled`, with the
// units' decimal places and, when `withUnit`, a space and the unit name. A
// value between the grid's levels (a mean, where a grid is known) keeps the
// precision it has: up to the 7 significant digits of a stored sample, never
// fewer than the units' decimals nor more than 4 beyond them. NaN is NoValueText(), without a unit.
std::string FormatValue(double value, const ChannelUnits& units, bool withUnit, bool scaled,
                        const ValueGrid& grid = {});
std::string FormatValueEx(double value, const ScaleUnits& units, bool valueInUnits, bool withUnit, bool convert,
                          const ValueGrid& grid = {});
// A mean taken from the data as the text of a reading's entry of at most
// `limit` characters, at full precision: as many decimals as the entry
// holds, without the unit's name, which would cost digits (a reading in the
// source's units needs none). "" when not even its whole number fits.
std::string FormatReadingText(double mean, size_t limit);
// A calibration line that arrives made (a setup file), judged as
// EvaluateConversion's last step: kLineNotFinite unless the scale is a
// normal number and the offset finite.
int16_t JudgeCalibrationLine(double scale, double offset);

// Conversions between the three forms of a unit conversion.
VXSetUnitConvertPtr3 ToMessageBlock(const UnitConversion& conversion);
VXDiskSetUnitConvertRec ToDiskRecord(const VXSetUnitConvertPtr3& block);
UnitConversion FromDiskRecord(const VXDiskSetUnitConvertRec& record);

// Where a units record came from, in bytes the extension does not read
// (reserved58): the store's channel and block, or false for units that are
// not a channel's (the default units, a record the extension made).
void MarkUnitsOrigin(ChannelUnits* units, int16_t channel, int16_t block);
bool UnitsOrigin(const ChannelUnits& units, int16_t* channel, int16_t* block);
// The judgement of HostEvaluateConversion: judges the calibration against
// the units and, on code 0, writes UOffset and UScale, anchored:
// where the store holds a sample that stands exactly for a reading, the
// calibration maps that stored sample exactly onto its reference value, so
// that a sample at the 0 %T reading has no value in absorbance rather than
// one of floating-point noise. `store` may be nullptr.
int16_t EvaluateConversion(UnitConversion& conversion, const ChannelUnits& units, const Store* store = nullptr);

// The line a conversion's words give: its readings (text entries 0 and 2,
// in whatever unit they name) and reference values (1 and 3), judged as
// EvaluateConversion judges typed ones before it anchors the line to a
// store's samples. False when the words give no line.
struct WordsLine {
  double reading0 = 0, reading100 = 0;  // in the readings' own unit
  double value0 = 0, value100 = 0;      // %T
  double scale = 0, offset = 0;         // %T = scale x reading + offset
};
bool LineOfWords(const UnitConversion& conversion, WordsLine* line);

}  // namespace vxhost
