// The setup-file reader on any text, with the extension loaded and a
// recording attached, as `vxhost compute --setup` runs it: a refusal is a
// SetupFileError and changes nothing; a file that loads is applied, written
// again and computed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/host.h"
#include "recordings/memory_recording.h"

namespace {

vxhost::Host& TheHost() {
  static vxhost::Host* host = [] {
    vxhost::HostOptions options;
    options.diagnostics = nullptr;
    options.misbehaviour = vxhost::MisbehaviourPolicy::kFatal;
    options.fillNewMemory = true;
    options.traceMessages = true;  // each delivered block described too
    auto* h = new vxhost::Host(options);
    h->loadBundle();
    auto r = std::make_unique<vxhost::MemoryRecording>("fuzz recording");
    r->addSignal("Detector", "V", 100, -10, 10).addSignal("Reference", "mV", 100, -500, 500);
    std::vector<float> detector, reference;
    for (int k = 0; k < 20; ++k) {
      detector.push_back(0.5f + 0.25f * static_cast<float>(k));
      reference.push_back(100.0f);
    }
    r->addBlock(1, 0, {detector, reference}).addBlock(2, 1, {detector, reference});
    h->attachRecording(std::move(r));
    return h;
  }();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxhost::Host& host = TheHost();
  host.clearLogs();
  const std::string before = host.setupText();
  try {
    host.loadSetupText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
  } catch (const vxhost::MisbehaviourError&) {
    __builtin_trap();
  } catch (const vxhost::SetupFileError&) {
    if (host.setupText() != before) __builtin_trap();  // a refused file changes nothing
    return 0;
  }
  (void)host.setupText();
  for (int16_t channel = 1; channel <= host.channelCount(); ++channel) {
    if (!host.hasFunction(channel)) continue;
    try {
      (void)host.computedValues(channel, 1);
    } catch (const vxhost::MisbehaviourError&) {
      __builtin_trap();
    } catch (const vxhost::HostError&) {
    }
  }
  if (!host.errorMessages().empty()) __builtin_trap();
  return 0;
}
