// What of the plot the core holds: the trace's width, the fonts' folder, and
// the way to the drawing, which lives in lib/vxhost_plot.so.
#include <algorithm>
#include <cmath>
#include <mutex>

#include <unistd.h>

#include "base/program_root.h"
#include "recordings/file_recording.h"
#include "sinks/plot.h"
#include "sinks/plot_canvas.h"

namespace vxhost {

const char* const kPlotFontFolder = "/usr/share/fonts/truetype/dejavu";
const char* const kPlotFontFiles[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

int PlotTraceColumns(PlotFormat format, const PlotSize& size) {
  const double columns = format == PlotFormat::kPng ? size.width : 2 * size.width;
  return std::max(1, static_cast<int>(std::ceil(columns)));
}

namespace {
constexpr const char* kPlotModule = "vxhost_plot.so";

PlotRenderer& Registered() {
  static PlotRenderer renderer;
  return renderer;
}

// The module, loaded once for the process, which keeps it: plots of several
// channels are drawn one after another. Throws RecordingError when it
// cannot be loaded.
const PlotRenderer& Loaded() {
  static std::mutex mutex;
  static std::string failure;
  std::lock_guard<std::mutex> lock(mutex);
  if (!Registered().render && failure.empty() && LoadProgramModule(kPlotModule, &failure) && !Registered().render)
    failure = ProgramModulePath(kPlotModule) + " registered no plot renderer";
  if (!Registered().render) throw RecordingError("the plot cannot be drawn: " + failure);
  return Registered();
}
}  // namespace

bool RegisterPlotRenderer(const PlotRenderer& renderer) {
  Registered() = renderer;
  return true;
}

void CheckPlotFonts(const std::string& folder) { Loaded().checkFonts(folder); }

bool PlotDrawingInstalled() {
  if (::access(ProgramModulePath(kPlotModule).c_str(), R_OK) != 0) return false;
  for (const char* file : kPlotFontFiles)
    if (::access((std::string(kPlotFontFolder) + "/" + file).c_str(), R_OK) != 0) return false;
  return true;
}

void LoadPlotDrawing() {
  try {
    CheckPlotFonts();
  } catch (const RecordingError&) {
    // Loaded() keeps the module's failure, and the fonts' is found again.
  }
}

std::string RenderPlot(PlotFormat format, const PlotSize& size, const PlotTrace& trace,
                       const PlotDescription& description, std::vector<PlotText>* texts) {
  return Loaded().render(format, size, trace, description, texts);
}

}  // namespace vxhost
