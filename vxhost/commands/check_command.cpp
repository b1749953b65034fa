// `vxhost check`: load a bundle, run its life cycle and a known computation,
// and say in plain words whether it behaves. The first thing to run when a
// bundle does not work in a larger job.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/options.h"
#include "core/host.h"
#include "core/resource_check.h"
#include "recordings/memory_recording.h"

namespace vxhost {
namespace {

// The absorbance of each stretch of 100 samples at a known %T.
bool KnownAbsorbances(const std::vector<double>& values, const double (&transmittances)[3]) {
  // Exactly 300 values are required before the loop reads indexes 50, 150 and 250, the middle of
  // each stretch. With any other count nothing is printed here and the answer is false.
  bool good = values.size() == 300;
  for (size_t k = 0; good && k < 3; ++k) {
    // For 10 %T this is 2 - log10(10) = 1, and for 1 %T it is 2.
    const double expected = 2.0 - std::log10(transmittances[k]);
    const double got = values[k * 100 + 50] + 0.0;  // no "-0.000000"
    // Output samples are floats over the range -0.2 .. 3.0.
    const bool close = std::fabs(got - expected) < 1e-5;
    std::printf("compute    %6.2f %%T -> A = %.6f (expected %.6f) %s\n", transmittances[k], got, expected,
                close ? "ok" : "WRONG");
    // One wrong value ends the loop through its condition, so the stretches after it get no line.
    good = good && close;
  }
  return good;
}

// The resources the host needs of the bundle: each one missing is a line.
bool ResourcesComplete(Host& host) {
  const std::vector<std::string> lacks = MissingResources(host);
  for (const std::string& lack : lacks) std::printf("resources  %s\n", lack.c_str());
  if (lacks.empty()) std::printf("resources  string lists 3600 and 2015 and dialog 3610 are complete\n");
  return lacks.empty();
}

int RunCheck(const std::vector<std::string>& args) {
  HostOptions options;
  std::string bundle = DefaultBundlePath();
  const std::string details = "\nLoads an extension bundle (default: " + bundle +
                              "), runs its life cycle, lists the\n"
                              "message kinds it registers and computes absorbance for readings that stand\n"
                              "for 100, 10 and 1 %T, comparing with 2 - log10(%T).\n";
  // The help text is built in a local buffer declared ahead of `line`, so that it outlives it:
  // both the parsing and the usage message read `line`.
  char fillHelp[100];
  std::snprintf(fillHelp, sizeof fillHelp, "fill new host memory with 0x%02X so reads of unwritten bytes show",
                kFreshMemoryByte);
  // The handlers write straight into `options` and `bundle`, so parsing has to finish before the
  // host is made from them.
  const CommandLine line{
      "check",
      "usage: vxhost check [--bundle PATH] [--trace] [--strict] [--fill-memory]\n",
      details.c_str(),
      nullptr,
      {{"--bundle", "PATH", "the bundle folder to load", [&](const std::string& v) { bundle = v; }},
       {"--trace", nullptr, "print every message delivered to the extension",
        [&](const std::string&) { options.traceMessages = true; }},
       {"--strict", nullptr, "treat any misbehaviour of the extension as an error",
        [&](const std::string&) { options.misbehaviour = MisbehaviourPolicy::kFatal; }},
       {"--fill-memory", nullptr, fillHelp, [&](const std::string&) { options.fillNewMemory = true; }}},
      nullptr};
  try {
    if (!ParseCommandLine(line, args)) return 0;
  } catch (const UsageError& e) {
    return ReportUsageError(line, e);
  }

  try {
    Host host(options);
    host.loadBundle(bundle);
    std::printf("bundle     %s\n", host.bundlePath().c_str());
    std::printf("host       %s (its own resources)\n", options.hostResources.c_str());
    std::printf("extension  %s (id %d), interface version %d, available\n", host.extensionName().c_str(),
                host.extensionId(), kInterfaceVersion);
    std::printf("function   %s\n", host.functionName().c_str());
    for (const auto& m : host.messageKinds())
      std::printf("message    kind %d, id %u, \"%s\"%s%s\n", m.kind, m.id, m.name.c_str(),
                  m.hasSwapper ? ", byte-order procedure" : "", m.hasDescriber ? ", description procedure" : "");
    // Kept for the verdict, not returned at once, so that a bundle with missing resources still
    // gets its computation tried.
    const bool complete = ResourcesComplete(host);

    // One channel whose readings run from 0 (dark) to 5 (blank) volts, with
    // stretches at known transmittances.
    const double dark = 0.0, blank = 5.0;
    // On the scale of 0 to 5 V these become 5, 0.5 and 0.05 V, and the expected absorbances are 0,
    // 1 and 2.
    const double transmittances[] = {100.0, 10.0, 1.0};
    std::vector<float> samples;
    for (double t : transmittances)
      for (int i = 0; i < 100; ++i) samples.push_back(static_cast<float>(dark + (blank - dark) * t / 100.0));
    auto recording = std::make_unique<MemoryRecording>("(check)");
    recording->addSignal("Transmittance", "V", 100.0, -10.0, 10.0);
    recording->addBlock(1, 0.0, {samples});
    host.attachRecording(std::move(recording));

    // The readings repeat `dark` and `blank` above as text; change one and the other must follow,
    // or the computed values miss the expected ones.
    ChannelSetup setup;
    setup.zeroReading = "0";
    setup.fullReading = "5";
    setup.mode = kOutputAbsorbance;
    setup.decimals = 3;
    // A refusal comes back as a code, not an exception; the code added to kCalibrationTextBase
    // picks the extension's own text for it.
    const int16_t code = host.setUpChannel(1, setup);
    if (code != kConversionAccepted) {
      std::fprintf(stderr, "vxhost check: the host refused the test calibration (code %d): %s\n", code,
                   host.extensionString(kCalibrationTextList, kCalibrationTextBase + code).c_str());
      return 1;
    }
    // Computed before the lists below are printed, so that what the extension reports while
    // computing is among them; `complete` was found separately, so neither result hides the
    // other's lines.
    const bool computes = KnownAbsorbances(host.computedValues(1, 1), transmittances);
    const bool good = complete && computes;
    for (const auto& message : host.errorMessages()) std::printf("error      %s\n", message.c_str());
    for (const auto& report : host.misbehaviourReports()) std::printf("misbehaved %s\n", report.c_str());
    // Right values are not enough: one error message or misbehaviour report also makes the exit
    // status 1.
    const bool clean = host.misbehaviourReports().empty() && host.errorMessages().empty();
    std::printf("result     %s\n", good && clean ? "the bundle behaves" : "PROBLEMS, see above");
    return good && clean ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vxhost check: %s\n", e.what());
    return 1;
  }
}

}  // namespace

VXHOST_COMMAND("check", "load a bundle, run its life cycle and a known computation", RunCheck);

}  // namespace vxhost
