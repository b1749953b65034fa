// The setup file a compute job saves with --save-setup: the settings it
// computed with, written once every block is done.
#pragma once

#include "compute/block_sink.h"
#include "recordings/output_file.h"

namespace vxhost {

class SetupSink final : public BlockSink {
 public:
  SetupSink(const std::string& path, bool overwrite, const BlockComputation& computation)
      : output_(path, overwrite), computation_(computation) {}
  void take(const ComputedBlock&) override {}
  void finish() override;
  void commit() override { output_.commit(); }
  std::string path() const override { return output_.finalPath(); }
  std::string wrote() const override;

 private:
  PendingOutput output_;
  const BlockComputation& computation_;
};

}  // namespace vxhost
