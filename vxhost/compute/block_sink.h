// The last stages of a compute job: whatever takes the computed blocks in
// order (a CSV or EDF+ file, the summary). A sink is made on the main
// thread, before the first block, where it may plan with the computation;
// it then takes every block once, in order, on the writing thread, and is
// finished and committed on the main thread after the last.
#pragma once

#include <string>
#include <vector>

#include "compute/block_computation.h"
#include "compute/block_source.h"

namespace vxhost {

// A block with its output values.
struct ComputedBlock {
  const SourceBlock& source;
  const std::vector<double>& values;   // NaN where a sample has no value
};

class BlockSink {
 public:
  virtual ~BlockSink() = default;
  // What the sink needs from the source beside the chosen signal's values.
  virtual SourceNeeds needs() const { return {}; }
  virtual void take(const ComputedBlock& block) = 0;
  // After the last block: completes what the sink writes, under its
  // temporary name. Throws RecordingError naming the output.
  virtual void finish() = 0;
  // Puts the finished file in place, once every sink has finished.
  virtual void commit() {}
  // The file it writes, as the user named it, or "" for none.
  virtual std::string path() const { return ""; }
  // What it wrote, for the summary: "CSV, 5000 rows".
  virtual std::string wrote() const { return ""; }
};

}  // namespace vxhost
