// The stage of a compute job that calls the extension: the host with the
// bundle loaded, the chosen signal as its store's channel 1 set up with the
// function, and each block computed through selector 8. It runs on the main
// thread, as every call into the extension must.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compute/block_source.h"
#include "compute/compute_request.h"
#include "src/host.h"

namespace vxhost {

// What the computed signal is, as every sink names it.
struct ComputedOutput {
  bool absorbance = true;
  const char* name = "absorbance";   // "absorbance" or "transmittance"
  const char* unit = "A";            // "A" or "%T"
  int decimals = 3;
};

class BlockComputation {
 public:
  // The channel the chosen signal becomes in the store; setup files saved
  // here therefore name channel 1.
  static constexpr int16_t kChannel = 1;

  // Loads the bundle and gives the host the source's chosen signal. Throws
  // HostError or BundleError.
  BlockComputation(const ComputeRequest& request, BlockSource& source);

  // Sets the channel up from the request's readings or setup file. Answers
  // false, with the message a person reads, when the host does not accept
  // the calibration; throws HostError for a setup file that sets up nothing.
  bool setUp(std::string* refusal);
  const ComputedOutput& output() const { return output_; }
  // The block's output values (absorbance or %T; NaN where a sample has
  // none), from selector 8. block is 0-based.
  std::vector<double> compute(size_t block);
  // The settings as a setup file holds them.
  std::string setupText() const { return host_.setupText(); }
  // The host the channel is set up in, for what the job adds to the setup
  // (readings taken from the data, where they came from).
  Host& host() { return host_; }
  const Host& host() const { return host_; }

 private:
  const ComputeRequest& request_;
  const BlockSource& source_;
  Host host_;
  ComputedOutput output_;
};

}  // namespace vxhost
