/*
 * Carries a recording's blocks through the host and collects what the extension computes.
 * Construction loads the bundle and attaches the first window of blocks; setUp() must come next,
 * calibrating the store's channels from a setup file or from readings and describing the outputs.
 * After that compute() offers a block's samples and takes the results, which ToOutputValues()
 * turns into doubles. Both computing paths go through storeBlock(), which turns a recording's
 * block index into the store's number and attaches another window when the block lies outside the
 * current one.
 */
#include "pipeline/computation_stage.h"

#include <algorithm>
#include <cstring>

#include "base/host_text.h"

namespace vxhost {

namespace {
// A 12-byte reading entry as text; a count beyond the field is cut to it.
std::string EntryText(const unsigned char (&entry)[12]) {
  // Byte 0 is the text's length and leaves 11 bytes for the text, so a count of 200 becomes 11.
  // The cut is made in a copy because the entry is const.
  unsigned char copy[12];
  std::memcpy(copy, entry, sizeof copy);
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
  // "0.05" with unit "V" becomes "0.05 V", while "0.05 V" stays as it is. The sizes are compared
  // first because the subtraction would wrap round for a reading shorter than the unit.
  if (unit.empty() ||
      (reading.size() >= unit.size() && reading.compare(reading.size() - unit.size(), unit.size(), unit) == 0))
    return reading;
  return reading + " " + unit;
}

// The window is at least 1 because storeBlock() divides by it, and at most kMaxWindowBlocks so
// that a block's number within it fits int16_t.
BlockComputation::BlockComputation(const ComputeRequest& request, BlockSource& source, size_t windowBlocks)
    : request_(request),
      source_(source),
      host_(OptionsFor(request)),
      windowBlocks_(std::clamp<size_t>(windowBlocks, 1, kMaxWindowBlocks)) {
  host_.loadBundle(request.bundle);
  host_.attachRecording(source.storeView(0, std::min(windowBlocks_, source.blockCount())));
}

int16_t BlockComputation::storeBlock(size_t index) {
  if (index < windowFirst_ || index - windowFirst_ >= windowBlocks_) {
    // Windows start at multiples of windowBlocks_: with 1024, block 2500 gives first = 2048 and
    // the number 2500 - 2048 + 1 = 453. The last window is cut to the blocks that are left.
    const size_t first = index / windowBlocks_ * windowBlocks_;
    // The channels keep their settings; the store drops the samples of the
    // window before.
    host_.attachRecording(source_.storeView(first, std::min(windowBlocks_, source_.blockCount() - first)));
    windowFirst_ = first;
  }
  return static_cast<int16_t>(index - windowFirst_ + 1);
}

bool BlockComputation::setUp(const std::vector<ChannelReadings>& readings, std::string* refusal) {
  const size_t channels = source_.channelCount();
  outputs_.assign(channels, ComputedOutput());
  readings_ = readings;
  // Gives every computed channel an entry; one the caller left out has empty texts.
  readings_.resize(channels);
  if (!request_.setup.empty()) {
    host_.loadSetup(request_.setup);
    // Counts channels without a gap from channel 1 on: if 1 and 3 have the function but 2 does
    // not, the count is 1 and a run of two channels is refused.
    size_t set = 0;
    while (set < channels && host_.hasFunction(static_cast<int16_t>(kChannel + set))) ++set;
    if (set == 0)
      throw HostError(request_.setup + ": sets up no channel 1 with the function; save one with --save-setup");
    if (set < channels)
      throw HostError(request_.setup + ": sets up " + std::to_string(set) + " channel" + (set == 1 ? "" : "s") +
                      " with the function, and this run computes " + std::to_string(channels) +
                      " (--channel options); save a setup of as many with --save-setup");
  } else {
    for (size_t k = 0; k < channels; ++k) {
      ChannelSetup setup;
      setup.zeroReading = readings_[k].zero;
      setup.fullReading = readings_[k].hundred;
      setup.mode = request_.mode;
      setup.decimals = static_cast<int16_t>(request_.decimals);
      const int16_t code = host_.setUpChannel(static_cast<int16_t>(kChannel + k), setup);
      if (code != kConversionAccepted) {
        // The message for a refusal comes from a string list of the extension, at the base number
        // plus the code; the code itself is shown where that text is empty.
        std::string text =
            host_.extensionString(kCalibrationTextList, static_cast<int16_t>(kCalibrationTextBase + code));
        if (text.empty()) text = "the host does not accept the calibration (code " + std::to_string(code) + ")";
        const SignalInfo& info = source_.channelInfo(k);
        *refusal = request_.recording + ", signal " + std::to_string(source_.channelNumber(k)) + " '" + info.title +
                   "'" + (info.unit.empty() ? " (no unit)" : " (" + info.unit + ")") + ", --zero '" +
                   setup.zeroReading + "' --hundred '" + setup.fullReading + "': " + text;
        // The first refused channel ends the setup. Channels before it stay set up, and outputs_
        // keeps its defaults because describeOutput() is not reached.
        return false;
      }
    }
  }
  describeOutput();
  return true;
}

void BlockComputation::describeOutput() {
  for (size_t k = 0; k < outputs_.size(); ++k) {
    ComputedOutput& output = outputs_[k];
    const LocalDataType* settings = host_.channelSettings(static_cast<int16_t>(kChannel + k));
    output.absorbance = !settings || settings->outputMode != kOutputTransmittance;
    // Decimals from the settings are held to 0 to 9, so 12 counts as 9. A channel without settings
    // takes the request's number and counts as absorbance.
    output.decimals = settings ? std::clamp<int>(settings->conversion.UDecPlaces, 0, 9) : request_.decimals;
    output.name = output.absorbance ? "absorbance" : "transmittance";
    output.unit = output.absorbance ? "A" : "%T";
    // A setup file outranks whatever readings_ holds, so both origins then say "setup file".
    auto from = [&](const std::string& where) {
      return !request_.setup.empty() ? std::string("setup file")
             : where.empty()         ? std::string("typed")
                                     : "the mean over " + where;
    };
    output.zeroFrom = from(k < readings_.size() ? readings_[k].zeroFrom : "");
    output.fullFrom = from(k < readings_.size() ? readings_[k].hundredFrom : "");
    if (settings) {
      output.zeroReading = EntryText(settings->conversion.TextEntry[0]);
      output.fullReading = EntryText(settings->conversion.TextEntry[2]);
      output.offset = settings->conversion.UOffset;
      output.scale = settings->conversion.UScale;
    }
  }
}

ComputedSamples BlockComputation::compute(SourceBlock& block, std::vector<std::vector<float>> zeros) {
  const int16_t number = storeBlock(block.index);
  const size_t channels = block.values.size();
  ComputedSamples out;
  out.samples.resize(channels);
  out.scaling.resize(channels);
  for (size_t k = 0; k < channels; ++k) {
    const int16_t channel = static_cast<int16_t>(kChannel + k);
    const std::vector<float>& values = block.values[k];
    // Prepared samples are taken when there is one for each value; otherwise the host gets the
    // values themselves. Either way block.values stays unchanged for later stages.
    if (k < block.stored.size() && block.stored[k].size() == values.size())
      host_.offerStoredSamples(channel, number, std::move(block.stored[k]));
    else
      host_.offerRecordedSamples(channel, number, values);
    out.samples[k] =
        host_.takeComputedSamples(channel, number, k < zeros.size() ? std::move(zeros[k]) : std::vector<float>());
    // Read straight after the channel's own computation: each block refreshes the coefficients, so
    // a scaling read later could belong to another block.
    out.scaling[k] = host_.outputScaling(channel);
  }
  return out;
}

void ToOutputValues(const ComputedSamples& computed, std::vector<std::vector<double>>* values) {
  values->resize(computed.samples.size());
  for (size_t k = 0; k < computed.samples.size(); ++k) {
    const std::vector<float>& samples = computed.samples[k];
    (*values)[k].resize(samples.size());
    ToOutputValues(samples.data(), samples.size(), computed.scaling[k], (*values)[k].data());
  }
}

std::vector<double> BlockComputation::computeValuesOf(size_t block, std::vector<float> values, size_t k) {
  // storeBlock() may move the store to another window here, and the next compute() for a block
  // outside it moves the store again.
  return host_.computedValuesOf(static_cast<int16_t>(kChannel + k), storeBlock(block), std::move(values));
}

}  // namespace vxhost
