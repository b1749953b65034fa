// The extension's class hierarchy and its single object.
//
// VarnixExtensionBase is the host-facing root: it keeps the identifier the
// host assigns and answers the life-cycle selectors 0 to 4.
// ComputedFunctionBase<Settings> declares the per-channel operations of a
// computed-channel function and answers selectors 5 to 17.
// AbsorbanceExtension implements them. The virtual operations are declared in
// a fixed order; none of the classes has a virtual destructor, since the one
// object is static and never destroyed.
#ifndef ABSORBANCE_EXTENSION_CLASSES_H
#define ABSORBANCE_EXTENSION_CLASSES_H

#include <cstddef>

#include "entry/param_fields.h"
#include "host/host_calls.h"
#include "toolbox/resources.h"
#include "vxabi/entry.h"

typedef ChannelInstance** InstanceHandle;

// A flag answered the way the host reads it: only the low 8 bits count, so an
// answer whose low byte is 0 is false whatever its higher bits hold.
typedef UInt32 YesNo;
inline bool IsYes(YesNo answer) { return (answer & 0xFFu) != 0; }

class VarnixExtensionBase {
 public:
  // Zero until selector 0: the static object's storage starts zero-filled and
  // no constructor writes it.
  SInt16 ExtensionId;

  virtual YesNo IsAvailable() { return 1; }
  virtual void RegisterMessages() {}
  virtual SInt32 OnSelector5() { return 0; }
  virtual void OnSelector3() {}
  virtual SInt32 GetInterfaceVersion() = 0;

  void SetExtensionId(SInt16 id) { ExtensionId = id; }
  void BeginResources() { HostBeginResources(ExtensionId); }
  void EndResources() { HostEndResources(ExtensionId); }
  SInt16 GetMessageId(UInt16 kind) { return HostGetMessageId(static_cast<SInt16>(kind), ExtensionId); }
  Str255Value GetExtensionName();
  // The host's answers are passed back unread; the identifiers are not checked.
  SInt32 RegisterMessageSwapper(UInt16 kind, VXMessageSwapProc procedure);
  SInt32 RegisterMessageDescriber(UInt16 kind, VXMessageDescribeProc procedure);
  SInt32 RegisterMessageName(UInt16 kind, CFStringRef name);
  // Registers the dialog's window with the host under the extension's name
  // and the dialog resource it was made from.
  void AttachWindowHelp(DialogRef dialog, SInt16 resourceId, SInt16 value);
  // The dialog the host makes from the resources current at the call, with
  // its window registered; null, with nothing registered, when the host
  // cannot make it. Callers bracket it with BeginResources and EndResources
  // so that the host finds the extension's own dialog resource.
  DialogRef NewDialog(SInt16 resourceId);

  // The inner level of the dispatch: stores the host table, then answers the
  // life-cycle selectors 0 to 4 and 0 for every other selector.
  SInt32 Dispatch(SInt32 selector, void* params, const HostServiceTable* host);
};

template <typename Settings>
class ComputedFunctionBase : public VarnixExtensionBase {
 public:
  SInt32 GetInterfaceVersion() override { return kInterfaceVersion; }
  virtual Handle NewInstance(SInt16 channel, UInt8* flag) = 0;
  virtual void GetFunctionName(unsigned char* name, InstanceHandle instance) = 0;
  virtual void GetFunctionInfo(FunctionInfoRecord* info, InstanceHandle instance) = 0;
  virtual void HandleNotification(SInt16 code, SInt32 value, InstanceHandle instance) = 0;
  virtual void ComputeBlock(VXSampleHandle source, VXSampleHandle destination, SInt16 channel, SInt16 block,
                            SInt16 first, SInt16 end, UInt8 flag, InstanceHandle instance) = 0;
  virtual void GetOutputUnits(SInt16 value6, SInt16 value4, ChannelUnits* units, InstanceHandle instance) = 0;
  virtual YesNo IsSourceValid(SInt16 value6, SInt16 block, InstanceHandle instance) = 0;
  virtual YesNo GetOutputConversion(SInt16 value6, SInt16 request, UInt8* flag, UnitConversion* conversion,
                                    InstanceHandle instance) = 0;
  virtual YesNo RunSetupDialog(SInt16 channel, InstanceHandle instance) = 0;
  virtual void HandleMessage(const MessageRecord* message, InstanceHandle instance) = 0;
  virtual void ComputeRing(SInt16 start, SInt16 end, SInt16 length, SInt16 channel, float** rawRows,
                           float** computedRows, InstanceHandle instance) {}
  virtual YesNo UsesChannel(SInt16 channel, SInt16 kind, InstanceHandle instance) = 0;

