// The last stages of a compute job: whatever takes the computed blocks in
// order (a CSV or EDF+ file, the summary). A sink is made on the main
// thread, before the first block, where it may plan with the computation;
// it then takes every block once, in order, on the writing thread, and is
// finished and committed on the main thread after the last.
#pragma once

#include <string>
#include <vector>

#include "pipeline/block_source.h"
#include "pipeline/computation_stage.h"
#include "recordings/output_file.h"

namespace vxhost {

// A block with its output values.
struct ComputedBlock {
  const SourceBlock& source;
  // Each computed channel's output values, in the run's order (their
  // source values are source.values); NaN where a sample has no value.
  const std::vector<std::vector<double>>& values;
  const std::vector<double>& channel(size_t k) const { return values.at(k); }
  const std::vector<float>& sourceValues(size_t k) const { return source.values.at(k); }
  // Samples per channel in the block.
  size_t length() const { return source.values.empty() ? 0 : source.values[0].size(); }
};

class BlockSink {
 public:
  virtual ~BlockSink() = default;
  // What the sink needs from the source beside the chosen signal's values.
  virtual SourceNeeds needs() const { return {}; }
  // Whether take() reads the block's output values; a pipelined job makes
  // them on the sink's thread only for a sink that does.
  virtual bool readsValues() const { return true; }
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
  // Lines more about it, for the summary.
  virtual std::vector<std::string> details() const { return {}; }
};

// A sink that writes one file, which appears under its name only at
// commit(), once every sink has finished.
class FileSink : public BlockSink {
 public:
  void commit() override { output_.commit(); }
  std::string path() const override { return output_.finalPath(); }

 protected:
  // Checks the name and creates the file (PendingOutput).
  FileSink(const std::string& path, bool overwrite) : output_(path, overwrite) {}
  PendingOutput output_;
};

}  // namespace vxhost
