// The host's drawing conventions through the table's entries, checked by
// pixels: pen colours, the highlight that undoes itself, frames, the marker
// icons and text, and what each entry does with arguments it cannot use.
#include <gtest/gtest.h>

#include <set>

#include "host_fixtures.h"
#include "port_fixture.h"
#include "ui/drawing/host_drawing.h"
#include "toolbox/resources.h"
#include "toolbox/tbhost.h"

using namespace vxhost;
using vxhost_test::ProbeBundle;
using vxhost_test::Quiet;
using vxhost_test::TestPort;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kHighlight = 0xB3D7FF;

uint32_t Rgb(const RGBColor& c) { return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | (c.blue >> 8); }

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.loadBundle(ProbeBundle("Probe"));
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
  std::set<uint32_t> seen{kWhite, kHighlight, 0xB0B0B0u};
  for (SInt16 channel = 1; channel <= 32; ++channel) {
    ENTRY(host_, HostSetPenColor, SInt16(100 + channel));
    GetForeColor(&c);
    EXPECT_TRUE(seen.insert(Rgb(c)).second) << "channel " << channel << " repeats a colour";
  }
  EXPECT_TRUE(reports().empty());
  for (SInt16 outside : {SInt16(0), SInt16(99), SInt16(133), SInt16(-1)}) {
    host_.clearLogs();
    ENTRY(host_, HostSetPenColor, SInt16(100 + 3));
    ENTRY(host_, HostSetPenColor, outside);
    GetForeColor(&c);
    EXPECT_EQ(Rgb(c), 0u) << outside;
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find("HostSetPenColor: colour " + std::to_string(outside) + " is not in the host's table"),
              std::string::npos);
  }
}

TEST_F(Drawing, TheHighlightSwapsWhiteWithItsColourAndUndoesItself) {
  port_.set(10, 10, 0x000000);  // a trace pixel
  port_.set(11, 10, 0xB0B0B0);  // a grid dot
  const Rect r{5, 5, 20, 30};
  ENTRY(host_, HostHiliteRect, &r);
  EXPECT_EQ(port_.at(5, 5), kHighlight);
  EXPECT_EQ(port_.at(29, 19), kHighlight);
  EXPECT_EQ(port_.at(30, 19), kWhite);
  EXPECT_EQ(port_.at(10, 10), 0x000000u);
  EXPECT_EQ(port_.at(11, 10), 0xB0B0B0u);
  ENTRY(host_, HostHiliteRect, &r);
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 48, 64}), 2);

  // A drag from {5..30} to {5..40}: the difference region moves the
  // highlight, as a highlight of the new rectangle alone would be.
  ENTRY(host_, HostHiliteRect, &r);
  const Rect wider{5, 5, 20, 40};
  RgnHandle a = NewRgn(), b = NewRgn();
  RectRgn(a, &wider);
  RectRgn(b, &r);
  XorRgn(a, b, a);
  ENTRY(host_, HostHiliteRegion, a);
  for (int h = 0; h < 64; ++h) EXPECT_EQ(port_.at(h, 12), h >= 5 && h < 40 ? kHighlight : kWhite) << h;
  EXPECT_EQ(port_.at(10, 10), 0x000000u);
  DisposeRgn(a);
  DisposeRgn(b);
  EXPECT_TRUE(reports().empty());
}

TEST_F(Drawing, TheHighlightKeepsToTheClipAndTakesNothingForNothing) {
  const Rect clip{0, 0, 48, 10};
  ClipRect(&clip);
  const Rect r{0, 0, 10, 20};
  ENTRY(host_, HostHiliteRect, &r);
  EXPECT_EQ(port_.at(9, 0), kHighlight);
  EXPECT_EQ(port_.at(10, 0), kWhite);
  const Rect empty{5, 5, 5, 9};
  ENTRY(host_, HostHiliteRect, &empty);
  ENTRY(host_, HostHiliteRegion, RgnHandle(nullptr));  // a failed NewRgn
  EXPECT_TRUE(reports().empty());
  ENTRY(host_, HostHiliteRect, static_cast<const Rect*>(nullptr));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("HostHiliteRect: the rectangle is null"), std::string::npos);
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 48, 64}), 100);
}

