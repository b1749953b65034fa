// The summary of a compute job: what a person reads on standard output (the
// source, each computed channel's calibration with where each reading came
// from and its row per step, warnings, what was written) and, with
// --summary, the same tables as CSV or JSON for programs.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/block_sink.h"
#include "pipeline/compute_request.h"
#include "recordings/output_file.h"
#include "steps/step_summary.h"

namespace vxhost {

class SummarySink final : public BlockSink {
 public:
  // One table per computed channel, in the run's order: each names its
  // computed signal and holds its steps and calibration. `readings` has, per
  // channel, one line per reading (its text, unit and origin).
  SummarySink(const ComputeRequest& request, const BlockSource& source, const BlockComputation& computation,
              std::vector<StepTable> tables, std::vector<ChannelReadings> readings);
  void take(const ComputedBlock& block) override;
  void finish() override;
  void commit() override;
  std::string path() const override { return file_ ? file_->finalPath() : ""; }
  std::string wrote() const override;
  // Computed channel k's table; its statistics are complete once every
  // block has been taken.
  const StepTable& table(size_t k) const { return summaries_.at(k).table(); }
  // Prints the summary, with a line for each file written and the lines
  // more that its sink gives.
  void print(FILE* out, const std::vector<const BlockSink*>& files) const;

 private:
  const ComputeRequest& request_;
  const BlockSource& source_;
  std::vector<ComputedOutput> outputs_;
  std::vector<StepSummary> summaries_;
  std::vector<ChannelReadings> readings_;  // per channel; their lines and means
  std::unique_ptr<PendingOutput> file_;    // --summary
  SummaryFormat format_ = SummaryFormat::kCsv;
  int32_t groups_ = 0;
};

}  // namespace vxhost
