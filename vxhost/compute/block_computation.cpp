/*
 * Runs the extension over one signal, from calibration to computed values. Construction loads the
 * bundle and attaches the signal; setUp then has to succeed before blocks are computed, as it
 * gives the channel its function and fills the description of the output. Request and source are
 * held by reference, so both must outlive the object. The host is shared by all steps and carries
 * the channel's settings from one to the next.
 */
#include "compute/block_computation.h"

#include <algorithm>
#include <cstring>

#include "src/host_state.h"

namespace vxhost {

namespace {
// A 12-byte reading entry as text; a count beyond the field is cut to it.
std::string EntryText(const unsigned char (&entry)[12]) {
  unsigned char copy[12];
  std::memcpy(copy, entry, sizeof copy);
  // The length byte is capped at 11, the room left after it in the 12-byte field; the cap is
  // applied to a copy because the entry is const.
  copy[0] = static_cast<unsigned char>(std::min<int>(copy[0], sizeof copy - 1));
  return PStrToUtf8(copy);
}

HostOptions OptionsFor(const ComputeRequest& request) {
  HostOptions options;
  options.traceMessages = request.trace;
  return options;
}
}  // namespace

std::string ReadingWithUnit(const std::string& reading, const std::string& unit) {
  if (unit.empty() || (reading.size() >= unit.size() &&
                       reading.compare(reading.size() - unit.size(), unit.size(), unit) == 0))
    return reading;
  return reading + " " + unit;
}

BlockComputation::BlockComputation(const ComputeRequest& request, BlockSource& source)
    : request_(request), source_(source), host_(OptionsFor(request)) {
  host_.loadBundle(request.bundle);
  host_.attachRecording(source.storeView());
}

bool BlockComputation::setUp(std::string* refusal) {
  if (!request_.setup.empty()) {
    host_.loadSetup(request_.setup);
    // Loading can succeed for a file that sets up other channels, so channel 1 is checked for the
    // function separately. In this branch the request's readings and mode are not used.
    if (!host_.hasFunction(kChannel))
      throw HostError(request_.setup + ": sets up no channel 1 with the function; save one with --save-setup");
  } else {
    ChannelSetup setup;
    setup.zeroReading = request_.zero;
    setup.fullReading = request_.hundred;
    setup.mode = request_.mode;
    setup.decimals = static_cast<int16_t>(request_.decimals);
    const int16_t code = host_.setUpChannel(kChannel, setup);
    // A refused calibration is an answer rather than an exception: refusal gets the full message,
    // and output_ is left undescribed. The extension's own wording is preferred over the bare
    // code.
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
  describeOutput();
  return true;
}

void BlockComputation::describeOutput() {
  const LocalDataType* settings = host_.channelSettings(kChannel);
  output_.absorbance = !settings || settings->outputMode != kOutputTransmittance;
  // Stored decimals are held to 0 to 9, so 12 becomes 9; without settings the request's number is
  // used as given.
  output_.decimals = settings ? std::clamp<int>(settings->conversion.UDecPlaces, 0, 9) : request_.decimals;
  output_.name = output_.absorbance ? "absorbance" : "transmittance";
  output_.unit = output_.absorbance ? "A" : "%T";
  // A setup file outranks the request's origins, since the readings then come from that file.
  auto from = [&](const std::string& where) {
    return !request_.setup.empty() ? std::string("setup file") : where.empty() ? std::string("typed")
                                                                                 : "the mean over " + where;
  };
  output_.zeroFrom = from(request_.zeroFrom);
  output_.fullFrom = from(request_.hundredFrom);
  if (settings) {
    output_.zeroReading = EntryText(settings->conversion.TextEntry[0]);
    output_.fullReading = EntryText(settings->conversion.TextEntry[2]);
    output_.offset = settings->conversion.UOffset;
    output_.scale = settings->conversion.UScale;
  }
}

std::vector<double> BlockComputation::compute(const SourceBlock& block) {
  const int16_t number = static_cast<int16_t>(block.index + 1);
  // Samples are offered before the values are asked for, under the same block number; the host
  // counts blocks from 1, so index 0 is block 1.
  host_.offerRecordedSamples(kChannel, number, block.values);
  return host_.computedValues(kChannel, number);
}

std::vector<double> BlockComputation::computeValuesOf(size_t block, std::vector<float> values) {
  // Computes from the values passed in, without offering them as the block's recorded samples
  // first.
  return host_.computedValuesOf(kChannel, static_cast<int16_t>(block + 1), std::move(values));
}

}  // namespace vxhost
