/*
 * Draws the small pieces of the host's displays into the current port: highlights, frames, aligned
 * text, help marks, colour swatches and icons. Highlights and icons write pixels directly through
 * ForEachRun, which does the clipping and assumes four bytes per pixel with red, green and blue in
 * bytes 1 to 3. The others use ordinary port calls and put back the pen state they change. Icons
 * start as text: ParseIconSet checks it and turns it into rows of colours, which DrawIcon later
 * copies, leaving out the transparent ones.
 */
#include "ui/drawing/host_drawing.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

#include "base/errors.h"
#include "toolbox/qdoffscreen.h"
#include "toolbox/tbhost.h"

namespace vxhost {

namespace {

// Multiplying by 0x101 repeats the byte in both halves of the 16-bit component, so 0x1F becomes
// 0x1F1F and 0xFF becomes the full 0xFFFF.
constexpr RGBColor Rgb(uint32_t rgb) {
  return RGBColor{static_cast<UInt16>(((rgb >> 16) & 0xFF) * 0x101), static_cast<UInt16>(((rgb >> 8) & 0xFF) * 0x101),
                  static_cast<UInt16>((rgb & 0xFF) * 0x101)};
}

// Dark enough to read on white, and told apart from their neighbours.
constexpr uint32_t kChannelRgb[32] = {
    0x1F77B4, 0xD62728, 0x2CA02C, 0x9467BD, 0xFF7F0E, 0x8C564B, 0xE377C2, 0x17BECF, 0xBCBD22, 0x7F7F7F, 0x393B79,
    0xAD494A, 0x637939, 0x7B4173, 0xE6550D, 0x843C39, 0x3182BD, 0x31A354, 0x756BB1, 0xDE2D26, 0x636363, 0x8C6D31,
    0xCE6DBD, 0x0E7C7B, 0xA55194, 0x5254A3, 0x8CA252, 0xB5882E, 0x6B6ECF, 0xD6616B, 0x4A1486, 0x000080,
};
constexpr uint32_t kGridRgb = 0xB0B0B0;

// Saves the port's pen and foreground colour for the length of a drawing.
class PenKeeper {
 public:
  PenKeeper() {
    GetPenState(&pen_);
    GetForeColor(&fore_);
  }
  ~PenKeeper() {
    SetPenState(&pen_);
    RGBForeColor(&fore_);
  }

 private:
  PenState pen_;
  RGBColor fore_;
};

// Calls f(pixel pointer, count, h, v) for every run of `count` pixels of
// the current port inside region, the port's clip and its bounds; (h, v)
// is the run's first pixel in local coordinates.
template <typename F>
void ForEachRun(RgnHandle region, F&& f) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port || !region) return;
  PixMapHandle map = GetPortPixMap(port);
  Rect bounds;
  GetPixBounds(map, &bounds);
  auto* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(map));
  const int32_t rowBytes = GetPixRowBytes(map);
  if (!base) return;
  RgnHandle area = NewRgn();
  RgnHandle limit = NewRgn();
  if (!area || !limit) {
    DisposeRgn(area);
    DisposeRgn(limit);
    return;
  }
  // The region is cut first by the port's clip, then by the pixel map's bounds. The second cut
  // keeps the pointer arithmetic below inside the pixel memory even when the clip is larger than
  // the map.
  GetClip(limit);
  SectRgn(region, limit, area);
  RectRgn(limit, &bounds);
  SectRgn(area, limit, area);
  // The first call only counts the rectangles and the second fills them in. Nothing left after
  // clipping means a count of 0 and no call of f.
  const SInt32 count = TBGetRegionRects(area, nullptr, 0);
  std::vector<Rect> rects(static_cast<size_t>(count));
  TBGetRegionRects(area, rects.data(), count);
  DisposeRgn(area);
  DisposeRgn(limit);
  // Each rectangle gives one run per row. Bounds may start at a negative coordinate, hence the
  // subtraction: with bounds at top -10 and left -20, a run at v = 5, h = 0 starts 15 rows and 20
  // pixels (80 bytes) into the memory.
  for (const Rect& r : rects)
    for (int v = r.top; v < r.bottom; ++v)
      f(base + (v - bounds.top) * rowBytes + (r.left - bounds.left) * 4, r.right - r.left, r.left, v);
}

