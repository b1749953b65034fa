// The setup file a compute job saves with --save-setup: the settings it
// computed with, written once every block is done.
#pragma once

#include "pipeline/block_sink.h"

namespace vxhost {

class SetupSink final : public FileSink {
 public:
  SetupSink(const std::string& path, bool overwrite, const BlockComputation& computation)
      : FileSink(path, overwrite), computation_(computation) {}
  bool readsValues() const override { return false; }
  void take(const ComputedBlock&) override {}
  void finish() override;
  std::string wrote() const override;

 private:
  const BlockComputation& computation_;
};

}  // namespace vxhost
