// The summary of a compute job that a person reads on standard output: the
// source and calibration, a row per block (samples, mean, minimum, maximum,
// samples without a value) and what was written.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "compute/block_sink.h"
#include "compute/compute_request.h"
#include "recordings/result_summary.h"

namespace vxhost {

class SummarySink final : public BlockSink {
 public:
  SummarySink(const ComputeRequest& request, const BlockSource& source, const ComputedOutput& output)
      : request_(request), source_(source), output_(output) {}
  void take(const ComputedBlock& block) override;
  void finish() override {}
  // Prints the summary, with a line for each file written: `wrote` holds
  // (path, what) pairs.
  void print(FILE* out, const std::vector<std::pair<std::string, std::string>>& wrote) const;

 private:
  const ComputeRequest& request_;
  const BlockSource& source_;
  ComputedOutput output_;
  std::vector<BlockResult> results_;
};

}  // namespace vxhost
