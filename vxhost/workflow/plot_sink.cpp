/*
 * Gathers computed blocks into one trace held in memory and draws nothing until finish() saves it
 * as a PNG.
 */
#include "workflow/plot_sink.h"

namespace vxhost {

// `trace_` is sized with `rate_`, so `rate_` must stay declared before it in the class.
PlotSink::PlotSink(const std::string& path, bool overwrite, const BlockSource& source, PlotDescription description)
    : output_(path, overwrite),
      rate_(source.signalInfo().sampleRate),
      trace_(kPlotColumns, RecordingEndSeconds(source.recording().blocks(), rate_)),
      description_(std::move(description)) {}

void PlotSink::take(const ComputedBlock& block) {
  trace_.add(block.source.info->group, block.source.info->startSeconds, rate_, block.values.data(),
             block.values.size());
}

void PlotSink::finish() {
  try {
    SavePlot(output_.writePath(), trace_, description_);
  } catch (const RecordingError&) {
    // Drops the caught error's own text and names the final path, not the write path.
    throw RecordingError(output_.finalPath() + ": the plot cannot be written (is the disk full?)");
  }
}

std::string PlotSink::wrote() const {
  return "plot, " + std::to_string(kPlotWidth) + " x " + std::to_string(kPlotHeight) + " PNG";
}

}  // namespace vxhost
