// The host's drawing conventions through the table's entries, checked by
// pixels: pen colours, the highlight that undoes itself, frames, the marker
// icons and text, and what each entry does with arguments it cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "host_fixtures.h"
#include "port_fixture.h"
#include "toolbox/resources.h"
#include "toolbox/tbhost.h"
#include "ui/drawing/host_drawing.h"

using namespace vxhost;
using vxhost_test::ProbeBundle;
using vxhost_test::Quiet;
using vxhost_test::TestPort;

namespace {

// Colours in these tests are 0xRRGGBB, the form in which the port's pixels are compared.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kHighlight = 0xB3D7FF;

// Keeps the high byte of each 16-bit component, so a red of 0xB0B0 becomes 0xB0 and the result can
// be compared with a pixel.
uint32_t Rgb(const RGBColor& c) { return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | (c.blue >> 8); }

// A host with the probe loaded and a port 64 columns wide and 48 rows high. Rectangles are written
// top, left, bottom, right, while a pixel is asked for as column, row, so the whole port is
// Rect{0, 0, 48, 64} and its last pixel is (63, 47).
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.loadBundle(ProbeBundle("Probe"));
    // Clears what loading the bundle may have logged, so that the counts of reports below start
    // from zero.
    host_.clearLogs();
  }
  const std::vector<std::string>& reports() const { return host_.misbehaviourReports(); }
  Host host_{Quiet()};
  TestPort port_{64, 48};
};

}  // namespace

TEST_F(Drawing, PenColoursAreTheGridsGreyAndADistinctColourPerChannel) {
  ENTRY(host_, HostSetPenColor, SInt16(100));
  RGBColor c;
  GetForeColor(&c);
  EXPECT_EQ(Rgb(c), 0xB0B0B0u);
  // Seeded with the background, the highlight and the grid's grey, so a channel that takes one of
  // those fails just as one that repeats another channel does.
  std::set<uint32_t> seen{kWhite, kHighlight, 0xB0B0B0u};
  for (SInt16 channel = 1; channel <= 32; ++channel) {
    ENTRY(host_, HostSetPenColor, SInt16(100 + channel));
    GetForeColor(&c);
    EXPECT_TRUE(seen.insert(Rgb(c)).second) << "channel " << channel << " repeats a colour";
  }
  EXPECT_TRUE(reports().empty());
  // 99 and 133 lie just outside the accepted codes, which are 100 for the grid and 101 to 132 for
  // channels 1 to 32.
  for (SInt16 outside : {SInt16(0), SInt16(99), SInt16(133), SInt16(-1)}) {
    host_.clearLogs();
    // A channel's colour is set first, so that the black found afterwards comes from the refused
    // call and is not merely a pen nobody had touched.
    ENTRY(host_, HostSetPenColor, SInt16(100 + 3));
    ENTRY(host_, HostSetPenColor, outside);
    GetForeColor(&c);
    EXPECT_EQ(Rgb(c), 0u) << outside;
    // Fatal, because the next check indexes the first report.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find("HostSetPenColor: colour " + std::to_string(outside) + " is not in the host's table"),
              std::string::npos);
  }
}

