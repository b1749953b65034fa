// The plot of a computed signal over a whole recording, a figure for a lab
// notebook: the trace on the recording's own time base (gaps included,
// block-group boundaries dotted, stretches without a value shaded), both
// axes titled with their quantity and unit, each step bracketed with its
// label and mean, a y range chosen from the data that matters (what lies
// beyond it marked at the edge), and a caption with the recording and the
// readings. The same figure as PNG, SVG or PDF.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sinks/plot_canvas.h"
#include "sinks/plot_layout.h"
#include "sinks/plot_trace.h"
#include "steps/steps.h"

namespace vxhost {

struct PlotStep {
  Stretch stretch;  // its label is the step's
  double mean = 0;  // of its outputs with a value; NaN when none has one
  // False for a step the summary flags for its samples without a value (a
  // dark step): its values do not choose the y range.
  bool countsForRange = true;
};

struct PlotDescription {
  std::string title;       // "photometer.edf: Photometer A, the absorbance of 'Photometer'"
  bool absorbance = true;  // the y axis: "Absorbance (AU)", else "Transmittance (%T)"
  int decimals = 3;        // of the output, and so of the steps' means
  // The caption's pieces, joined with "; ": the recording and its start,
  // then each reading with its value, unit and where it came from.
  std::vector<std::string> caption;
  std::vector<Stretch> groups;  // the block groups, in recording time
  std::vector<PlotStep> steps;  // the summary's steps
  // The y axis's range (low, high) when it is given rather than chosen from
  // the data (a display range from a setup file); values beyond it are
  // marked at the edge as they are for a chosen one.
  std::optional<std::pair<double, double>> yRange;
};

// How many columns a trace keeps for a plot of this size: one per pixel of
// a PNG, two per point of a page. The drawing merges them to its plot area.
int PlotTraceColumns(PlotFormat format, const PlotSize& size);

// Draws the figure on the canvas.
void DrawPlot(PlotCanvas& canvas, const PlotTrace& trace, const PlotDescription& description);

// The figure as a file's bytes; `texts`, when given, gets every text drawn.
// Throws RecordingError when it cannot be drawn (no fonts, no memory, no
// plot module).
std::string RenderPlot(PlotFormat format, const PlotSize& size, const PlotTrace& trace,
                       const PlotDescription& description, std::vector<PlotText>* texts = nullptr);

// The drawing with cairo is a module of its own, lib/vxhost_plot.so, that
// RenderPlot loads on first use: cairo and the dozen libraries it brings
// would otherwise be loaded by every command at its start. Loading the
// module registers its renderer.
struct PlotRenderer {
  std::string (*render)(PlotFormat format, const PlotSize& size, const PlotTrace& trace,
                        const PlotDescription& description, std::vector<PlotText>* texts) = nullptr;
  void (*checkFonts)(const std::string& folder) = nullptr;  // CheckPlotFonts
};
bool RegisterPlotRenderer(const PlotRenderer& renderer);
// The module's CheckPlotFonts.
void CheckFontsWithFreeType(const std::string& folder);

}  // namespace vxhost
