// The plot a compute job draws with --plot: the computed signal over the
// whole recording, saved as a PNG when every block is done.
#pragma once

#include <string>
#include <vector>

#include "compute/block_sink.h"
#include "recordings/output_file.h"
#include "workflow/plot.h"

namespace vxhost {

class PlotSink final : public BlockSink {
 public:
  // `description` gives the title, unit, groups and steps.
  PlotSink(const std::string& path, bool overwrite, const BlockSource& source, PlotDescription description);
  void take(const ComputedBlock& block) override;
  void finish() override;
  void commit() override { output_.commit(); }
  std::string path() const override { return output_.finalPath(); }
  std::string wrote() const override;

 private:
  PendingOutput output_;
  double rate_;
  PlotTrace trace_;
  PlotDescription description_;
};

}  // namespace vxhost
