/*
 * Draws shapes and text with cairo on one surface: an image in memory for a PNG, or a vector
 * surface that streams its output into a string for SVG and PDF. The constructor loads the fonts,
 * makes the surface and paints it white; later calls paint over earlier ones, and texts are
 * recorded with their boxes as they are drawn. finish() closes the surface, encodes the pixels or
 * completes the stream, and gives an SVG its transparent words. It releases the cairo context, so
 * no measuring or drawing may follow it. The font faces are shared by the canvases of a process.
 */
#include "sinks/plot_canvas.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "recordings/file_recording.h"
#include "sinks/png_encoder.h"

namespace vxhost {

namespace {

const char kFontPackage[] = "fonts-dejavu-core";
constexpr double kTitleScale = 1.15;

// The two faces, loaded once for the process and kept: cairo's font faces
// hold on to them.
struct Fonts {
  FT_Library library = nullptr;
  FT_Face faces[2] = {nullptr, nullptr};
  cairo_font_face_t* cairo[2] = {nullptr, nullptr};
  // Empty when both faces loaded; otherwise the message that later callers get too.
  std::string error;
};

// Returns an empty string on success. On a failure, a face loaded before it stays in `faces`, and
// releasing it is up to the caller.
std::string LoadFaces(const std::string& folder, FT_Library library, FT_Face* faces) {
  for (size_t k = 0; k < 2; ++k) {
    const std::string path = folder + "/" + kPlotFontFiles[k];
    if (FT_New_Face(library, path.c_str(), 0, &faces[k]) != 0) {
      // Null marks a slot with nothing to release, which CheckFontsWithFreeType relies on.
      faces[k] = nullptr;
      return "the plot's font " + path + " is missing or cannot be read; install " + kFontPackage +
             " (scripts/setup.sh installs it)";
    }
  }
  return "";
}

// The first caller loads while others wait. A failure is stored rather than thrown, because an
// exception would leave the flag unset and the next call would try again; so fonts installed later
// are not noticed by a running process.
const Fonts& LoadedFonts() {
  static Fonts fonts;
  static std::once_flag once;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&fonts.library) != 0) {
      fonts.error = "the plot cannot start FreeType to draw its text";
      return;
    }
    fonts.error = LoadFaces(kPlotFontFolder, fonts.library, fonts.faces);
    if (!fonts.error.empty()) return;
    for (size_t k = 0; k < 2; ++k) fonts.cairo[k] = cairo_ft_font_face_create_for_ft_face(fonts.faces[k], 0);
  });
  return fonts;
}

// Cairo hands over the output in chunks, which may hold zero bytes, hence the explicit length. The
// closure is the canvas's bytes_, so the canvas must stay at its address until the surface is
// finished.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, uint32_t rgb) {
  // The shifts bind before the masks: 0xFF8000 gives 1.0, 0.502 and 0.
  cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// One pass over the characters, so the ampersand of an entity just written is not escaped again:
// "a<b" becomes "a&lt;b".
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

void CheckFontsWithFreeType(const std::string& folder) {
  // The usual folder goes through the shared fonts, so this check also loads them for the
  // canvases; another folder is tried with a FreeType library of its own and leaves the shared
  // ones alone.
  if (folder == kPlotFontFolder) {
    const Fonts& fonts = LoadedFonts();
    if (!fonts.error.empty()) throw RecordingError(fonts.error);
    return;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw RecordingError("the plot cannot start FreeType to draw its text");
  FT_Face faces[2] = {nullptr, nullptr};
  const std::string error = LoadFaces(folder, library, faces);
  // Faces are released before their library, and the error is thrown after both, so that a failed
  // check leaks nothing.
  for (FT_Face f : faces)
    if (f) FT_Done_Face(f);
  FT_Done_FreeType(library);
  if (!error.empty()) throw RecordingError(error);
}

PlotCanvas::PlotCanvas(PlotFormat format, const PlotSize& size, const std::string& title)
    : format_(format), width_(size.width), height_(size.height), unit_(PlotTextSize(size, format)) {
  // Comes before cairo objects exist, so a throw here leaves nothing to release.
  CheckPlotFonts();
  switch (format) {
    case PlotFormat::kPng:
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width_), static_cast<int>(height_));
      break;
    case PlotFormat::kSvg:
      surface_ = cairo_svg_surface_create_for_stream(Append, &bytes_, width_, height_);
      // width_ and height_ are points for an SVG, and the document has to say so to come out at
      // its paper size.
      cairo_svg_surface_set_document_unit(surface_, CAIRO_SVG_UNIT_PT);
      break;
    case PlotFormat::kPdf:
      surface_ = cairo_pdf_surface_create_for_stream(Append, &bytes_, width_, height_);
      cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
      cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "vxhost");
      break;
  }
  cr_ = cairo_create(surface_);
  // cairo_create answers a context in an error state, not null, when the surface failed, so this
  // check covers both. Both are released by hand because a destructor does not run when its
  // constructor throws.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_status(cr_));
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    throw RecordingError("the plot cannot be drawn: " + why);
  }
  // Widths as the font designs them, so that a PNG lays out as a PDF does.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
  SetColour(cr_, 0xFFFFFF);
  cairo_paint(cr_);
}

