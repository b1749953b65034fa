// The surface a plot is drawn on: one cairo drawing that becomes a PNG, an
// SVG or a one-page PDF, with its text in DejaVu Sans. A PDF keeps its words
// as text (a reader selects and finds them); an SVG draws them as outlines
// and carries them once more as a transparent text layer, so that they can
// be found and selected there too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sinks/plot_layout.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vxhost {

// Where the plot's fonts are looked for: the system's DejaVu folder, and
// the files of its two faces, DejaVu Sans and DejaVu Sans Bold.
extern const char* const kPlotFontFolder;
extern const char* const kPlotFontFiles[2];
// Loads the two faces from `folder`; throws RecordingError naming the
// missing file and the package that installs it.
void CheckPlotFonts(const std::string& folder = kPlotFontFolder);
// Whether the plot's module and fonts are where they are looked for, which
// answers at once: a command that draws a plot refuses at its start with
// CheckPlotFonts's message where one is missing, and loads them later, off
// its critical path (LoadPlotDrawing).
bool PlotDrawingInstalled();
// Loads the module and the fonts once for the process, on the calling
// thread; what failed is thrown by the RenderPlot that follows.
void LoadPlotDrawing();

enum class TextStyle { kBody, kTitle };
enum class TextAlign { kLeft, kCentre, kRight };

// A text as drawn, its box in device units (pixels or points): what the
// reference-image test compares by ink alone, and what the layout tests
// check for overlaps.
struct PlotText {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
  uint32_t background = 0xFFFFFF;  // 0xRRGGBB under it
};

class PlotCanvas {
 public:
  // A white surface of `size`. Throws RecordingError when the fonts are
  // missing (CheckPlotFonts) or the surface cannot be made.
  PlotCanvas(PlotFormat format, const PlotSize& size, const std::string& title);
  ~PlotCanvas();
  PlotCanvas(const PlotCanvas&) = delete;
  PlotCanvas& operator=(const PlotCanvas&) = delete;

  PlotFormat format() const { return format_; }
  double width() const { return width_; }
  double height() const { return height_; }
  // The body text's size; every length of the layout is a multiple of it.
  double unit() const { return unit_; }
  // A hairline's width: a pixel, or half a point.
  double hairline() const { return format_ == PlotFormat::kPng ? 1.0 : 0.5; }
  // On a PNG, the middle of the pixel v falls in, where a one-pixel line
  // is sharp; elsewhere v.
  double crisp(double v) const;
  // On a PNG, v rounded to a pixel's edge; elsewhere v.
  double snap(double v) const;

  double textWidth(const std::string& utf8, TextStyle style = TextStyle::kBody);
  double ascent(TextStyle style = TextStyle::kBody);
  double descent(TextStyle style = TextStyle::kBody);
  // One line of text and the space under it.
  double lineHeight(TextStyle style = TextStyle::kBody);

  // Text with its baseline at `baseline`, starting at, centred on or
  // ending at x.
  void text(const std::string& utf8, double x, double baseline, TextAlign align, uint32_t ink,
            TextStyle style = TextStyle::kBody, uint32_t background = 0xFFFFFF);
  // Text turned to read upwards, centred on centreY, its baseline at x.
  void upwardText(const std::string& utf8, double x, double centreY, uint32_t ink);
  void fill(double left, double top, double width, double height, uint32_t rgb);
  void line(double x0, double y0, double x1, double y1, uint32_t rgb, double width, bool dotted = false);
  // For paths of its own (the trace): the drawing, its colour set.
  cairo_t* cairo(uint32_t rgb);

  const std::vector<PlotText>& texts() const { return texts_; }
  // Completes the drawing and answers the file's bytes. Throws
  // RecordingError when cairo could not draw or write it.
  std::string finish();

 private:
  void useFont(TextStyle style);
  void note(const std::string& utf8, double left, double baseline, double width, TextStyle style, bool upward,
            uint32_t background);

  PlotFormat format_;
  double width_, height_, unit_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::string bytes_;      // what the vector surfaces write as they go
  std::string wordLayer_;  // the SVG's text layer
  std::vector<PlotText> texts_;
};

}  // namespace vxhost