TEST_F(Drawing, AnInsetFrameLiesInsideTheRectangleSunkenOrBlack) {
  const Rect r{4, 4, 20, 30};
  ENTRY(host_, HostDrawInsetFrame, &r, SInt16(-7), Boolean(1));  // on the edge
  EXPECT_EQ(port_.at(4, 4), 0x808080u);
  EXPECT_EQ(port_.at(4, 19), 0x808080u);   // left edge, dark
  EXPECT_EQ(port_.at(15, 19), 0xD0D0D0u);  // bottom edge, light
  EXPECT_EQ(port_.at(29, 10), 0xD0D0D0u);  // right edge, light
  EXPECT_EQ(port_.at(3, 3), kWhite);
  EXPECT_EQ(port_.at(10, 10), kWhite);
  const Rect other{30, 4, 46, 30};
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
  EXPECT_NE(port_.at(20, 17), kWhite);
  EXPECT_EQ(port_.at(20, 16), kWhite);
  EXPECT_EQ(port_.at(20, 18), kWhite);
  EXPECT_NE(port_.at(35, 10), kWhite);  // its right edge spans rows 10 .. 24
  EXPECT_NE(port_.at(35, 24), kWhite);
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 10, 64}) + port_.inkIn(Rect{25, 0, 48, 64}), 0);
  // The maximum lies above its row, the minimum below.
  ENTRY(host_, HostDrawIndicator, SInt16(8008), SInt16(2), SInt16(40), SInt16(10), SInt16(1));
  ENTRY(host_, HostDrawIndicator, SInt16(8008), SInt16(3), SInt16(40), SInt16(30), SInt16(1));
  EXPECT_NE(port_.at(50, 12), kWhite);
  EXPECT_EQ(port_.at(50, 22), kWhite);
  EXPECT_NE(port_.at(50, 42), kWhite);
  EXPECT_EQ(port_.at(50, 32), kWhite);
  EXPECT_TRUE(reports().empty());

  const int ink = port_.inkIn(Rect{0, 0, 48, 64});
  const struct { SInt16 set, index; const char* report; } bad[] = {
      {8008, 0, "HostDrawIndicator: icon 0 is not in set 8008 (1 to 3)"},
      {8008, 4, "HostDrawIndicator: icon 4 is not in set 8008 (1 to 3)"},
      {8009, 1, "HostDrawIndicator: icon set 8009 is not one of the host's (8008)"},
  };
  for (const auto& b : bad) {
    host_.clearLogs();
    ENTRY(host_, HostDrawIndicator, b.set, b.index, SInt16(0), SInt16(0), SInt16(1));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find(b.report), std::string::npos) << reports()[0];
  }
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 48, 64}), ink);
}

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

TEST(IconSets, TheHostsMarkersAreThreeIconsOfSixteenByFifteen) {
  const int16_t before = CurResFile();
  const SInt16 file = TBOpenResourceFile(VX_HOST_RESOURCES);
  ASSERT_GE(file, 1) << TBResourceErrorText();
  const char* body = TBGetResourceText(FOUR_CHAR_CODE('I', 'C', 'S', 'T'), 8008);
  ASSERT_NE(body, nullptr);
  const IconSet set = ParseIconSet(body, "vxhost.rsrc");
  CloseResFile(file);
  UseResFile(before);
  ASSERT_EQ(set.icons.size(), 3u);
  const char* names[] = {"mean", "maximum", "minimum"};
  for (size_t i = 0; i < 3; ++i) {
    const Icon& icon = set.icons[i];
    EXPECT_EQ(icon.name, names[i]);
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 15);
    EXPECT_NE(icon.pixels[7 * 16 + 0], kTransparent) << "the tip is on row 7";
  }
}

TEST(IconSets, ABodyNotInTheFormNamesItsLine) {
  const struct { const char* body; const char* message; } cases[] = {
      {"colour K 000000\nicon 1\n  ..K\n  .K\n", "line 4 of the body: the row has 2 pixels; the icon's first row has 3"},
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
  const unsigned char text[] = "\x03HHH";
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(text), SInt16(32), SInt16(12), SInt16(-1));  // right
  EXPECT_GT(port_.inkIn(Rect{0, 20, 12, 32}), 0);
  EXPECT_EQ(port_.inkIn(Rect{0, 32, 48, 64}), 0);
  EXPECT_EQ(port_.inkIn(Rect{12, 0, 48, 64}), 0) << "nothing below the baseline of capitals";
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(text), SInt16(32), SInt16(30), SInt16(0));  // left
  EXPECT_GT(port_.inkIn(Rect{18, 32, 30, 48}), 0);
  EXPECT_EQ(port_.inkIn(Rect{18, 0, 30, 32}), 0);
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(text), SInt16(32), SInt16(45), SInt16(1));  // centred
  EXPECT_GT(port_.inkIn(Rect{36, 20, 45, 32}), 0);
  EXPECT_GT(port_.inkIn(Rect{36, 32, 45, 44}), 0);
  EXPECT_TRUE(reports().empty());
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(text), SInt16(0), SInt16(10), SInt16(7));
  ENTRY(host_, HostDrawStringAt, ConstStr255Param(nullptr), SInt16(0), SInt16(10), SInt16(0));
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
  EXPECT_GT(port_.inkIn(box), 20);
  EXPECT_EQ(port_.inkIn(Rect{0, 0, 48, 64}), port_.inkIn(box));
  ENTRY(host_, HostDrawStringInRect, ConstStr255Param(text), static_cast<const Rect*>(nullptr), SInt16(0));
  EXPECT_EQ(reports().size(), 1u);
}