// After finish() both pointers are null, which cairo's destroy functions accept. Without finish(),
// destroying a vector surface may still write to bytes_, which outlives this body.
PlotCanvas::~PlotCanvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// Crisp takes 12.0 or 12.7 to 12.5, where a one-pixel line fills pixel 12 exactly; at 12.0 it
// would smear over two pixels. Snap takes 12.7 to 13, for the edges of filled areas.
double PlotCanvas::crisp(double v) const { return format_ == PlotFormat::kPng ? std::floor(v) + 0.5 : v; }
double PlotCanvas::snap(double v) const { return format_ == PlotFormat::kPng ? std::round(v) : v; }

// The face and size stay set on the context, so whoever draws or measures text calls this first,
// directly or through textWidth.
void PlotCanvas::useFont(TextStyle style) {
  cairo_set_font_face(cr_, LoadedFonts().cairo[style == TextStyle::kTitle ? 1 : 0]);
  cairo_set_font_size(cr_, style == TextStyle::kTitle ? unit_ * kTitleScale : unit_);
}

double PlotCanvas::textWidth(const std::string& utf8, TextStyle style) {
  useFont(style);
  cairo_text_extents_t e;
  cairo_text_extents(cr_, utf8.c_str(), &e);
  // The advance rather than the ink's width: it counts the space around the glyphs, spaces at the
  // end included.
  return e.x_advance;
}

double PlotCanvas::ascent(TextStyle style) {
  useFont(style);
  cairo_font_extents_t e;
  cairo_font_extents(cr_, &e);
  return e.ascent;
}

double PlotCanvas::descent(TextStyle style) {
  useFont(style);
  cairo_font_extents_t e;
  cairo_font_extents(cr_, &e);
  return e.descent;
}

double PlotCanvas::lineHeight(TextStyle style) { return ascent(style) + descent(style) + 0.1 * unit_; }

void PlotCanvas::text(const std::string& utf8, double x, double baseline, TextAlign align, uint32_t ink,
                      TextStyle style, uint32_t background) {
  if (utf8.empty()) return;
  // Measuring also selects the font that cairo_show_text draws with below.
  const double w = textWidth(utf8, style);
  // For x = 100 and a width of 40, the text starts at 100, 60 or 80 for left, right and centre.
  const double left = align == TextAlign::kLeft ? x : align == TextAlign::kRight ? x - w : x - w / 2;
  SetColour(cr_, ink);
  cairo_move_to(cr_, left, baseline);
  cairo_show_text(cr_, utf8.c_str());
  // cairo_show_text leaves a current point at the text's end; clearing it keeps a later path from
  // starting there.
  cairo_new_path(cr_);
  note(utf8, left, baseline, w, style, false, background);
}

void PlotCanvas::upwardText(const std::string& utf8, double x, double centreY, uint32_t ink) {
  const double w = textWidth(utf8);
  cairo_save(cr_);
  // y grows downwards, so text that reads upwards starts half its width below the centre: with
  // centreY 200 and a width of 80 it runs from 240 up to 160. The save and restore around it keep
  // the rotation from later drawing.
  cairo_translate(cr_, x, centreY + w / 2);
  cairo_rotate(cr_, -M_PI / 2);
  SetColour(cr_, ink);
  cairo_move_to(cr_, 0, 0);
  cairo_show_text(cr_, utf8.c_str());
  cairo_new_path(cr_);
  cairo_restore(cr_);
  note(utf8, x, centreY + w / 2, w, TextStyle::kBody, true, 0xFFFFFF);
}

