/*
 * Keeps one computed channel as a fixed row of plot columns while blocks come in, then draws and
 * writes the figure in one go. Both take() here and the summary sink must have had the last block
 * before finish() runs, because finish() reads the step means from the summary's table. In
 * between, a background task may load the drawing module; finish() waits for it, and the
 * destructor does so when finish() was never reached.
 */
#include "sinks/plot_sink.h"

#include <cmath>
#include <system_error>

#include "base/errors.h"
#include "sinks/plot_canvas.h"

namespace vxhost {

std::vector<std::string> PlotCaption(const std::string& recording, const BlockSource& source, size_t k,
                                     const ComputedOutput& output) {
  // Both separators of a path count only as '/': "data/a.edf" gives "a.edf", and a string without
  // one is used whole.
  const size_t slash = recording.find_last_of('/');
  const std::string name = slash == std::string::npos ? recording : recording.substr(slash + 1);
  const std::string start = source.recording().startDateTime();
  const std::string& unit = source.channelInfo(k).unit;
  return {name + (start.empty() ? ", its start not recorded" : ", recorded " + start),
          "0 %T = " + ReadingWithUnit(output.zeroReading, unit) + " (" + output.zeroFrom + ")",
          "100 %T = " + ReadingWithUnit(output.fullReading, unit) + " (" + output.fullFrom + ")"};
}

void CheckPlotOptions(const ComputeRequest& request, bool plotIsFolder) {
  if (request.plotFile.empty()) {
    if (!request.plotSize.empty()) throw UsageError("--plot-size goes with --plot FILE, the plot it sizes");
    if (!request.plotFormat.empty()) throw UsageError("--plot-format goes with --plot DIR, the folder for the plots");
    return;
  }
  // PNG stands when a folder is named without a format, so --plot-size is then checked against
  // PNG's unit.
  PlotFormat format = PlotFormat::kPng;
  if (!request.plotFormat.empty() && !PlotFormatOfWord(request.plotFormat, &format))
    throw UsageError("--plot-format '" + request.plotFormat + "': choose png, svg or pdf");
  if (!plotIsFolder) {
    if (!request.plotFormat.empty())
      throw UsageError(
          "--plot-format goes with --plot DIR, the folder for several recordings' plots; the ending of "
          "--plot '" +
          request.plotFile + "' says what to write");
    CheckPlotOption(request.plotFile);
    PlotFormatOfName(request.plotFile, &format);
  }
  // Parsed only for the error it may throw; the constructor parses it again for the value.
  if (!request.plotSize.empty()) ParsePlotSize(request.plotSize, format);
}

namespace {

PlotFormat FormatOf(const std::string& path) {
  PlotFormat format;
  if (!PlotFormatOfName(path, &format))
    throw RecordingError(path + ": the plot's name must end in .png, .svg or .pdf, which says what to write");
  return format;
}

}  // namespace

// The members are initialised in the order the class declares them, which matters here: the size
// needs the format, and the trace needs both. A PNG 1000 wide gets 1000 columns, the other formats
// two per unit of width. The summary is held by reference, so it must outlive this sink.
PlotSink::PlotSink(const std::string& path, const ComputeRequest& request, const BlockSource& source, size_t channel,
                   PlotDescription description, const SummarySink& summary)
    : FileSink(path, request.overwrite),
      channel_(channel),
      rate_(source.signalInfo().sampleRate),
      format_(FormatOf(path)),
      size_(request.plotSize.empty() ? DefaultPlotSize(format_) : ParsePlotSize(request.plotSize, format_)),
      trace_(PlotTraceColumns(format_, size_), RecordingEndSeconds(source.recording().blocks(), rate_)),
      description_(std::move(description)),
      summary_(summary) {}

namespace {
// The block after which the drawing is loaded: by then the job's blocks
// come back to be filled again instead of taking fresh memory.
constexpr size_t kLoadDrawingAfter = 8;
}  // namespace

// Uses wait() because get() could throw out of a destructor. After finish() the future is no
// longer valid, so nothing is left to wait for.
PlotSink::~PlotSink() {
  if (drawingLoaded_.valid()) drawingLoaded_.wait();
}

void PlotSink::take(const ComputedBlock& block) {
  // A recording without a block of this index never starts the task, and the module is then loaded
  // by RenderPlot in finish().
  if (block.source.index == kLoadDrawingAfter && !drawingLoaded_.valid()) {
    try {
      drawingLoaded_ = std::async(std::launch::async, LoadPlotDrawing);
    } catch (const std::system_error&) {
      // No thread to spare: finish() loads them.
    }
  }
  const std::vector<double>& values = block.channel(channel_);
  trace_.add(block.source.info->group, block.source.info->startSeconds, rate_, values.data(), values.size());
}

void PlotSink::finish() {
  // Every block is in the summary's tables by now: its means go on the steps.
  const StepTable& table = summary_.table(channel_);
  // Bounded by both lists, so a step without statistics keeps what the description gave it.
  for (size_t k = 0; k < description_.steps.size() && k < table.stats.size(); ++k) {
    const StepStats& s = table.stats[k];
    description_.steps[k].mean = s.valued() > 0 ? s.mean : NAN;
    description_.steps[k].countsForRange = !NeedsNoValueWarning(s);
  }
  empty_ = EmptyPlotReason(trace_, description_.absorbance);
  // LoadPlotDrawing swallows a RecordingError, so a module that failed to load is reported by
  // RenderPlot below, inside the try that adds the path.
  if (drawingLoaded_.valid()) drawingLoaded_.get();
  std::string bytes;
  try {
    bytes = RenderPlot(format_, size_, trace_, description_);
  } catch (const RecordingError& e) {
    throw RecordingError(output_.finalPath() + ": " + e.what());
  }
  output_.write(bytes);
}

std::string PlotSink::wrote() const {
  return std::string("plot, ") + PlotSizeText(size_) + " " + PlotFormatTitle(format_) +
         (empty_.empty() ? "" : ", empty: " + empty_);
}

}  // namespace vxhost
