// Units, the text of values, the judgement of a two-point calibration and
// the three forms of a unit conversion: the arithmetic behind the units
// entries, which the stages above the core use as well.
#pragma once

#include <cstdint>
#include <string>

#include "core/host.h"
#include "vxabi/records.h"

namespace vxhost {

class Store;

// HostGetDefaultUnits(8, 1): the normalized full scale, +-kFullScale stored
// reads as +-1, so unitScale = 1 / kFullScale.
ChannelUnits DefaultUnits();
// The units of a physical input range: full scale R = max(|low|, |high|)
// maps onto +-kFullScale, unitScale = R / kFullScale.
ChannelUnits PhysicalUnits(const std::string& unitUtf8, double low, double high);
// value as text in the units: value x unitScale when `scaled`, with the
// decimal places and, when `withUnit`, a space and the unit name.
std::string FormatValue(double value, const ChannelUnits& units, bool withUnit, bool scaled);
std::string FormatValueEx(double value, const ScaleUnits& units, bool valueInUnits, bool withUnit,
                          bool convert);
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