// Records the box from the font's ascent and descent, not the ink. For upward text, `left` is the
// x of the baseline and `baseline` the y where the text starts; its ascent then lies to the left.
void PlotCanvas::note(const std::string& utf8, double left, double baseline, double width, TextStyle style, bool upward,
                      uint32_t background) {
  const double up = ascent(style), down = descent(style);
  PlotText t;
  t.text = utf8;
  t.background = background;
  if (upward) {
    t.left = left - up, t.right = left + down, t.top = baseline - width, t.bottom = baseline;
  } else {
    t.left = left, t.right = left + width, t.top = baseline - up, t.bottom = baseline + down;
  }
  texts_.push_back(t);
  if (format_ != PlotFormat::kSvg) return;
  // Must match useFont's size, or the transparent words would not lie over the drawn ones.
  const double size = style == TextStyle::kTitle ? unit_ * kTitleScale : unit_;
  wordLayer_ += "<text x=\"" + Fixed(left) + "\" y=\"" + Fixed(baseline) + "\" font-size=\"" + Fixed(size) + "\"" +
                (style == TextStyle::kTitle ? " font-weight=\"bold\"" : "") +
                (upward ? " transform=\"rotate(-90 " + Fixed(left) + " " + Fixed(baseline) + ")\"" : "") + ">" +
                Escaped(utf8) + "</text>\n";
}

void PlotCanvas::fill(double left, double top, double width, double height, uint32_t rgb) {
  SetColour(cr_, rgb);
  cairo_rectangle(cr_, left, top, width, height);
  cairo_fill(cr_);
}

void PlotCanvas::line(double x0, double y0, double x1, double y1, uint32_t rgb, double width, bool dotted) {
  SetColour(cr_, rgb);
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  const double dash = format_ == PlotFormat::kPng ? 2.0 : 1.5;
  const double dashes[] = {dash, dash};
  // A count of 0 means a solid line.
  cairo_set_dash(cr_, dashes, dotted ? 2 : 0, 0);
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  cairo_stroke(cr_);
  // The context keeps its dashes, and cairo() hands out the same context, so the trace would come
  // out dotted without this.
  cairo_set_dash(cr_, nullptr, 0, 0);
}

// The context stays the canvas's own: callers must not destroy it, and what they set on it, such
// as a transform, stays set for later calls.
cairo_t* PlotCanvas::cairo(uint32_t rgb) {
  SetColour(cr_, rgb);
  return cr_;
}

std::string PlotCanvas::finish() {
  cairo_destroy(cr_);
  cr_ = nullptr;
  std::string png;
  cairo_status_t status = cairo_surface_status(surface_);
  if (status == CAIRO_STATUS_SUCCESS && format_ == PlotFormat::kPng) {
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface_);
    // cairo's own writer has libpng try all five row filters on every row,
    // which took longer than the rest of a 10^7 sample job's plot.
    png = EncodeRgbPng(cairo_image_surface_get_data(surface_), cairo_image_surface_get_width(surface_),
                       cairo_image_surface_get_height(surface_), cairo_image_surface_get_stride(surface_));
    if (png.empty()) status = CAIRO_STATUS_NO_MEMORY;
  }
  // Vector surfaces write the end of their file here, so bytes_ is complete only from now on. The
  // status is read again for errors that arise in this step, and an earlier error is kept.
  cairo_surface_finish(surface_);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (status != CAIRO_STATUS_SUCCESS)
    throw RecordingError(std::string("the plot cannot be drawn: ") + cairo_status_to_string(status));
  if (format_ == PlotFormat::kPng) return png;
  if (format_ == PlotFormat::kSvg) {
    // The words go in just before the last closing tag, after the drawing.
    const size_t end = bytes_.rfind("</svg>");
    if (end != std::string::npos)
      bytes_.insert(end, "<g id=\"words\" font-family=\"DejaVu Sans\" fill=\"#000\" fill-opacity=\"0\">\n" +
                             wordLayer_ + "</g>\n");
  }
  // A member is not moved by a plain return; the move spares a copy and is fine because the canvas
  // is finished.
  return std::move(bytes_);
}

}  // namespace vxhost
