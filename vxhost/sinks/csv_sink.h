// The CSV result of a compute job: comment lines that say what it holds,
// then one row per sample.
#pragma once

#include <memory>

#include "pipeline/block_sink.h"
#include "pipeline/compute_request.h"
#include "recordings/csv_result_writer.h"

namespace vxhost {

class CsvSink final : public FileSink {
 public:
  // The columns of every channel `computation` computes.
  CsvSink(const std::string& path, const ComputeRequest& request, const BlockSource& source,
          const BlockComputation& computation);
  void take(const ComputedBlock& block) override;
  void finish() override;
  std::string wrote() const override;

 private:
  double offset_;  // the first sample's time after the recording's start
  int64_t rows_ = 0;
  std::unique_ptr<CsvResultWriter> writer_;
};

// "0 %T = 0.05 V, 100 %T = 4.8 V (typed); output absorbance (A), 3 decimals"
std::string CalibrationText(const ComputedOutput& output, const std::string& unit);

}  // namespace vxhost
