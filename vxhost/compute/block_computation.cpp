#include "compute/block_computation.h"

#include <algorithm>

namespace vxhost {

namespace {
HostOptions OptionsFor(const ComputeRequest& request) {
  HostOptions options;
  options.traceMessages = request.trace;
  return options;
}
}  // namespace

BlockComputation::BlockComputation(const ComputeRequest& request, BlockSource& source)
    : request_(request), source_(source), host_(OptionsFor(request)) {
  host_.loadBundle(request.bundle);
  host_.attachRecording(source.storeView());
}

bool BlockComputation::setUp(std::string* refusal) {
  if (!request_.setup.empty()) {
    host_.loadSetup(request_.setup);
    if (!host_.hasFunction(kChannel))
      throw HostError(request_.setup + ": sets up no channel 1 with the function; save one with --save-setup");
  } else {
    ChannelSetup setup;
    setup.zeroReading = request_.zero;
    setup.fullReading = request_.hundred;
    setup.mode = request_.mode;
    setup.decimals = static_cast<int16_t>(request_.decimals);
    const int16_t code = host_.setUpChannel(kChannel, setup);
    if (code != kConversionAccepted) {
      std::string text = host_.extensionString(kCalibrationTextList, static_cast<int16_t>(kCalibrationTextBase + code));
      if (text.empty()) text = "the host does not accept the calibration (code " + std::to_string(code) + ")";
      const SignalInfo& info = source_.signalInfo();
      *refusal = request_.recording + ", signal " + std::to_string(request_.channel) + " '" + info.title + "'" +
                 (info.unit.empty() ? " (no unit)" : " (" + info.unit + ")") + ", --zero '" + request_.zero +
                 "' --hundred '" + request_.hundred + "': " + text;
      return false;
    }
  }
  const LocalDataType* settings = host_.channelSettings(kChannel);
  output_.absorbance = !settings || settings->outputMode != kOutputTransmittance;
  output_.decimals = settings ? std::clamp<int>(settings->conversion.UDecPlaces, 0, 9) : request_.decimals;
  output_.name = output_.absorbance ? "absorbance" : "transmittance";
  output_.unit = output_.absorbance ? "A" : "%T";
  return true;
}

std::vector<double> BlockComputation::compute(size_t block) {
  return host_.computedValues(kChannel, static_cast<int16_t>(block + 1));
}

}  // namespace vxhost
