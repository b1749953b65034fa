// Driving the extension through Main1 with a fake host: the parameter
// records of the selectors, and a fixture that checks after every test that
// the extension left no sample block or handle locked and misused nothing.
#ifndef TESTS_EXTENSION_EXTENSION_FIXTURE_H
#define TESTS_EXTENSION_EXTENSION_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entry/main1.h"
#include "fake_host.h"
#include "host/sample_store.h"

typedef ChannelInstance** InstanceRef;

// The bytes of a length-prefixed string as a std::string, count byte first.
inline std::string PStrBytes(const unsigned char* text) {
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(text[0]) + 1);
}
inline std::string P(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

// The extension's resource file, opened once per process.
SInt16 ExtensionResourceFile();

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.extensionResourceFile = ExtensionResourceFile();
    Call(kSelSetExtensionId, &idParams);
    // The store reference is fetched once per process; fetch it here so that
    // every test sees the same calls whichever test ran first.
    StoreLastBlock();
    host.calls.clear();
  }
  void TearDown() override {
    EXPECT_EQ(host.problems, std::vector<std::string>());
    EXPECT_EQ(host.OpenSampleLocks(), 0);
  }

  SInt32 Call(SInt16 selector, void* params) { return Main1(selector, params, host.table()); }

  InstanceRef NewInstance(SInt16 channel) {
    NewInstanceParams params{};
    params.channel = channel;
    SInt32 handle = Call(kSelNewInstance, &params);
    return reinterpret_cast<InstanceRef>(static_cast<std::uintptr_t>(static_cast<UInt32>(handle)));
  }

  void Deliver(InstanceRef instance, const MessageRecord& message) {
    HandleMessageParams params{};
    params.instance = reinterpret_cast<Handle>(instance);
    params.message = &message;
    Call(kSelHandleMessage, &params);
  }
  void SendMode(InstanceRef instance, SInt16 mode) {
    MessageRecord message{};
    message.messageKind = kChangeUnitsMessage;
    message.messageValue = mode;
    Deliver(instance, message);
  }
  void SendBlock(InstanceRef instance, const VXSetUnitConvertPtr3& block) {
    MessageRecord message{};
    message.payloadFormat = kPayloadMessageBlock;
    message.messageKind = kChangeConversionMessage;
    message.messageValue = sizeof block;
    message.payload = &block;
    Deliver(instance, message);
  }
  // A calibration %T = reading x scale + offset, delivered as a message.
  void SendCalibration(InstanceRef instance, double scale, double offset) {
    VXSetUnitConvertPtr3 block{};
    block.UCvtOn = 1;
    block.UScale = scale;
    block.UOffset = offset;
    block.UDecPlaces = 2;
    SendBlock(instance, block);
  }
  // A channel with settings: output mode and calibration set by messages.
  InstanceRef ChannelWithSettings(SInt16 channel, SInt16 mode, double scale, double offset) {
    InstanceRef instance = NewInstance(channel);
    SendMode(instance, mode);
    SendCalibration(instance, scale, offset);
    return instance;
  }
  static LocalDataType& SettingsOf(InstanceRef instance) {
    return **reinterpret_cast<LocalDataType**>((*instance)->settingsHandle);
  }
  static Handle SettingsHandleOf(InstanceRef instance) { return (*instance)->settingsHandle; }

  FakeHost host;
  SetExtensionIdParams idParams{12};
};

// A selector 8 call: the destination handle and its samples live here.
struct BlockCall {
  explicit BlockCall(std::size_t size, float fill = -7.0f) : samples(size, fill), source(size, 0.0f) {
    destinationPtr = samples.data();
    sourcePtr = source.data();
    params.source = &sourcePtr;
    params.destination = &destinationPtr;
  }
  std::vector<float> samples;
  std::vector<float> source;
  float* destinationPtr;
  float* sourcePtr;
  ComputeBlockParams params{};
};

inline UInt32 Bits(float value) {
  UInt32 bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

#endif