int16_t Saturate16(int32_t x) { return static_cast<int16_t>(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX)); }

// Byte 0 is left out of the comparison, so pixels that differ only there count as the same colour.
bool IsRgb(const uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b) {
  return pixel[1] == r && pixel[2] == g && pixel[3] == b;
}

}  // namespace

// No value means the index names no pen colour; callers must handle that, as there is no default.
// The channel range must not outgrow the 32 entries of kChannelRgb.
std::optional<RGBColor> PenColour(int16_t index) {
  if (index == kGridColour) return Rgb(kGridRgb);
  if (index >= kFirstChannelColour && index <= kLastChannelColour) return Rgb(kChannelRgb[index - kFirstChannelColour]);
  return std::nullopt;
}

const char* CursorName(int16_t kind) {
  static const char* const kNames[] = {"arrow", "text", "crosshair", "zoom in", "zoom out", "shift"};
  // kNames has six entries, so raising kLastCursorKind above 5 needs a new name here too.
  return kind >= 0 && kind <= kLastCursorKind ? kNames[kind] : "?";
}

// Swaps white and the highlight colour and leaves other pixels alone, so curves and text stay
// visible. Applying it twice to the same region restores it exactly, which lets a caller remove a
// highlight without redrawing.
void HighlightRegion(RgnHandle region) {
  const uint8_t hr = kHighlightColour.red >> 8, hg = kHighlightColour.green >> 8, hb = kHighlightColour.blue >> 8;
  ForEachRun(region, [&](uint8_t* p, int count, int, int) {
    for (int i = 0; i < count; ++i, p += 4) {
      if (IsRgb(p, 0xFF, 0xFF, 0xFF)) {
        p[1] = hr, p[2] = hg, p[3] = hb;
      } else if (IsRgb(p, hr, hg, hb)) {
        p[1] = p[2] = p[3] = 0xFF;
      }
    }
  });
}

void HighlightRect(const Rect& rect) {
  if (EmptyRect(&rect)) return;
  RgnHandle region = NewRgn();
  RectRgn(region, &rect);
  HighlightRegion(region);
  DisposeRgn(region);
}

void DrawInsetFrame(const Rect& rect, int16_t inset, bool sunken) {
  Rect r = rect;
  // The inset is held to what the smaller side can bear. For a 20 x 10 rectangle the limit is 10 /
  // 2 - 1 = 4, so an inset of 7 becomes 4 and a frame of 12 x 2 remains. A negative inset counts
  // as 0.
  const int limit = std::max(0, std::min(r.bottom - r.top, r.right - r.left) / 2 - 1);
  const int16_t by = static_cast<int16_t>(std::clamp<int>(inset, 0, limit));
  r.top += by, r.left += by, r.bottom -= by, r.right -= by;
  if (r.bottom - r.top < 1 || r.right - r.left < 1) return;
  PenKeeper keep;
  PenNormal();
  if (!sunken) {
    ForeColor(blackColor);
    FrameRect(&r);
    return;
  }
  const RGBColor dark = Rgb(0x808080), light = Rgb(0xD0D0D0);
  // The light lines run along the bottom and right, the dark ones along the left and top. The dark
  // ones come last and so own the two corners both pairs share, bottom left and top right. The -1
  // is there because a rectangle's right and bottom are just outside it.
  RGBForeColor(&light);
  MoveTo(r.left, r.bottom - 1);
  LineTo(r.right - 1, r.bottom - 1);
  LineTo(r.right - 1, r.top);
  RGBForeColor(&dark);
  MoveTo(r.left, r.bottom - 1);
  LineTo(r.left, r.top);
  LineTo(r.right - 1, r.top);
}

// v is the baseline, and the width is measured in the port's current font, so set the font first.
// Text 31 wide at h = 100 starts at 85 when centred and at 69 when right-aligned. The pen returns
// to where it was.
void DrawStringAt(ConstStr255Param text, int16_t h, int16_t v, Justification just) {
  const SInt16 width = StringWidth(text);
  int x = h;
  if (just == Justification::kCentre) x = h - width / 2;
  if (just == Justification::kRight) x = h - width;
  Point pen;
  GetPen(&pen);
  MoveTo(static_cast<int16_t>(x), v);
  DrawString(text);
  MoveTo(pen.h, pen.v);
}