TEST_F(Drawing, TheHighlightSwapsWhiteWithItsColourAndUndoesItself) {
  port_.set(10, 10, 0x000000);  // a trace pixel
  port_.set(11, 10, 0xB0B0B0);  // a grid dot
  // Right and bottom are exclusive: the rectangle covers columns 5 to 29 and rows 5 to 19, so (29,
  // 19) is its last pixel and (30, 19) is already outside.
  const Rect r{5, 5, 20, 30};
  ENTRY(host_, HostHiliteRect, &r);
  EXPECT_EQ(port_.at(5, 5), kHighlight);
  EXPECT_EQ(port_.at(29, 19), kHighlight);
  EXPECT_EQ(port_.at(30, 19), kWhite);
  EXPECT_EQ(port_.at(10, 10), 0x000000u);
  EXPECT_EQ(port_.at(11, 10), 0xB0B0B0u);
  ENTRY(host_, HostHiliteRect, &r);
  // The second call turned the highlight back to white, so the only ink left is the trace pixel
  // and the grid dot.
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 48, 64}), 2);

  // A drag from {5..30} to {5..40}: the difference region moves the
  // highlight, as a highlight of the new rectangle alone would be.
  ENTRY(host_, HostHiliteRect, &r);
  // Only the right edge differs from the highlighted rectangle: 40 instead of 30.
  const Rect wider{5, 5, 20, 40};
  RgnHandle a = NewRgn(), b = NewRgn();
  RectRgn(a, &wider);
  RectRgn(b, &r);
  // The exclusive or leaves columns 30 to 39 of rows 5 to 19. Highlighting that strip alone
  // extends the highlight; had the region kept the shared columns 5 to 29, they would have been
  // swapped back to white.
  XorRgn(a, b, a);
  ENTRY(host_, HostHiliteRegion, a);
  for (int h = 0; h < 64; ++h) EXPECT_EQ(port_.at(h, 12), h >= 5 && h < 40 ? kHighlight : kWhite) << h;
  EXPECT_EQ(port_.at(10, 10), 0x000000u);
  DisposeRgn(a);
  DisposeRgn(b);
  EXPECT_TRUE(reports().empty());
}

TEST_F(Drawing, TheHighlightKeepsToTheClipAndTakesNothingForNothing) {
  // The clip is the port's full height but only 10 columns wide, so it cuts the 20 columns of the
  // rectangle below in half.
  const Rect clip{0, 0, 48, 10};
  ClipRect(&clip);
  const Rect r{0, 0, 10, 20};
  ENTRY(host_, HostHiliteRect, &r);
  EXPECT_EQ(port_.at(9, 0), kHighlight);
  EXPECT_EQ(port_.at(10, 0), kWhite);
  // Top equals bottom, so the rectangle has no rows. This and the null region are accepted in
  // silence; a null rectangle pointer, further down, is reported.
  const Rect empty{5, 5, 5, 9};
  ENTRY(host_, HostHiliteRect, &empty);
  ENTRY(host_, HostHiliteRegion, RgnHandle(nullptr));  // a failed NewRgn
  EXPECT_TRUE(reports().empty());
  ENTRY(host_, HostHiliteRect, static_cast<const Rect*>(nullptr));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("HostHiliteRect: the rectangle is null"), std::string::npos);
  // 10 rows by the 10 columns inside the clip: the empty, null region and null rectangle calls
  // changed no pixel.
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 48, 64}), 100);
}

