// The host's drawing conventions, which the extension's item drawing relies
// on (docs: vxhost/README.md, "Drawing conventions"). Everything draws into
// the current port, through its clip, and leaves the port's pen, colours and
// text settings as it found them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolbox/quickdraw.h"

namespace vxhost {

// ---- Pen colours (HostSetPenColor) ----------------------------------------------

constexpr int16_t kGridColour = 100;          // the plot's grid: light grey
constexpr int16_t kFirstChannelColour = 101;  // 100 + channel, channels 1 .. 32
constexpr int16_t kLastChannelColour = 132;
// The colour of an index, or nothing for an index outside the table.
std::optional<RGBColor> PenColour(int16_t index);

// ---- Cursor kinds (HostSetCursorKind, HostScaleCursor) ---------------------------

enum CursorKind : int16_t {
  kArrowCursor = 0,
  kTextCursor = 1,       // over an editable text field
  kCrosshairCursor = 2,  // over the plot
  kZoomInCursor = 3,     // over the upper half of a scale
  kZoomOutCursor = 4,    // over its lower half
  kShiftCursor = 5,      // while a scale is dragged
};
constexpr int16_t kLastCursorKind = kShiftCursor;
const char* CursorName(int16_t kind);  // "arrow", ...; "?" outside the kinds

// ---- Selection highlight (HostHiliteRect, HostHiliteRegion) -----------------------

// The highlight swaps white and this light blue, pixel by pixel, and leaves
// every other colour alone: the trace and the grid stay as they are, and a
// second highlight of the same place undoes the first, so a caller can move
// a highlight by the region in which the old and the new one differ.
constexpr RGBColor kHighlightColour = {0xB3B3, 0xD7D7, 0xFFFF};
void HighlightRect(const Rect& rect);
void HighlightRegion(RgnHandle region);

// ---- Frames (HostDrawInsetFrame) -------------------------------------------------

// A one-pixel frame `inset` pixels inside the rectangle (an inset below 0
// counts as 0: the frame lies on the rectangle's own edge). Sunken: dark grey
// along the top and left, light grey along the bottom and right, the look of
// an inset panel; otherwise black all round.
void DrawInsetFrame(const Rect& rect, int16_t inset, bool sunken);

// ---- Text (HostDrawStringAt, HostDrawStringInRect) -------------------------------

enum class Justification { kLeft = 0, kCentre = 1, kRight = -1 };
// The text with its baseline at v: starting at h (left), centred on h, or
// ending at h (right), in the port's font, size and foreground colour.
void DrawStringAt(ConstStr255Param text, int16_t h, int16_t v, Justification just);

// ---- The host's user items (HostUserItemProcOne, HostUserItemProcTwo) -------------

// A help mark, a question mark in a circle, grey when the window has no help.
void DrawHelpMark(const Rect& rect, bool hasHelp);
// A swatch of a colour, framed; nothing for no colour.
void DrawColourSwatch(const Rect& rect, std::optional<RGBColor> colour);

// ---- Indicator icons (HostDrawIndicator) ------------------------------------------

struct Icon {
  std::string name;
  int width = 0;
  int height = 0;
  // Row by row; each pixel 0xRRGGBB, or kTransparent.
  std::vector<uint32_t> pixels;
};
constexpr uint32_t kTransparent = 0xFFFFFFFFu;
struct IconSet {
  std::vector<Icon> icons;  // icons[0] is index 1
};
// The text form of an icon set resource (resources/README.md, "Icon sets").
// Throws HostError "where: line N of the body: ..." for a body not in it.
IconSet ParseIconSet(const std::string& body, const std::string& where);
// The icon with its top-left pixel at (h, v).
void DrawIcon(const Icon& icon, int16_t h, int16_t v);

}  // namespace vxhost