void DrawHelpMark(const Rect& rect, bool hasHelp) {
  PenKeeper keep;
  PenNormal();
  // The circle takes the smaller side and is centred along the other: in a rectangle 20 wide and
  // 12 high it spans 4 to 16 across. Below 8 pixels nothing is drawn.
  const int side = std::min(rect.right - rect.left, rect.bottom - rect.top);
  if (side < 8) return;
  Rect circle;
  SetRect(&circle, static_cast<int16_t>((rect.left + rect.right - side) / 2),
          static_cast<int16_t>((rect.top + rect.bottom - side) / 2),
          static_cast<int16_t>((rect.left + rect.right + side) / 2),
          static_cast<int16_t>((rect.top + rect.bottom + side) / 2));
  const RGBColor ink = Rgb(hasHelp ? 0x2A5DB0 : 0x909090);
  RGBForeColor(&ink);
  PaintOval(&circle);
  ForeColor(whiteColor);
  GrafPtr port = nullptr;
  GetPort(&port);
  // PenKeeper does not cover the font, size and face, so they are saved here and restored at the
  // end.
  const SInt16 oldFont = GetPortTextFont(port), oldSize = GetPortTextSize(port);
  const Style oldFace = GetPortTextFace(port);
  TextFont(applFont);
  TextSize(static_cast<int16_t>(std::max(9, side - 6)));
  TextFace(bold);
  FontInfo info;
  GetFontInfo(&info);
  // A Pascal string: the first byte is its length, 1. For its baseline the ascent less the descent
  // is halved around the circle's middle: a circle from 0 to 12 with ascent 9 and descent 2 gives
  // (12 + 9 - 2) / 2 = 9.
  const unsigned char mark[] = "\x01?";
  DrawStringAt(mark, static_cast<int16_t>((circle.left + circle.right) / 2),
               static_cast<int16_t>((circle.top + circle.bottom + info.ascent - info.descent) / 2),
               Justification::kCentre);
  TextFont(oldFont);
  TextSize(oldSize);
  TextFace(oldFace);
}

void DrawColourSwatch(const Rect& rect, std::optional<RGBColor> colour) {
  if (!colour) return;
  PenKeeper keep;
  PenNormal();
  Rect r = rect;
  InsetRect(&r, 2, 2);
  // Nothing is left to paint when a side was 4 pixels or less.
  if (EmptyRect(&r)) return;
  RGBForeColor(&*colour);
  PaintRect(&r);
  const RGBColor edge = Rgb(0x606060);
  RGBForeColor(&edge);
  FrameRect(&r);
}

// ---- Icon sets -----------------------------------------------------------------

