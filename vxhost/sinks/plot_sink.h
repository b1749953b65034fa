// The plot a compute job draws with --plot: the computed signal over the
// whole recording, as a PNG, SVG or PDF by the name's ending. Its trace is
// kept block by block on the sink's own thread (a compare or two per
// sample); the figure is drawn once every block is done, with the
// summary's step means.
#pragma once

#include <future>
#include <string>
#include <vector>

#include "pipeline/block_sink.h"
#include "pipeline/compute_request.h"
#include "pipeline/job_files.h"  // PlotFileOf
#include "sinks/plot.h"
#include "sinks/summary_sink.h"

namespace vxhost {

// The caption's pieces for computed channel k: the recording's name and
// start, then each reading with its value, unit and where it came from:
// "photometer.edf, recorded 2024-05-01 10:00:00", "0 %T = 0.050 V (typed)", ...
std::vector<std::string> PlotCaption(const std::string& recording, const BlockSource& source, size_t k,
                                     const ComputedOutput& output);

// Refuses, with UsageError naming the option, the plot options no job
// could draw with: --plot-size or --plot-format without --plot,
// --plot-format where --plot names a file (its ending says the format), a
// file name whose ending says no format the plot can be written in, a
// --plot-format word other than png, svg or pdf, and a --plot-size in
// another unit than the format's or too small for the text.
// `plotIsFolder`: --plot names the folder for the plots of several
// recordings (with --out-dir).
void CheckPlotOptions(const ComputeRequest& request, bool plotIsFolder);

class PlotSink final : public FileSink {
 public:
  // The plot of computed channel `channel` (0-based, in the run's order) to
  // `path`, at the request's --plot-size; `description` gives the title,
  // caption, groups and steps, and `summary` the steps' means once every
  // block is done. Throws RecordingError for a name that says no format.
  PlotSink(const std::string& path, const ComputeRequest& request, const BlockSource& source, size_t channel,
           PlotDescription description, const SummarySink& summary);
  ~PlotSink() override;
  void take(const ComputedBlock& block) override;
  void finish() override;
  // "plot, 1000 x 420 px PNG", and why it is empty where it is.
  std::string wrote() const override;

 private:
  size_t channel_;
  double rate_;
  PlotFormat format_;
  PlotSize size_;
  PlotTrace trace_;
  PlotDescription description_;
  const SummarySink& summary_;
  std::string empty_;  // why the plot has no trace, or ""
  // The drawing's module and fonts, loaded on a thread of their own once
  // the job's memory is in place (LoadPlotDrawing): loading them maps
  // memory, which stalls every thread of the job taking its first pages.
  std::future<void> drawingLoaded_;
};

}  // namespace vxhost