TEST_F(Drawing, AnInsetFrameLiesInsideTheRectangleSunkenOrBlack) {
  const Rect r{4, 4, 20, 30};
  // A negative inset counts as none, so the frame lies on the rectangle's outermost pixels, rows 4
  // to 19 and columns 4 to 29. The last argument chooses the sunken frame in two greys (1) or the
  // plain black one (0).
  ENTRY(host_, HostDrawInsetFrame, &r, SInt16(-7), Boolean(1));  // on the edge
  EXPECT_EQ(port_.at(4, 4), 0x808080u);
  // This is the bottom left corner, which goes to the dark left edge and not to the light bottom
  // one.
  EXPECT_EQ(port_.at(4, 19), 0x808080u);   // left edge, dark
  EXPECT_EQ(port_.at(15, 19), 0xD0D0D0u);  // bottom edge, light
  EXPECT_EQ(port_.at(29, 10), 0xD0D0D0u);  // right edge, light
  EXPECT_EQ(port_.at(3, 3), kWhite);
  EXPECT_EQ(port_.at(10, 10), kWhite);
  const Rect other{30, 4, 46, 30};
  // An inset of 2 moves each side inwards by two pixels: the corner (4, 30) becomes (6, 32), and
  // the last pixel (29, 45) becomes (27, 43).
  ENTRY(host_, HostDrawInsetFrame, &other, SInt16(2), Boolean(0));
  EXPECT_EQ(port_.at(6, 32), 0x000000u);
  EXPECT_EQ(port_.at(27, 43), 0x000000u);
  EXPECT_EQ(port_.at(5, 31), kWhite);
  EXPECT_EQ(port_.at(10, 36), kWhite);
  ENTRY(host_, HostDrawInsetFrame, static_cast<const Rect*>(nullptr), SInt16(0), Boolean(1));
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(Drawing, MarkerIconsPointAtTheirSeventhRowFromTheirTopLeft) {
  // The mean at (h 20, v 10): its tip is at column 20, row 17.
  ENTRY(host_, HostDrawIndicator, SInt16(8008), SInt16(1), SInt16(20), SInt16(10), SInt16(1));
  // Row 17 is the given row 10 plus the icon's tip row 7. The blank pixels above and below show
  // that the tip is a single pixel at the icon's left column.
  EXPECT_NE(port_.at(20, 17), kWhite);
  EXPECT_EQ(port_.at(20, 16), kWhite);
  EXPECT_EQ(port_.at(20, 18), kWhite);
  // The icon is 16 by 15, so its last column is 20 + 15 = 35 and its last row 10 + 14 = 24.
  EXPECT_NE(port_.at(35, 10), kWhite);  // its right edge spans rows 10 .. 24
  EXPECT_NE(port_.at(35, 24), kWhite);
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 10, 64}) + port_.inkIn(Rect{25, 0, 48, 64}), 0);
  // The maximum lies above its row, the minimum below.
  ENTRY(host_, HostDrawIndicator, SInt16(8008), SInt16(2), SInt16(40), SInt16(10), SInt16(1));
  // With tops at 10 and 30 the tips fall on rows 17 and 37. Column 50 is then inked 5 rows above
  // the maximum's tip (12) and 5 below the minimum's (42), and blank on the opposite sides (22 and
  // 32).
  ENTRY(host_, HostDrawIndicator, SInt16(8008), SInt16(3), SInt16(40), SInt16(30), SInt16(1));
  EXPECT_NE(port_.at(50, 12), kWhite);
  EXPECT_EQ(port_.at(50, 22), kWhite);
  EXPECT_NE(port_.at(50, 42), kWhite);
  EXPECT_EQ(port_.at(50, 32), kWhite);
  EXPECT_TRUE(reports().empty());

  // Taken before the refused calls and compared after them, to show that none of them drew
  // anything.
  const int ink = port_.inkIn(Rect{0, 0, 48, 64});
  const struct {
    SInt16 set, index;
    const char* report;
  } bad[] = {
      {8008, 0, "HostDrawIndicator: icon 0 is not in set 8008 (1 to 3)"},
      {8008, 4, "HostDrawIndicator: icon 4 is not in set 8008 (1 to 3)"},
      {8009, 1, "HostDrawIndicator: icon set 8009 is not one of the host's (8008)"},
  };
  // The log is cleared for each case, so exactly one report must come from that case's call.
  for (const auto& b : bad) {
    host_.clearLogs();
    ENTRY(host_, HostDrawIndicator, b.set, b.index, SInt16(0), SInt16(0), SInt16(1));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find(b.report), std::string::npos) << reports()[0];
  }
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 48, 64}), ink);
}

// Builds its own host instead of using the fixture, because the path of the resource file has to
// be in the options when the host is made. The indicator asked for is a valid one, so the missing
// icons are the only reason for the blank port.
TEST(DrawingWithoutIcons, AHostWithoutItsResourceFileDrawsNoMarkersAndGoesOn) {
  HostOptions options = Quiet();
  options.hostResources = "/nonexistent/vxhost.rsrc";
  Host host(options);
  host.loadBundle(ProbeBundle("Probe"));
  TestPort port(32, 32);
  ENTRY(host, HostDrawIndicator, SInt16(8008), SInt16(1), SInt16(0), SInt16(0), SInt16(1));
  EXPECT_EQ(port.inkIn(Rect{0, 0, 32, 32}), 0);
  EXPECT_TRUE(host.misbehaviourReports().empty());  // the host's fault, not the extension's
}

