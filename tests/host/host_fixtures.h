// Shared pieces of the host tests: where the bundles are, a call of one
// table entry as the extension would make it, and a transmittance recording.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/host_state.h"
#include "recordings/memory_recording.h"

namespace vxhost_test {

inline std::string ProbeBundle(const std::string& name) {
  return std::string(VX_PROBE_BUNDLES) + "/" + name + ".bundle";
}

// Reports are kept in the logs; the tests read them there.
inline vxhost::HostOptions Quiet(vxhost::MisbehaviourPolicy policy = vxhost::MisbehaviourPolicy::kReport) {
  vxhost::HostOptions o;
  o.diagnostics = nullptr;
  o.misbehaviour = policy;
  return o;
}

// Calls a table entry with `host` serving it, as from inside a Main1 call.
template <typename Proc, typename... Args>
auto CallEntry(vxhost::Host& host, int slot, Args... args) {
  vxhost::ActiveScope scope(&host.state());
  return reinterpret_cast<Proc>(vxhost::ServiceTable().entry[slot])(args...);
}
#define ENTRY(host, Name, ...) ::vxhost_test::CallEntry<Name##Proc>(host, k##Name##Slot, ##__VA_ARGS__)

// The transmittance detector of the tests: volts, input range +-10 V.
// 0.5 V stands for 0 %T and 5.5 V for 100 %T, so %T = (v - 0.5) x 20.
constexpr double kZeroVolts = 0.5;
constexpr double kFullVolts = 5.5;
inline double VoltsForTransmittance(double percent) { return kZeroVolts + percent / 20.0; }
inline double AbsorbanceOf(double percent) { return 2.0 - std::log10(percent); }

// One signal "Detector" (V, +-10 V, 100 Hz) and a second "Reference"; the
// detector's samples, block by block, stand for the given %T values
// (NaN: the 0 %T reading itself; -1: a reading below it).
inline std::unique_ptr<vxhost::MemoryRecording> TransmittanceRecording(
    const std::vector<std::vector<double>>& percentPerBlock, const std::vector<int>& groups = {}) {
  auto r = std::make_unique<vxhost::MemoryRecording>("transmittance fixture");
  r->addSignal("Detector", "V", 100, -10, 10).addSignal("Reference", "mV", 100, -500, 500);
  double start = 0;
  for (size_t b = 0; b < percentPerBlock.size(); ++b) {
    std::vector<float> detector, reference;
    for (double p : percentPerBlock[b]) {
      const double volts = std::isnan(p) ? kZeroVolts : p < 0 ? kZeroVolts - 0.3 : VoltsForTransmittance(p);
      detector.push_back(static_cast<float>(volts));
      reference.push_back(static_cast<float>(100.0 + b));
    }
    const int group = groups.empty() ? 1 : groups[b];
    r->addBlock(group, start, {detector, reference});
    start += percentPerBlock[b].size() / 100.0;
  }
  return r;
}

// A length-prefixed string's bytes, and one written into a field of `size`
// bytes (cleared first).
inline std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
inline void SetPStr(unsigned char* field, size_t size, const std::string& bytes) {
  std::memset(field, 0, size);
  field[0] = static_cast<unsigned char>(bytes.size());
  std::memcpy(field + 1, bytes.data(), bytes.size());
}

inline int CountNaN(const std::vector<double>& v) {
  int n = 0;
  for (double x : v) n += std::isnan(x);
  return n;
}

}  // namespace vxhost_test
