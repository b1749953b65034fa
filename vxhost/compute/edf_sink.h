// The EDF+ result of a compute job: the recording's signals beside the
// computed one, block groups one after the other with an annotation of each
// group's time, stretches without a value annotated. The sink plans the
// file's records itself, from what it has seen by the end.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compute/block_sink.h"
#include "recordings/output_file.h"

namespace vxhost {

class EdfSink final : public BlockSink {
 public:
  EdfSink(const std::string& path, bool overwrite, BlockSource& source, const ComputedOutput& output);
  ~EdfSink() override;
  void take(const ComputedBlock& block) override;
  void finish() override;
  void commit() override { output_.commit(); }
  std::string path() const override { return output_.finalPath(); }
  std::string wrote() const override { return wrote_; }

 private:
  struct Stretch {
    int64_t first;   // sample of the output file
    int64_t length;
  };

  PendingOutput output_;
  BlockSource& source_;
  ComputedOutput computed_;
  FILE* scratch_ = nullptr;          // the computed values until the plan is made
  int64_t done_ = 0;                 // samples taken
  std::vector<Stretch> noValue_;
  std::vector<int64_t> groupFirstSample_;   // output sample where each group starts
  std::vector<double> groupStart_;          // and its time in the recording
  std::string wrote_;
};

}  // namespace vxhost
