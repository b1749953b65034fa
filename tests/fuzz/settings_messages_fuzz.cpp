// The settings messages through Main1, as a host would deliver them: a run
// of operations read from the input, each one of selector 10 with any kind,
// format, size and payload, the registered byte-order and description
// procedures on any block of any size, and the selectors that use the
// settings the messages left. Each input starts from a fresh host.
//
// Every block is a heap buffer of exactly its size, so a read past it is an
// AddressSanitizer report. After the run the host must have noticed no
// misuse, and the extension must hold nothing but its instance and settings.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "entry/main1.h"
#include "fake_host.h"
#include "fuzz_input.h"
#include "toolbox/cfstring.h"

namespace {

constexpr int kMaxOperations = 48;
constexpr SInt16 kBlockLength = 16;

struct Run {
  explicit Run(fuzzing::Cursor& c) : in(c) {
    host.AddBlocks(2, kBlockLength, 1, [](SInt32 tick) { return 0.05f * static_cast<float>(tick % 13) - 0.3f; });
    SetExtensionIdParams id{21};
    Call(kSelSetExtensionId, &id);
    Call(kSelRegisterMessages, nullptr);
    swap = reinterpret_cast<VXMessageSwapProc>(Registered("HostRegisterMessageSwapper"));
    describe = reinterpret_cast<VXMessageDescribeProc>(Registered("HostRegisterMessageDescriber"));
    NewInstanceParams params{};
    params.channel = 1;
    instance = reinterpret_cast<Handle>(static_cast<uintptr_t>(static_cast<UInt32>(Call(kSelNewInstance, &params))));
    if (!instance) __builtin_trap();
  }

  SInt32 Call(SInt16 selector, void* params) { return Main1(selector, params, host.table()); }
  // The procedure the extension handed to a registration entry.
  void* Registered(const char* entry) const { return const_cast<void*>(host.CallsTo(entry).at(0).Ptr(1)); }

  // Mostly the sizes that mean something, now and then any.
  SInt32 BlockSize() {
    const uint8_t pick = in.Byte();
    if (pick < 64) return 122;
    if (pick < 128) return 126;
    if (pick < 224) return 116 + pick % 16;
    return static_cast<SInt16>(in.Word());
  }
  // The block's bytes: size of them from the input (zeros past its end),
  // in a buffer of exactly that size; none for a size that is not one.
  std::unique_ptr<uint8_t[]> Block(SInt32 size, SInt32* length) {
    *length = size < 0 ? 0 : size > 512 ? 512 : size;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(*length)]());
    in.Bytes(bytes.get(), static_cast<size_t>(*length));
    return bytes;
  }

  void Message() {
    MessageRecord message{};
    const uint8_t kind = in.Byte();
    message.messageKind = kind < 96    ? UInt16{kChangeUnitsMessage}
                          : kind < 224 ? UInt16{kChangeConversionMessage}
                                       : in.Word();
    const uint8_t format = in.Byte();
    message.payloadFormat = format < 112   ? UInt16{kPayloadMessageBlock}
                            : format < 224 ? UInt16{kPayloadDiskRecord}
                                           : in.Word();
    SInt32 length = 0;
    const SInt32 size = BlockSize();
    std::unique_ptr<uint8_t[]> payload = Block(size, &length);
    const uint8_t value = in.Byte();
    message.messageValue = value < 192 ? static_cast<SInt16>(size) : static_cast<SInt16>(in.Word());
    message.payload = value % 8 == 7 ? nullptr : payload.get();
    HandleMessageParams params{instance, &message};
    Call(kSelHandleMessage, &params);
  }

  void Describe() {
    SInt32 length = 0;
    const SInt32 size = BlockSize();
    std::unique_ptr<uint8_t[]> block = Block(size, &length);
    CFMutableStringRef text = CFStringCreateMutable(kCFAllocatorDefault, 0);
    describe(0, block.get(), size, 0, text);
    CFRelease(text);
  }

  void Swap() {
    SInt32 length = 0;
    const SInt32 size = BlockSize();
    std::unique_ptr<uint8_t[]> block = Block(size, &length);
    swap(block.get(), 0, size);
  }

  // The selectors that read the settings: questions, coefficients, a block.
  void UseSettings() {
    const uint8_t which = in.Byte() % 5;
    if (which == 0) {
      GetOutputUnitsParams params{};
      params.instance = instance;
      Call(kSelGetOutputUnits, &params);
    } else if (which == 1) {
      IsSourceValidParams params{};
      params.instance = instance;
      params.block = static_cast<SInt16>(in.Byte() % 4);
      Call(kSelIsSourceValid, &params);
    } else if (which == 2) {
      UnitConversion conversion{};
      GetOutputConversionParams params{};
      params.instance = instance;
      params.request = 1;
      params.conversion = &conversion;
      Call(kSelGetOutputConversion, &params);
    } else if (which == 3) {
      HandleNotificationParams params{};
      params.instance = instance;
      params.code = kNotifyRefreshCoefficients;
      Call(kSelHandleNotification, &params);
    } else {
      std::vector<float> source(kBlockLength, 0.25f), destination(kBlockLength, 0.0f);
      float* sourcePtr = source.data();
      float* destinationPtr = destination.data();
      ComputeBlockParams params{};
      params.instance = instance;
      params.source = &sourcePtr;
      params.destination = &destinationPtr;
      params.channel = 1;
      params.block = static_cast<SInt16>(1 + in.Byte() % 2);
      params.first = static_cast<SInt16>(in.Byte() % kBlockLength);
      params.end = static_cast<SInt16>(params.first + in.Byte() % (kBlockLength - params.first + 1));
      Call(kSelComputeBlock, &params);
    }
  }

  fuzzing::Cursor& in;
  FakeHost host;
  VXMessageSwapProc swap = nullptr;
  VXMessageDescribeProc describe = nullptr;
  Handle instance = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Cursor in(data, size);
  Run run(in);
  for (int k = 0; k < kMaxOperations && !in.empty(); ++k) {
    switch (in.Byte() % 4) {
      case 0:
        run.Message();
        break;
      case 1:
        run.Describe();
        break;
      case 2:
        run.Swap();
        break;
      default:
        run.UseSettings();
        break;
    }
  }
  // What the host saw: no misuse, no lock left, no message (the catch-all
  // or out of memory), nothing kept but the instance and its settings.
  if (!run.host.problems.empty() || run.host.OpenSampleLocks() != 0 || !run.host.errorMessages.empty())
    __builtin_trap();
  if (run.host.LiveHandles() > 2) __builtin_trap();
  return 0;
}
