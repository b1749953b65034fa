// The plot a compute job draws with --plot: the computed signal over the
// whole recording, saved as a PNG when every block is done.
#pragma once

#include <string>
#include <vector>

#include "pipeline/block_sink.h"
#include "pipeline/job_files.h"  // PlotFileOf
#include "sinks/plot.h"

namespace vxhost {

class PlotSink final : public FileSink {
 public:
  // The plot of computed channel `channel` (0-based, in the run's order);
  // `description` gives the title, unit, groups and steps.
  PlotSink(const std::string& path, bool overwrite, const BlockSource& source, size_t channel,
           PlotDescription description);
  void take(const ComputedBlock& block) override;
  void finish() override;
  std::string wrote() const override;

 private:
  size_t channel_;
  double rate_;
  PlotTrace trace_;
  PlotDescription description_;
};

}  // namespace vxhost