  // The channel's settings, or null when the instance or its settings handle
  // is null.
  static Settings SettingsOf(InstanceHandle instance) {
    if (instance == nullptr) return nullptr;
    return reinterpret_cast<Settings>((*instance)->settingsHandle);
  }

  // The outer level of the dispatch; no exception leaves it.
  SInt32 Dispatch(SInt32 selector, void* params, const HostServiceTable* host);
};

// Shown when an exception reaches the dispatch; read from whichever resource
// files are current at that moment.
void ShowCatchAllMessage();

template <typename Settings>
SInt32 ComputedFunctionBase<Settings>::Dispatch(SInt32 selector, void* params, const HostServiceTable* host) {
  try {
    SInt32 result = VarnixExtensionBase::Dispatch(selector, params, host);
    if (selector < kSelHook5 || selector > kSelGetFunctionInfo) return result;

    auto instance = [params] { return reinterpret_cast<InstanceHandle>(ParamField<Handle>(params, 0)); };
    // A yes answer makes the result 1; a no leaves the 0 of the inner level.
    auto yesNo = [&result](YesNo answer) {
      if (IsYes(answer)) result = 1;
    };
    switch (selector) {
      case kSelHook5:
        result = OnSelector5();
        break;
      case kSelNewInstance:
        result = static_cast<SInt32>(reinterpret_cast<std::size_t>(
            NewInstance(ParamField<SInt16>(params, offsetof(NewInstanceParams, channel)),
                        ParamFieldAddress<UInt8>(params, offsetof(NewInstanceParams, flag)))));
        break;
      case kSelGetFunctionName:
        GetFunctionName(ParamField<unsigned char*>(params, offsetof(GetFunctionNameParams, name)), instance());
        break;
      case kSelComputeBlock:
        ComputeBlock(ParamField<VXSampleHandle>(params, offsetof(ComputeBlockParams, source)),
                     ParamField<VXSampleHandle>(params, offsetof(ComputeBlockParams, destination)),
                     ParamField<SInt16>(params, offsetof(ComputeBlockParams, channel)),
                     ParamField<SInt16>(params, offsetof(ComputeBlockParams, block)),
                     ParamField<SInt16>(params, offsetof(ComputeBlockParams, first)),
                     ParamField<SInt16>(params, offsetof(ComputeBlockParams, end)),
                     ParamField<UInt8>(params, offsetof(ComputeBlockParams, flag)), instance());
        break;
      case kSelRunSetupDialog:
        yesNo(RunSetupDialog(ParamField<SInt16>(params, offsetof(RunSetupDialogParams, channel)), instance()));
        break;
      case kSelHandleMessage:
        HandleMessage(ParamField<const MessageRecord*>(params, offsetof(HandleMessageParams, message)), instance());
        break;
      case kSelGetOutputUnits:
        GetOutputUnits(ParamField<SInt16>(params, offsetof(GetOutputUnitsParams, value6)),
                       ParamField<SInt16>(params, offsetof(GetOutputUnitsParams, value4)),
                       ParamFieldAddress<ChannelUnits>(params, offsetof(GetOutputUnitsParams, units)), instance());
        break;
      case kSelIsSourceValid:
        yesNo(IsSourceValid(ParamField<SInt16>(params, offsetof(IsSourceValidParams, value6)),
                            ParamField<SInt16>(params, offsetof(IsSourceValidParams, block)), instance()));
        break;
      case kSelGetOutputConversion:
        yesNo(GetOutputConversion(ParamField<SInt16>(params, offsetof(GetOutputConversionParams, value6)),
                                  ParamField<SInt16>(params, offsetof(GetOutputConversionParams, request)),
                                  ParamFieldAddress<UInt8>(params, offsetof(GetOutputConversionParams, flag)),
                                  ParamField<UnitConversion*>(params, offsetof(GetOutputConversionParams, conversion)),
                                  instance()));
        break;
      case kSelHandleNotification:
        HandleNotification(ParamField<SInt16>(params, offsetof(HandleNotificationParams, code)),
                           ParamField<SInt32>(params, offsetof(HandleNotificationParams, value)), instance());
        break;
      case kSelComputeRing:
        ComputeRing(ParamField<SInt16>(params, offsetof(ComputeRingParams, start)),
                    ParamField<SInt16>(params, offsetof(ComputeRingParams, end)),
                    ParamField<SInt16>(params, offsetof(ComputeRingParams, length)),
                    ParamField<SInt16>(params, offsetof(ComputeRingParams, channel)),
                    ParamFieldAddress<float*>(params, offsetof(ComputeRingParams, rawRows)),
                    ParamFieldAddress<float*>(params, offsetof(ComputeRingParams, computedRows)), instance());
        break;
      case kSelUsesChannel:
        yesNo(UsesChannel(ParamField<SInt16>(params, offsetof(UsesChannelParams, channel)),
                          ParamField<SInt16>(params, offsetof(UsesChannelParams, kind)), instance()));
        break;
      case kSelGetFunctionInfo:
        GetFunctionInfo(ParamField<FunctionInfoRecord*>(params, offsetof(GetFunctionInfoParams, info)), instance());
        break;
    }
    return result;
  } catch (...) {
    ShowCatchAllMessage();
    return 0;
  }
}