namespace {

// Icon set 8008 from the host's resource file.
void ReadHostMarkers(IconSet* set) {
  // Remembered so that the resource file that was current is current again afterwards, and later
  // lookups do not depend on this helper having run.
  const int16_t before = CurResFile();
  const SInt16 file = TBOpenResourceFile(VX_HOST_RESOURCES);
  // A fatal assertion returns from this helper only, not from the test that called it, which is
  // why callers wrap the call in ASSERT_NO_FATAL_FAILURE before they use the set.
  ASSERT_GE(file, 1) << TBResourceErrorText();
  const char* body = TBGetResourceText(FOUR_CHAR_CODE('I', 'C', 'S', 'T'), 8008);
  ASSERT_NE(body, nullptr);
  *set = ParseIconSet(body, "vxhost.rsrc");
  // Closed only after the body has been parsed, so the text is read while its file is still open.
  CloseResFile(file);
  UseResFile(before);
}

// The colour an icon shows most, its outline (the colour of the mean's
// tip) and transparency left aside.
uint32_t BodyColour(const Icon& icon, uint32_t outline) {
  std::map<uint32_t, int> counts;
  for (uint32_t p : icon.pixels)
    if (p != kTransparent && p != outline) ++counts[p];
  // Doubles as "none yet", since transparent pixels are never counted. An icon with nothing but
  // outline therefore returns kTransparent.
  uint32_t most = kTransparent;
  // The map runs in ascending order of colour and only a larger count replaces the choice, so a
  // tie goes to the lower colour value.
  for (const auto& [colour, n] : counts)
    if (most == kTransparent || n > counts[most]) most = colour;
  return most;
}

// Transparent pixels that the icon's outline closes in: those that cannot
// be reached from its edge through transparent side neighbours.
int EnclosedTransparentPixels(const Icon& icon) {
  // A flood fill from the border: every transparent pixel it reaches is outside, and the
  // transparent ones left over are enclosed.
  const int w = icon.width, h = icon.height;
  std::vector<bool> outside(static_cast<size_t>(w * h), false);
  std::vector<int> todo;
  auto at = [&](int x, int y) { return icon.pixels[static_cast<size_t>(y * w + x)]; };
  // Checks the bounds before it reads the pixel, so callers may pass neighbours beyond the edge. A
  // pixel is marked when it is pushed, so it enters the list once at most and the fill ends.
  auto reach = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h || at(x, y) != kTransparent || outside[static_cast<size_t>(y * w + x)])
      return;
    outside[static_cast<size_t>(y * w + x)] = true;
    todo.push_back(y * w + x);
  };
  // Starts from the whole border and not from one corner, since the outline may divide the outside
  // into separate parts.
  for (int x = 0; x < w; ++x) reach(x, 0), reach(x, h - 1);
  for (int y = 0; y < h; ++y) reach(0, y), reach(w - 1, y);
  while (!todo.empty()) {
    const int i = todo.back();
    todo.pop_back();
    // Turns the index back into column and row: with a width of 16, 35 is column 3, row 2.
    // Diagonal neighbours are left out, so an outline whose pixels touch only at their corners
    // still closes.
    reach(i % w - 1, i / w), reach(i % w + 1, i / w), reach(i % w, i / w - 1), reach(i % w, i / w + 1);
  }
  int enclosed = 0;
  for (int i = 0; i < w * h; ++i) enclosed += at(i % w, i / w) == kTransparent && !outside[static_cast<size_t>(i)];
  return enclosed;
}

