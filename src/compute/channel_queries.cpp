// What the host asks of a computed channel that uses the function: can its
// source be computed in a block, which channel does it read, what units and
// which output conversion it has; and its notifications.
#include "compute/output_conversion.h"
#include "compute/transform.h"
#include "entry/extension_classes.h"
#include "host/sample_store.h"
#include "settings/channel_settings.h"
#include "settings/pstr.h"

namespace {

enum { kInfoChannelCount = 1539 };
enum { kSuffixFieldSize = 26 };
enum { kUsesComputedData = 0, kUsesRecordedData = 1 };

// Each preset is the midpoint and half-width of the output range that the
// transform spreads over the normalized range.
constexpr double kAbsorbanceOffset = 1.4;
constexpr double kAbsorbanceScale = 1.6;
constexpr double kTransmittanceOffset = 50.0;
constexpr double kTransmittanceScale = 70.0;

}  // namespace

void FillOutputConversion(UnitConversion* conversion, LocalDataType** settings) {
  conversion->UCvtOn = 1;
  Str255 suffix;
  if ((*settings)->outputMode == kOutputAbsorbance) {
    conversion->UOffset = kAbsorbanceOffset;
    conversion->UScale = kAbsorbanceScale;
    PStrCopy(suffix, kNoBreakSpace);
  } else {
    conversion->UOffset = kTransmittanceOffset;
    conversion->UScale = kTransmittanceScale;
    PStrJoin(suffix, kNoBreakSpace, kPercentT);
  }
  PStrCopyLimited(conversion->USuffixStr, suffix, kSuffixFieldSize);
  conversion->UDecPlaces = (*settings)->conversion.UDecPlaces;
}

void AbsorbanceExtension::HandleNotification(SInt16 code, SInt32 value, InstanceHandle instance) {
  SettingsHandle settings = SettingsOf(instance);
  if (settings == nullptr) return;
  if (code == kNotifyRefreshCoefficients) ComputeCoefficients(-1, settings);
}

void AbsorbanceExtension::GetOutputUnits(SInt16 value6, SInt16 value4, ChannelUnits* units, InstanceHandle instance) {
  // The absorbance or %T scaling travels in the output conversion instead.
  HostGetDefaultUnits(kDefaultUnitsKind, kDefaultUnitsVariant, units);
}

YesNo AbsorbanceExtension::IsSourceValid(SInt16 value6, SInt16 block, InstanceHandle instance) {
  SettingsHandle settings = SettingsOf(instance);
  if (settings == nullptr) return 0;
  SInt16 sourceChannel = (*settings)->sourceChannel;
  if (sourceChannel <= 0) return 0;
  if (sourceChannel > HostGetInfo(kInfoChannelCount)) return 0;
  if ((*settings)->sourceIsComputed != 0) return StoreComputedBlockHasData((*settings)->sourceChannel, block) != 0;
  return StoreSourceBlockHasData((*settings)->sourceChannel, block) != 0;
}

YesNo AbsorbanceExtension::UsesChannel(SInt16 channel, SInt16 kind, InstanceHandle instance) {
  SettingsHandle settings = SettingsOf(instance);
  if (settings == nullptr) return 0;
  if ((*settings)->sourceChannel != channel) return 0;
  if ((*settings)->sourceIsComputed != 0) return kind == kUsesComputedData;
  return kind == kUsesRecordedData;
}

YesNo AbsorbanceExtension::GetOutputConversion(SInt16 value6, SInt16 request, UInt8* flag, UnitConversion* conversion,
                                               InstanceHandle instance) {
  *flag = 0;
  SettingsHandle settings = SettingsOf(instance);
  if (settings != nullptr && request != 0) FillOutputConversion(conversion, settings);
  return 1;
}
