// The stage of a compute job that calls the extension: the host with the
// bundle loaded, the chosen signal as its store's channel 1 set up with the
// function, and each block computed through selector 8. It runs on the main
// thread, as every call into the extension must.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "pipeline/block_source.h"
#include "pipeline/compute_request.h"

namespace vxhost {

// What the computed signal is, as every sink names it.
struct ComputedOutput {
  bool absorbance = true;
  const char* name = "absorbance";  // "absorbance" or "transmittance"
  const char* unit = "A";           // "A" or "%T"
  int decimals = 3;
  // The calibration's readings as the setup holds them ("0.05 V"), and
  // where each came from: "typed", "setup file", or "the mean over WHERE".
  std::string zeroReading, fullReading;
  std::string zeroFrom = "typed", fullFrom = "typed";
  // The readings' line in %T = UOffset + UScale x reading.
  double offset = 0, scale = 1;
};

// A reading as the summary and the outputs show it: with its unit, unless
// it was typed with it.
std::string ReadingWithUnit(const std::string& reading, const std::string& unit);

// A block's computed samples as selector 8 wrote them, per computed channel
// in the run's order, and the output conversion of each.
struct ComputedSamples {
  std::vector<std::vector<float>> samples;
  std::vector<OutputScaling> scaling;
};
// Their output values (absorbance or %T; NaN where a sample has none), per
// channel. Pure, so it runs on whichever thread takes the block next.
void ToOutputValues(const ComputedSamples& computed, std::vector<std::vector<double>>* values);

class BlockComputation {
 public:
  // The channel the chosen signal becomes in the store; setup files saved
  // here therefore name channel 1, and the source's further computed
  // channels 2, 3, ... in order.
  static constexpr int16_t kChannel = 1;
  // The most blocks the host's store holds: its block numbers are 16-bit.
  static constexpr size_t kMaxWindowBlocks = 32767;
  // The window a job uses: the store's layout of it (and the view's) stays
  // a few hundred KiB however long the recording is, and moving it on, once
  // every 33 million samples or so, costs nothing beside computing them.
  static constexpr size_t kWindowBlocks = 1024;

  // Loads the bundle and gives the host the source's computed channels.
  // Throws HostError or BundleError.
  //
  // The store holds the recording's blocks a window of `windowBlocks` (at
  // most kMaxWindowBlocks) at a time, numbered 1, 2, ... within it; the computation moves it on to the
  // window of the block it is asked for. The extension keeps nothing from
  // block to block but the coefficients each block refreshes, so a
  // recording of any length computes as if the store held it whole.
  BlockComputation(const ComputeRequest& request, BlockSource& source, size_t windowBlocks = kWindowBlocks);

  // Sets every channel up from its resolved readings (one per computed
  // channel, in order) or from the request's setup file. Answers false,
  // with the message a person reads, when the host does not accept a
  // calibration; throws HostError for a setup file that sets up fewer
  // channels than the run computes.
  bool setUp(const std::vector<ChannelReadings>& readings, std::string* refusal);
  // Reads the outputs afresh from the channels' settings, after the job has
  // set a channel up again (readings converted to the source's unit).
  void describeOutput();
  // What computed channel k (0-based, in the run's order) is.
  const ComputedOutput& output(size_t k = 0) const { return outputs_.at(k); }
  size_t channelCount() const { return outputs_.size(); }
  // Selector 8 on the block, every computed channel in turn: the block's
  // samples are offered to the store first (its stored ones moved out when
  // the source made them), so the computation reads nothing. The main
  // thread's half of a block's work; ToOutputValues is the rest. Channel
  // k's samples are written in zeros[k] where it holds the block's length
  // of zeros (a spent block's, cleared on another thread).
  ComputedSamples compute(SourceBlock& block, std::vector<std::vector<float>> zeros = {});
  // Selector 8 on other values of channel k's signal, as block `block`
  // (0-based, in the recording) would compute them; nothing is kept.
  std::vector<double> computeValuesOf(size_t block, std::vector<float> values, size_t k = 0);
  // The settings as a setup file holds them.
  std::string setupText() const { return host_.setupText(); }
  // The host the channel is set up in, for what the job adds to the setup
  // (readings taken from the data, where they came from).
  Host& host() { return host_; }
  const Host& host() const { return host_; }
  // The store's number of block `index` (0-based, in the recording), the
  // store moved on to the window that holds it where it does not yet.
  int16_t storeBlock(size_t index);

 private:
  const ComputeRequest& request_;
  const BlockSource& source_;
  // Every call into the host and the extension comes from the thread that
  // made the computation.
  Host host_;
  std::vector<ComputedOutput> outputs_;
  std::vector<ChannelReadings> readings_;  // what setUp() was given
  size_t windowBlocks_;
  size_t windowFirst_ = 0;  // the recording's index of the store's block 1
};

}  // namespace vxhost
