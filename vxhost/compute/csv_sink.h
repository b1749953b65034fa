// The CSV result of a compute job: one row per sample.
#pragma once

#include <memory>

#include "compute/block_sink.h"
#include "recordings/csv_result_writer.h"
#include "recordings/output_file.h"

namespace vxhost {

class CsvSink final : public BlockSink {
 public:
  CsvSink(const std::string& path, bool overwrite, const BlockSource& source, const ComputedOutput& output);
  bool needsSourceValues() const override { return true; }
  void take(const ComputedBlock& block) override;
  void finish() override;
  void commit() override { output_.commit(); }
  std::string path() const override { return output_.finalPath(); }
  std::string wrote() const override;

 private:
  // Declared before writer_, so it is built first and destroyed last: the writer works on the path
  // this pending output gives.
  PendingOutput output_;
  double rate_;
  // Added up in take(), so wrote() gives the full count only after the last block.
  int64_t rows_ = 0;
  CsvResultWriter writer_;
};

}  // namespace vxhost