class AbsorbanceExtension : public ComputedFunctionBase<LocalDataType**> {
 public:
  YesNo IsAvailable() override { return 1; }
  void RegisterMessages() override;
  void OnSelector3() override {}
  Handle NewInstance(SInt16 channel, UInt8* flag) override;
  void GetFunctionName(unsigned char* name, InstanceHandle instance) override;
  void GetFunctionInfo(FunctionInfoRecord* info, InstanceHandle instance) override;
  void HandleNotification(SInt16 code, SInt32 value, InstanceHandle instance) override;
  void ComputeBlock(VXSampleHandle source, VXSampleHandle destination, SInt16 channel, SInt16 block, SInt16 first,
                    SInt16 end, UInt8 flag, InstanceHandle instance) override;
  void GetOutputUnits(SInt16 value6, SInt16 value4, ChannelUnits* units, InstanceHandle instance) override;
  YesNo IsSourceValid(SInt16 value6, SInt16 block, InstanceHandle instance) override;
  YesNo GetOutputConversion(SInt16 value6, SInt16 request, UInt8* flag, UnitConversion* conversion,
                            InstanceHandle instance) override;
  YesNo RunSetupDialog(SInt16 channel, InstanceHandle instance) override;
  void HandleMessage(const MessageRecord* message, InstanceHandle instance) override;
  void ComputeRing(SInt16 start, SInt16 end, SInt16 length, SInt16 channel, float** rawRows, float** computedRows,
                   InstanceHandle instance) override;
  YesNo UsesChannel(SInt16 channel, SInt16 kind, InstanceHandle instance) override;
};

typedef LocalDataType** SettingsHandle;

// The extension object: the one AbsorbanceExtension of the program, which
// every selector acts on. Lives as long as the bundle is loaded.
extern AbsorbanceExtension gAbsorbanceExtension;

#endif