namespace {

[[noreturn]] void Refuse(const std::string& where, int line, const std::string& what) {
  throw HostError(where + ": line " + std::to_string(line) + " of the body: " + what);
}

// Also strips a trailing carriage return, so bodies with CR LF line ends parse the same. An
// all-blank line becomes empty.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

// Reads the body line by line: blank lines and those starting with '#' are skipped, "colour" and
// "icon" lines are directives, and any other line is a row of pixels for the latest icon. The
// first mistake throws HostError, so a set is returned whole or not at all.
IconSet ParseIconSet(const std::string& body, const std::string& where) {
  constexpr int kMaxSide = 64;
  IconSet set;
  // Transparency sits among the real colours under '.', so kTransparent has to be a value that no
  // RRGGBB can give.
  std::map<char, uint32_t> colours{{'.', kTransparent}};
  std::istringstream in(body);
  std::string raw;
  int line = 0;
  Icon* icon = nullptr;
  int iconLine = 0;
  auto finish = [&] {
    // Runs before each new icon and once at the end, since only then is it known that an icon got
    // no rows. The error points at the icon's own line rather than at the line reached.
    if (icon && icon->height == 0) Refuse(where, iconLine, "icon " + std::to_string(set.icons.size()) + " has no rows");
  };
  while (std::getline(in, raw)) {
    ++line;
    const std::string text = Trimmed(raw);
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    std::string word;
    words >> word;
    if (word == "colour") {
      std::string key, hex, rest;
      words >> key >> hex >> rest;
      if (key.size() != 1 || key == "." || key == "#")
        Refuse(where, line, "a colour's key is one character other than '.' (transparent) and '#'");
      char* end = nullptr;
      const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
      // *end is nonzero when strtoul stopped early, as at the G of "12G456"; `rest` catches an
      // extra word after the colour.
      if (hex.size() != 6 || *end || !rest.empty())
        Refuse(where, line, "write a colour as: colour KEY RRGGBB (six hexadecimal digits)");
      if (colours.count(key[0])) Refuse(where, line, "colour '" + key + "' is defined twice");
      colours[key[0]] = static_cast<uint32_t>(rgb);
    } else if (word == "icon") {
      finish();
      long index = 0;
      std::string name;
      if (!(words >> index) || index != static_cast<long>(set.icons.size()) + 1)
        Refuse(where, line,
               "icons are numbered 1, 2, ... in order; expected icon " + std::to_string(set.icons.size() + 1));
      std::getline(words, name);
      set.icons.push_back(Icon{Trimmed(name), 0, 0, {}});
      // Taken afresh after every push_back, which may move the icons and leave the old pointer
      // dangling.
      icon = &set.icons.back();
      iconLine = line;
    } else {
      if (!icon) Refuse(where, line, "a row of pixels before the first 'icon' line");
      // A row is never empty here, so width 0 can only mean that this is the icon's first row,
      // which sets the width for the rest.
      if (icon->width == 0) icon->width = static_cast<int>(text.size());
      if (static_cast<int>(text.size()) != icon->width)
        Refuse(where, line,
               "the row has " + std::to_string(text.size()) + " pixels; the icon's first row has " +
                   std::to_string(icon->width));
      // The height is tested before this row is counted, hence >=: the 64th row passes and the
      // 65th is refused.
      if (icon->width > kMaxSide || icon->height >= kMaxSide)
        Refuse(where, line, "an icon is at most " + std::to_string(kMaxSide) + " pixels wide and high");
      for (char c : text) {
        auto it = colours.find(c);
        if (it == colours.end())
          Refuse(where, line,
                 std::string("pixel '") + c + "' is no colour; define it first with: colour " + c + " RRGGBB");
        // Pixels are stored row after row without padding; DrawIcon's indexing relies on this.
        icon->pixels.push_back(it->second);
      }
      ++icon->height;
    }
  }
  finish();
  if (set.icons.empty()) Refuse(where, line, "the set has no icons");
  return set;
}

void DrawIcon(const Icon& icon, int16_t h, int16_t v) {
  // The pixels go straight into the port, through its clip, as painting each
  // run of a colour in its colour would leave them: the markers are drawn
  // on every step of a drag, and a shape and a colour change per run cost
  // far more than the pixels. Rows and columns past the 16-bit plane are
  // not drawn.
  const Rect box{v, h, Saturate16(int32_t{v} + icon.height), Saturate16(int32_t{h} + icon.width)};
  if (EmptyRect(&box)) return;
  RgnHandle region = NewRgn();
  if (!region) return;
  RectRgn(region, &box);
  ForEachRun(region, [&](uint8_t* p, int count, int left, int top) {
    // Clipping can start a run anywhere in the icon, so the source is found from the run's
    // position. For an icon 16 wide at h = 100, v = 50, a run at left 103, top 52 starts at pixel
    // 2 * 16 + 3 = 35. The region never exceeds the icon's box, which keeps the index in range.
    const uint32_t* from = &icon.pixels[static_cast<size_t>(top - v) * icon.width + static_cast<size_t>(left - h)];
    for (int i = 0; i < count; ++i, p += 4) {
      const uint32_t rgb = from[i];
      if (rgb == kTransparent) continue;
      p[0] = 0xFF;
      p[1] = static_cast<uint8_t>(rgb >> 16), p[2] = static_cast<uint8_t>(rgb >> 8), p[3] = static_cast<uint8_t>(rgb);
    }
  });
  DisposeRgn(region);
}

}  // namespace vxhost
