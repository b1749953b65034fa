// The two settings messages. Apart from the derived transform coefficients,
// a channel's settings change only here: the setup dialog broadcasts its
// changes and the host delivers them back as selector 10.
#include <cstddef>
#include <cstring>

#include "entry/extension_classes.h"
#include "settings/channel_settings.h"
#include "settings/conversion_blocks.h"
#include "settings/pstr.h"

namespace {

enum { kStringFieldLimit = 26 };

SInt16 ClampOutputMode(SInt16 value) {
  if (value < kOutputTransmittance) return kOutputTransmittance;
  if (value > kOutputAbsorbance) return kOutputAbsorbance;
  return value;
}

// Field by field: the first 46 bytes of the block and of a UnitConversion
// are laid out differently, and the two strings are cut to their fields.
void ApplyMessageBlock(const unsigned char* block, UnitConversion* conversion) {
  unsigned char* target = reinterpret_cast<unsigned char*>(conversion);
  target[offsetof(UnitConversion, UCvtOn)] = block[offsetof(VXSetUnitConvertPtr3, UCvtOn)];
  std::memcpy(target + offsetof(UnitConversion, UOffset), block + offsetof(VXSetUnitConvertPtr3, UOffset), 8);
  std::memcpy(target + offsetof(UnitConversion, UScale), block + offsetof(VXSetUnitConvertPtr3, UScale), 8);
  PStrCopyLimited(target + offsetof(UnitConversion, USuffixStr), block + offsetof(VXSetUnitConvertPtr3, USuffixStr),
                  kStringFieldLimit);
  std::memcpy(target + offsetof(UnitConversion, UDecPlaces), block + offsetof(VXSetUnitConvertPtr3, UDecPlaces), 2);
  std::memcpy(target + offsetof(UnitConversion, UCvtValid), block + offsetof(VXSetUnitConvertPtr3, UCvtValid), 2);
  PStrCopyLimited(target + offsetof(UnitConversion, UnitName), block + offsetof(VXSetUnitConvertPtr3, UnitName),
                  kStringFieldLimit);
  std::memcpy(target + offsetof(UnitConversion, TextEntry), block + offsetof(VXSetUnitConvertPtr3, TextEntry),
              sizeof conversion->TextEntry);
}

}  // namespace

void AbsorbanceExtension::RegisterMessages() {
  RegisterMessageSwapper(kChangeConversionMessage, SwapConversionBlock);
  RegisterMessageName(kChangeUnitsMessage, CFSTR("ChangeUnitsMessage"));
  RegisterMessageName(kChangeConversionMessage, CFSTR("ChangeConversionMessage"));
  RegisterMessageDescriber(kChangeConversionMessage, DescribeConversionBlock);
}

void AbsorbanceExtension::HandleMessage(const MessageRecord* message, InstanceHandle instance) {
  if (instance == nullptr) return;
  LocalDataType** settings = EnsureSettings(*instance);
  if (settings == nullptr) return;

  const unsigned char* record = reinterpret_cast<const unsigned char*>(message);
  UInt16 kind = ParamField<UInt16>(record, offsetof(MessageRecord, messageKind));
  SInt16 value = ParamField<SInt16>(record, offsetof(MessageRecord, messageValue));
  if (kind == kChangeUnitsMessage) {
    (*settings)->outputMode = ClampOutputMode(value);
    return;
  }
  if (kind != kChangeConversionMessage) return;

  UInt16 format = ParamField<UInt16>(record, offsetof(MessageRecord, payloadFormat));
  // A block message without a block is malformed like one of the wrong size.
  const unsigned char* payload = ParamField<const unsigned char*>(record, offsetof(MessageRecord, payload));
  if (payload == nullptr) return;
  if (format == kPayloadDiskRecord) {
    if (value != static_cast<SInt16>(sizeof(VXDiskSetUnitConvertRec))) return;
    // The host reads the disk record through the payload field itself.
    HostConvertDiskUnits(record + offsetof(MessageRecord, payload), &(*settings)->conversion);
  } else if (format == kPayloadMessageBlock) {
    if (value != static_cast<SInt16>(sizeof(VXSetUnitConvertPtr3))) return;
    ApplyMessageBlock(payload, &(*settings)->conversion);
  }
}
