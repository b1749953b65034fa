/*
 * Creates the per-channel instance record and its settings record in host handles, and supplies
 * the function's name and info record. A new instance starts without settings; EnsureSettings
 * allocates them and fills in the defaults when they are first asked for. A failed allocation is
 * reported with the shared message and answered with null, and since nothing is stored, a later
 * EnsureSettings call tries again.
 */
#include "settings/channel_settings.h"

#include <cstring>

#include "entry/extension_classes.h"
#include "settings/extension_strings.h"
#include "settings/pstr.h"

// The count byte stands in a literal of its own because a hex escape takes in every hex digit that
// follows, and the text begins with A. The same split is needed below before "0%T", "100%T" and
// the function name.
const unsigned char kOutOfMemoryMessage[] =
    "\x19"
    "Absorbance: Out of memory";
static_assert(sizeof kOutOfMemoryMessage == 27, "count byte 25, the text, the terminator");

const unsigned char kNoBreakSpace[] = "\x01\xCA";
const unsigned char kPercentT[] = "\x02%T";

namespace {

const unsigned char kEmptyText[] = "";
const unsigned char kZeroPercentT[] =
    "\x03"
    "0%T";
const unsigned char kHundredPercentT[] =
    "\x05"
    "100%T";
const unsigned char kFunctionInfoName[] =
    "\x0A"
    "Absorbance";

enum { kSuffixFieldSize = 26, kTextEntryLimit = 11 };
enum { kDefaultDecimalPlaces = 2, kDefaultCalibrationStatus = 11 };

}  // namespace

void SetDefaultSettings(SInt16 channel, LocalDataType** settings) {
  (*settings)->sourceChannel = channel;
  (*settings)->sourceIsComputed = 0;
  (*settings)->outputMode = kOutputTransmittance;
  (*settings)->conversion.UDecPlaces = kDefaultDecimalPlaces;

  Str255 unitName;
  // The joined name is three characters long: the no-break space, the percent sign and T.
  PStrJoin(unitName, kNoBreakSpace, kPercentT);
  PStrCopyLimited((*settings)->conversion.UnitName, unitName, kSuffixFieldSize);

  // Entries 0 and 2 are written as well, since a field left out here would keep whatever bytes the
  // handle held.
  PStrCopyLimited((*settings)->conversion.TextEntry[0], kEmptyText, kTextEntryLimit);
  PStrCopyLimited((*settings)->conversion.TextEntry[1], kZeroPercentT, kTextEntryLimit);
  PStrCopyLimited((*settings)->conversion.TextEntry[2], kEmptyText, kTextEntryLimit);
  PStrCopyLimited((*settings)->conversion.TextEntry[3], kHundredPercentT, kTextEntryLimit);

  (*settings)->calibrationStatus = kDefaultCalibrationStatus;
}

LocalDataType** EnsureSettings(ChannelInstance* instance) {
  if (instance->settingsHandle != nullptr) return reinterpret_cast<LocalDataType**>(instance->settingsHandle);
  instance->settingsHandle = HostNewHandle(sizeof(LocalDataType));
  if (instance->settingsHandle != nullptr)
    SetDefaultSettings(instance->channel, reinterpret_cast<LocalDataType**>(instance->settingsHandle));
  // Reached with null only when the allocation just above failed; the caller then receives null
  // and must not dereference it.
  if (instance->settingsHandle == nullptr) HostShowErrorMessage(kOutOfMemoryMessage);
  return reinterpret_cast<LocalDataType**>(instance->settingsHandle);
}

// Sets the flag to 1 before allocating, so it has that value on failure too.
Handle AbsorbanceExtension::NewInstance(SInt16 channel, UInt8* flag) {
  *flag = 1;
  Handle handle = HostNewHandle(sizeof(ChannelInstance));
  if (handle == nullptr) {
    HostShowErrorMessage(kOutOfMemoryMessage);
    return nullptr;
  }
  // Locked so that the dereferenced pointer stays valid during the writes, and unlocked again
  // before the handle is returned.
  HostLockHandle(handle);
  ChannelInstance* instance = reinterpret_cast<ChannelInstance*>(*handle);
  instance->channel = channel;
  // This null is what tells EnsureSettings to create the settings later.
  instance->settingsHandle = nullptr;
  HostUnlockHandle(handle);
  return handle;
}

void AbsorbanceExtension::GetFunctionName(unsigned char* name, InstanceHandle instance) {
  Str255Value text = GetExtensionString(kFunctionStringList, kFunctionNameIndex);
  PStrCopy(name, text.text);
}

void AbsorbanceExtension::GetFunctionInfo(FunctionInfoRecord* info, InstanceHandle instance) {
  unsigned char* record = reinterpret_cast<unsigned char*>(info);
  record[0] = 1;
  // Copies 11 bytes, the count and ten characters, leaving out the C terminator. Apart from these
  // and the first byte, the record stays as the caller passed it.
  std::memcpy(record + offsetof(FunctionInfoRecord, name), kFunctionInfoName, sizeof kFunctionInfoName - 1);
}
