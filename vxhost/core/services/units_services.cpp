// Entries of units and their text: the default units, values as text, the
// judgement of a two-point calibration and the disk form of a conversion.
#include <cstring>

#include "core/services/entry_call.h"

namespace vxhost {

namespace {
// The grid of the store's channel that a units record came from, where it
// came from one; a mean between its levels then keeps its digits.
ValueGrid GridOfUnits(const Store& store, const ChannelUnits& units) {
  int16_t channel = 0, block = 0;
  if (!UnitsOrigin(units, &channel, &block) || !store.validChannel(channel)) return ValueGrid{};
  return store.channelGrid(channel);
}
}  // namespace

namespace entries {

void HostGetDefaultUnits(const EntryCall& call, SInt16 kind, SInt16 variant, ChannelUnits* units) {
  if (!call.given(units, "the units record")) return;
  if (kind != 8 || variant != 1)
    call.report("(" + std::to_string(kind) + ", " + std::to_string(variant) +
                ") is not a pair this host knows; answered (8, 1)");
  *units = DefaultUnits();
}

void HostFormatValue(const EntryCall& call, double value, const ChannelUnits* units, Boolean withUnit, Boolean scaled,
                     unsigned char* text) {
  if (!call.given(units, "the units record") || !call.given(text, "the text buffer")) return;
  Utf8ToPStr(FormatValue(value, *units, withUnit != 0, scaled != 0, GridOfUnits(call.host.store, *units)), text, 256);
}

void HostFormatValueEx(const EntryCall& call, double value, const ScaleUnits* units, Boolean valueInUnits,
                       Boolean withUnit, Boolean convert, unsigned char* text) {
  if (!call.given(units, "the units record") || !call.given(text, "the text buffer")) return;
  Utf8ToPStr(FormatValueEx(value, *units, valueInUnits != 0, withUnit != 0, convert != 0,
                           GridOfUnits(call.host.store, units->units)),
             text, 256);
}

Boolean HostEvaluateConversion(const EntryCall& call, UnitConversion* conversion, const ChannelUnits* units,
                               SInt16* code) {
  if (!call.given(code, "the code field") || !call.given(conversion, "the conversion") ||
      !call.given(units, "the units record"))
    return false;
  *code = EvaluateConversion(*conversion, *units, &call.host.store);
  return *code == kConversionAccepted;
}

SInt32 HostConvertDiskUnits(const EntryCall& call, const void* source, UnitConversion* conversion) {
  // The source is the message record's payload field, which holds the
  // address of the disk record; the field need not be aligned.
  if (!call.given(source, "the source") || !call.given(conversion, "the conversion")) return paramErr;
  const void* address = nullptr;
  std::memcpy(&address, source, sizeof address);
  if (!call.given(address, "the disk record the source names")) return paramErr;
  VXDiskSetUnitConvertRec record;
  std::memcpy(&record, address, sizeof record);
  const UInt8 untouched = conversion->unused45;
  *conversion = FromDiskRecord(record);
  conversion->unused45 = untouched;
  return noErr;
}

}  // namespace entries
}  // namespace vxhost