// CIELAB of an sRGB colour after a 3 x 3 matrix on its linear light (the
// identity for normal vision).
std::array<double, 3> LabSeen(uint32_t rgb, const double (&m)[3][3]) {
  double linear[3], seen[3];
  // Undoes the sRGB transfer curve, because the matrices apply to linear light. The shift is 16, 8
  // and 0 for red, green and blue.
  for (int i = 0; i < 3; ++i) {
    const double c = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
    linear[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  // Clamped because the matrices have negative terms: pure blue under the deuteranopia matrix
  // gives a red of -0.228, which becomes 0.
  for (int i = 0; i < 3; ++i)
    seen[i] = std::clamp(m[i][0] * linear[0] + m[i][1] * linear[1] + m[i][2] * linear[2], 0.0, 1.0);
  // Linear sRGB to XYZ, each divided by the D65 white point, so that white comes to about 1, 1, 1
  // and hence to L 100 with a and b near 0.
  const double x = (0.4124 * seen[0] + 0.3576 * seen[1] + 0.1805 * seen[2]) / 0.95047;
  const double y = 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
  const double z = (0.0193 * seen[0] + 0.1192 * seen[1] + 0.9505 * seen[2]) / 1.08883;
  // Near black a straight line replaces the cube root. At 0 it gives 16 / 116, which makes L
  // exactly 0.
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// The straight-line distance in CIELAB; with the identity matrix, black and white are about 100
// apart.
double ColourDistance(uint32_t a, uint32_t b, const double (&m)[3][3]) {
  const std::array<double, 3> p = LabSeen(a, m), q = LabSeen(b, m);
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

}  // namespace

TEST(IconSets, TheHostsMarkersAreThreeIconsOfSixteenByFifteen) {
  IconSet set;
  ASSERT_NO_FATAL_FAILURE(ReadHostMarkers(&set));
  ASSERT_EQ(set.icons.size(), 3u);
  const char* names[] = {"mean", "maximum", "minimum"};
  // The order matters as well as the names: HostDrawIndicator's index 1, 2 and 3 pick the mean,
  // the maximum and the minimum.
  for (size_t i = 0; i < 3; ++i) {
    const Icon& icon = set.icons[i];
    EXPECT_EQ(icon.name, names[i]);
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 15);
    EXPECT_NE(icon.pixels[7 * 16 + 0], kTransparent) << "the tip is on row 7";
  }
}

// The three markers are told apart by shape alone, and by colour also in
// the simulations of deuteranopia and protanopia (Machado, Oliveira and
// Fernandes 2009, full severity), where red and green would become one
// olive.
TEST(IconSets, TheHostsMarkersDifferWithoutColourAndInRedGreenColourBlindness) {
  IconSet set;
  ASSERT_NO_FATAL_FAILURE(ReadHostMarkers(&set));
  ASSERT_EQ(set.icons.size(), 3u);
  EXPECT_EQ(EnclosedTransparentPixels(set.icons[0]), 0) << "the mean is filled";
  EXPECT_EQ(EnclosedTransparentPixels(set.icons[1]), 0) << "the maximum is filled";
  EXPECT_GE(EnclosedTransparentPixels(set.icons[2]), 8) << "the minimum is open";

  const double normal[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Each row adds up to about 1, so white and greys come through nearly unchanged and only hues
  // are shifted.
  const double deuteranopia[3][3] = {
      {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
  const double protanopia[3][3] = {
      {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
  // The mean's tip supplies the outline colour for all three icons. Were it not left out, a thinly
  // filled icon could be represented by its outline, and the distances would no longer compare the
  // fills.
  const uint32_t outline = set.icons[0].pixels[7 * 16 + 0];
  const uint32_t bodies[3] = {BodyColour(set.icons[0], outline), BodyColour(set.icons[1], outline),
                              BodyColour(set.icons[2], outline)};
  const struct {
    const char* vision;
    const double (&m)[3][3];
  } visions[] = {{"normal", normal}, {"deuteranopia", deuteranopia}, {"protanopia", protanopia}};
  // 30 units of CIELAB: apart at a glance even in marks this small.
  for (const auto& v : visions)
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b)
        EXPECT_GT(ColourDistance(bodies[a], bodies[b], v.m), 30.0)
            << v.vision << ": " << set.icons[a].name << " and " << set.icons[b].name;
}

namespace {

// An icon as the toolbox paints it: one rectangle per run of a colour, in
// that colour, through the port's clip.
void PaintIconByRuns(const Icon& icon, int16_t h, int16_t v) {
  // PaintRect paints with the port's pen pattern and mode, so both are reset to get plain solid
  // colour.
  PenNormal();
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width;) {
      const uint32_t rgb = icon.pixels[static_cast<size_t>(y * icon.width + x)];
      // Starts one past x, so every pass moves on by at least a pixel. A row ..KK. gives the runs
      // 0 to 2, 2 to 4 and 4 to 5, and only the middle one is painted.
      int end = x + 1;
      while (end < icon.width && icon.pixels[static_cast<size_t>(y * icon.width + end)] == rgb) ++end;
      if (rgb != kTransparent) {
        // Multiplying by 0x101 repeats the byte in both halves of the 16-bit component: 0x1F
        // becomes 0x1F1F, and 0xFF the full 0xFFFF.
        const RGBColor c{UInt16((rgb >> 16) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                         UInt16((rgb & 0xFF) * 0x101)};
        RGBForeColor(&c);
        const Rect r{int16_t(v + y), int16_t(h + x), int16_t(v + y + 1), int16_t(h + end)};
        PaintRect(&r);
      }
      x = end;
    }
}

// The bytes of a 40 x 30 port with grey stripes, an origin of `origin` and
// a clip with a hole, after `draw`.
template <typename F>
std::vector<uint8_t> StripedPortAfter(Point origin, F&& draw) {
  // A new port for each call, so both ways of drawing start from identical pixels.
  TestPort port(40, 30);
  // Every third row is grey, so an icon that painted its transparent pixels white would show up
  // against the stripes.
  for (int v = 0; v < 30; v += 3)
    for (int h = 0; h < 40; ++h) port.set(h, v, 0x808080);
  SetOrigin(origin.h, origin.v);
  RgnHandle clip = NewRgn(), hole = NewRgn();
  // The clip is in local coordinates, so it moves with the origin and covers the same pixels for
  // each: columns 2 to 35 and rows 2 to 26, less a hole at columns 12 to 19 and rows 9 to 13.
  const Rect all{int16_t(origin.v + 2), int16_t(origin.h + 2), int16_t(origin.v + 27), int16_t(origin.h + 36)};
  const Rect inside{int16_t(origin.v + 9), int16_t(origin.h + 12), int16_t(origin.v + 14), int16_t(origin.h + 20)};
  RectRgn(clip, &all);
  RectRgn(hole, &inside);
  DiffRgn(clip, hole, clip);
  SetClip(clip);
  // SetClip copies the region, so both handles can be released before anything is drawn.
  DisposeRgn(clip);
  DisposeRgn(hole);
  draw();
  PixMapHandle map = GetGWorldPixMap(port.world());
  const auto* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(map));
  // Copied out because the port, and the pixels with it, goes when the function returns.
  return std::vector<uint8_t>(base, base + 30 * GetPixRowBytes(map));
}

}  // namespace

// The markers are copied into the pixels rather than painted run by run;
// the pixels must be the same wherever the icon lies against the clip and
// the port's edges, its transparent pixels keeping what was there.
TEST(IconSets, AnIconLeavesThePixelsThatPaintingItsRunsWould) {
  IconSet set;
  ASSERT_NO_FATAL_FAILURE(ReadHostMarkers(&set));
  const Point origins[] = {{0, 0}, {-7, 5}};
  // A Point is written v first, then h. The first two places overlap the clip's hole, {-6, -9}
  // crosses the top left corner and {20, 30} the bottom right one; {-15, -16} puts a 16 by 15 icon
  // just off the port, and the last two lie wholly beyond it.
  const Point places[] = {{4, 6}, {8, 10}, {-6, -9}, {20, 30}, {-15, -16}, {40, 40}, {200, -300}};
  for (const Point origin : origins)
    for (const Icon& icon : set.icons)
      for (const Point at : places) {
        const int16_t h = int16_t(origin.h + at.h), v = int16_t(origin.v + at.v);
        SCOPED_TRACE(icon.name + " at (" + std::to_string(h) + ", " + std::to_string(v) + "), origin (" +
                     std::to_string(origin.h) + ", " + std::to_string(origin.v) + ")");
        const std::vector<uint8_t> drawn = StripedPortAfter(origin, [&] { DrawIcon(icon, h, v); });
        EXPECT_EQ(drawn, StripedPortAfter(origin, [&] { PaintIconByRuns(icon, h, v); }));
      }
}

TEST(IconSets, ABodyNotInTheFormNamesItsLine) {
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"colour K 000000\nicon 1\n  ..K\n  .K\n",
       "line 4 of the body: the row has 2 pixels; the icon's first row has 3"},
      {"icon 2\n  ..\n", "line 1 of the body: icons are numbered 1, 2, ... in order; expected icon 1"},
      {"icon 1\n  .X\n", "line 2 of the body: pixel 'X' is no colour; define it first with: colour X RRGGBB"},
      {"colour K 00000\n", "line 1 of the body: write a colour as: colour KEY RRGGBB"},
      {"colour K 000000\ncolour K 111111\n", "line 2 of the body: colour 'K' is defined twice"},
      {"colour . 000000\n", "line 1 of the body: a colour's key is one character other than '.'"},
      {"  ..\n", "line 1 of the body: a row of pixels before the first 'icon' line"},
      {"icon 1\nicon 2\n  ..\n", "line 1 of the body: icon 1 has no rows"},
      {"# nothing\n", "the set has no icons"},
  };
  for (const auto& c : cases) {
    try {
      ParseIconSet(c.body, "file.rsrc: resource ICST 8008");
      // Reached only when the parser throws nothing, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "accepted: " << c.body;
    } catch (const HostError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("file.rsrc: resource ICST 8008: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(Drawing, TextHasItsBaselineAtVAndItsJustificationAboutH) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  TextFont(applFont);
  TextSize(9);
  // A Pascal string: the first byte is the length, 3. Capital H has no descender, so no ink may
  // fall on the baseline's row or below it.
  const unsigned char text[] = "\x03HHH";
  // Right justified, the text ends at column 32: its ink lies in columns 20 to 31 above row 12,
  // and none from column 32 on.
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(text), SInt16(32), SInt16(12), SInt16(-1));  // right
  EXPECT_GT(port_.inkIn(Rect{0, 20, 12, 32}), 0);
  EXPECT_EQ(port_.inkIn(Rect{0, 32, 48, 64}), 0);
  EXPECT_EQ(port_.inkIn(Rect{12, 0, 48, 64}), 0) << "nothing below the baseline of capitals";
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(text), SInt16(32), SInt16(30), SInt16(0));  // left
  EXPECT_GT(port_.inkIn(Rect{18, 32, 30, 48}), 0);
  EXPECT_EQ(port_.inkIn(Rect{18, 0, 30, 32}), 0);
  // Centred text must leave ink on both sides of column 32, which neither of the other two
  // justifications does.
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(text), SInt16(32), SInt16(45), SInt16(1));  // centred
  EXPECT_GT(port_.inkIn(Rect{36, 20, 45, 32}), 0);
  EXPECT_GT(port_.inkIn(Rect{36, 32, 45, 44}), 0);
  EXPECT_TRUE(reports().empty());
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(text), SInt16(0), SInt16(10), SInt16(7));
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(nullptr), SInt16(0), SInt16(10), SInt16(0));
  // Both unusable calls are reported, in the order they were made; the three good ones before them
  // left the log empty.
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_NE(reports()[0].find("HostDrawStringAt: justification 7 is none of"), std::string::npos);
  EXPECT_NE(reports()[1].find("HostDrawStringAt: the text is null"), std::string::npos);
}

TEST_F(Drawing, TextInARectangleStaysInsideIt) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  TextFont(applFont);
  TextSize(9);
  const unsigned char text[] = "\x1Bwords that wrap in the box";
  const Rect box{8, 8, 40, 40};
  ENTRY(host_, HostDrawStringInRect, ConstStr255Param(text), &box, SInt16(0));
  // Guards the next check, which a port with no ink at all would also satisfy.
  EXPECT_GT(port_.inkIn(box), 20);
  // The ink of the whole port equals the ink in the box, so nothing was drawn outside it.
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 48, 64}), port_.inkIn(box));
  ENTRY(host_, HostDrawStringInRect, ConstStr255Param(text), static_cast<const Rect*>(nullptr), SInt16(0));
  EXPECT_EQ(reports().size(), 1u);
}
