#include "sinks/plot_sink.h"

namespace vxhost {

PlotSink::PlotSink(const std::string& path, bool overwrite, const BlockSource& source, size_t channel,
                   PlotDescription description)
    : FileSink(path, overwrite),
      channel_(channel),
      rate_(source.signalInfo().sampleRate),
      trace_(kPlotColumns, RecordingEndSeconds(source.recording().blocks(), rate_)),
      description_(std::move(description)) {}

void PlotSink::take(const ComputedBlock& block) {
  const std::vector<double>& values = block.channel(channel_);
  trace_.add(block.source.info->group, block.source.info->startSeconds, rate_, values.data(), values.size());
}

void PlotSink::finish() {
  try {
    SavePlot(output_.writePath(), trace_, description_);
  } catch (const RecordingError&) {
    throw RecordingError(output_.finalPath() + ": the plot cannot be written (is the disk full?)");
  }
}

std::string PlotSink::wrote() const {
  return "plot, " + std::to_string(kPlotWidth) + " x " + std::to_string(kPlotHeight) + " PNG";
}

}  // namespace vxhost
