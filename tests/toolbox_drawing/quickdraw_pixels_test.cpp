// Each primitive's exact pixels on small ports, with the classic rules and
// quirks pinned: the pen hangs below and to the right, LineTo includes its
// end point, patterns follow local coordinates, clip and bounds limit all.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <vector>

#include "support/test_port.h"
#include "toolbox/appearance.h"
#include "toolbox/tbhost.h"
#include "toolbox/textedit.h"

namespace {

using namespace tbtest;

// One byte per row, so rows 0 and 4 are solid and the rest blank: down a vertical line that gives
// one marked pixel in four.
constexpr Pattern kBoundaryPattern = {{0xFF, 0, 0, 0, 0xFF, 0, 0, 0}};

Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

// The 2 x 3 pen drawn from (1, 2) to (3, 2) marks columns 1 to 4 and rows 2 to 4, because the pen
// extends right and down from its location. The location itself ends at the line's end point, (3,
// 2), not at the last pixel marked.
TEST(Lines, PenHangsBelowRightAndLineToIncludesItsEnd) {
  TestPort port(8, 6);
  MoveTo(1, 1);
  LineTo(5, 1);
  MoveTo(6, 2);
  Line(0, 0);  // a zero-length line is one pen's worth of pixels
  PenSize(2, 3);
  MoveTo(1, 2);
  LineTo(3, 2);
  EXPECT_EQ(port.Picture(), Rows({"........", ".#####..", ".####.#.", ".####...", ".####...", "........"}));
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 3);
  EXPECT_EQ(pen.v, 2);
}

// The second line moves two columns over eight rows: column 7 in rows 0 and 1, column 6 in rows 2
// to 5, column 5 in rows 6 and 7. Where the two lines are side by side, as in rows 5 and 6, both
// pixels show.
TEST(Lines, DiagonalsAndSteepLinesTouchEveryRowOnce) {
  TestPort port(8, 8);
  MoveTo(0, 0);
  LineTo(7, 7);
  MoveTo(7, 0);
  LineTo(5, 7);
  EXPECT_EQ(port.Picture(),
            Rows({"#......#", ".#.....#", "..#...#.", "...#..#.", "....#.#.", ".....##.", ".....##.", ".....#.#"}));
}

TEST(Lines, BoundaryPatternOnAVerticalLine) {
  // The block-group boundary of the preview plot: in copy mode the pattern's
  // 1 rows take the foreground and its 0 rows the background colour.
  TestPort port(3, 12);
  // The red ground makes the pattern's 0 rows visible: white in the picture means they were
  // painted with the background, and red would mean they were skipped.
  port.Fill(kRed);
  PenPat(&kBoundaryPattern);
  MoveTo(1, 0);
  LineTo(1, 11);
  EXPECT_EQ(port.Picture(), Rows({"R#R", "R.R", "R.R", "R.R", "R#R", "R.R", "R.R", "R.R", "R#R", "R.R", "R.R", "R.R"}));
}

TEST(Lines, PatternsFollowLocalCoordinates) {
  // With the origin at v = 3 the first pixel row is local row 3, so the
  // pattern's 1 rows (local 4 and 8) land on pixel rows 1 and 5.
  TestPort port(2, 8);
  SetOrigin(0, 3);
  PenPat(&kBoundaryPattern);
  MoveTo(0, 3);
  LineTo(0, 10);
  EXPECT_EQ(port.Picture(), Rows({"..", "#.", "..", "..", "..", "#.", "..", ".."}));
  // A port whose bounds start at v = -2 from its creation behaves alike.
  TestPort shifted(2, 4, 0, -2);
  // The pen pattern belongs to the port, so the new port needs its own. Its rows are local -2 to
  // 1, and only local row 0 is a 1 row, which is pixel row 2; rows -2 and -1 count as pattern rows
  // 6 and 7.
  PenPat(&kBoundaryPattern);
  MoveTo(1, -2);
  LineTo(1, 1);
  EXPECT_EQ(shifted.Picture(), Rows({"..", "..", ".#", ".."}));
}

TEST(Lines, LinesFarOffThePortDrawWhatTheWholeLineWouldDraw) {
  // Lines that leave the port, come into it from far off, or pass through
  // it: the small port must show the top-left of what a port large enough
  // for the whole line shows.
  struct Case {
    // Shown through SCOPED_TRACE, so a failed count names the line that caused it.
    const char* what;
    int fromH, fromV, toH, toV;
    int penH, penV;
  };
  for (const Case& c : std::vector<Case>{
           {"leaving downwards", 5, 5, 12, 32000, 1, 1},
           {"coming in from below", 30, 32000, 20, 10, 1, 1},
           {"coming in from the right", 390, 22, 10, 30, 2, 2},
           {"coming in from above and the left, thick", -180, -190, 35, 37, 4, 3},
           {"leaving to the right", 3, 30, 390, 36, 2, 3},
           {"passing through from the left", -190, 20, 390, 25, 1, 1},
           {"leaving upwards and to the left", 20, 20, -190, -195, 3, 2},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> whole;
    {
      // The port covers local -200 to 399 across and -200 to 32399 down, which holds all the end
      // points in the table with their pens. Local (0, 0) is therefore pixel (200, 200), the
      // offset added when reading. The enclosing block frees this large port before the small one
      // is made.
      TestPort big(600, 32600, -200, -200);
      PenSize(SInt16(c.penH), SInt16(c.penV));
      MoveTo(SInt16(c.fromH), SInt16(c.fromV));
      LineTo(SInt16(c.toH), SInt16(c.toV));
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) whole.push_back(big.At(x + 200, y + 200));
    }
    TestPort small(40, 40);
    PenSize(SInt16(c.penH), SInt16(c.penV));
    MoveTo(SInt16(c.fromH), SInt16(c.fromV));
    LineTo(SInt16(c.toH), SInt16(c.toV));
    int differ = 0, ink = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        // The index matches the order of the pushes above, row by row with 40 pixels a row. The
        // comparison adds 1 for a differing pixel.
        differ += small.At(x, y) != whole[static_cast<size_t>(y * 40 + x)];
        ink += small.At(x, y) != kWhite;
      }
    EXPECT_EQ(differ, 0);
    // Two blank pictures would also agree, so the line has to leave some ink in the 40 x 40
    // corner.
    EXPECT_GT(ink, 0);
  }
}

TEST(Lines, HugeCoordinatesClipWithoutWrapping) {
  TestPort port(8, 8);
  // The distance between the ends is 65534 on both axes, which does not fit in 16 bits, so the
  // line's arithmetic must be wider than the coordinates.
  MoveTo(-32767, -32767);
  LineTo(32767, 32767);
  // The diagonal passes through the port's pixels (i, i).
  for (int i = 0; i < 8; ++i) EXPECT_EQ(port.At(i, i), kBlack) << i;
  EXPECT_EQ(port.CountNot(kWhite), 8);
  // LineTo left the pen at (32767, 32767). Adding as much again gives 65534, which would wrap to
  // -2 in 16 bits.
  Move(32767, 32767);  // the pen saturates rather than wrapping negative
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 32767);
  EXPECT_EQ(pen.v, 32767);
  PenSize(32767, 32767);
  // Across, -32759 + 32767 = 8, the exclusive right edge, so columns 0 to 7 are covered. Down, 3 +
  // 32767 = 32770 is past the 16-bit range, and a wrapped bottom edge would lose the block in rows
  // 3 to 7.
  MoveTo(-32759, 3);  // the pen reaches just past the right edge
  Line(0, 0);
  EXPECT_EQ(port.Picture(),
            Rows({"#.......", ".#......", "..#.....", "########", "########", "########", "########", "########"}));
}

TEST(Lines, PenOfZeroSizeDrawsNothing) {
  TestPort port(4, 4);
  // A Point lists v before h, so {0, 1} is a pen one wide and zero high, and {1, 0} the reverse.
  // One side of zero is enough to stop both the line and the frame.
  const Point sizes[] = {{0, 1}, {1, 0}, {-1, -1}};
  for (const Point& s : sizes) {
    PenSize(s.h, s.v);
    MoveTo(0, 0);
    LineTo(3, 3);
    const Rect all = R(0, 0, 4, 4);
    FrameRect(&all);
  }
  EXPECT_EQ(port.CountNot(kWhite), 0);
}

TEST(Modes, EachPatternModeOnAColouredDestination) {
  // Pattern 0xF0: the left four pixels of a row are 1 bits, the right four
  // 0 bits. Destination red, foreground black, background white.
  const Pattern halves = {{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}};
  struct Case {
    SInt16 mode;
    // The expected colour under the pattern's 1 bits and under its 0 bits. A result of kRed means
    // that the mode left the destination as it was; kCyan is red with its colour bits inverted.
    uint32_t where1, where0;
  } cases[] = {
      {patCopy, kBlack, kWhite},    {patOr, kBlack, kRed},    {patXor, kCyan, kRed},    {patBic, kWhite, kRed},
      {notPatCopy, kWhite, kBlack}, {notPatOr, kRed, kBlack}, {notPatXor, kRed, kCyan}, {notPatBic, kRed, kWhite},
  };
  for (const Case& c : cases) {
    // A new port for each mode gives the test a fresh red destination, so no mode works on the
    // result of the one before.
    TestPort port(8, 1);
    port.Fill(kRed);
    PenPat(&halves);
    PenMode(c.mode);
    const Rect row = R(0, 0, 1, 8);
    PaintRect(&row);
    // Columns 0 and 3 are the two ends of the 1 half, columns 4 and 7 those of the 0 half, so a
    // pattern shifted by one pixel fails too.
    EXPECT_EQ(port.At(0, 0), c.where1) << "mode " << c.mode;
    EXPECT_EQ(port.At(3, 0), c.where1) << "mode " << c.mode;
    EXPECT_EQ(port.At(4, 0), c.where0) << "mode " << c.mode;
    EXPECT_EQ(port.At(7, 0), c.where0) << "mode " << c.mode;
  }
}

TEST(Modes, XorTwiceRestoresAndInvertFlipsColours) {
  TestPort port(6, 6);
  port.Fill(kRed);
  const Rect inner = R(1, 1, 5, 5);
  PenMode(patXor);
  PaintRect(&inner);
  EXPECT_EQ(port.At(2, 2), kCyan);
  PaintRect(&inner);
  EXPECT_EQ(port.CountNot(kRed), 0);
  // The pen is still in patXor mode here, yet the rectangle is inverted once from red to cyan.
  InvertRect(&inner);
  EXPECT_EQ(port.At(1, 1), kCyan);
  EXPECT_EQ(port.At(0, 0), kRed);
  // Inverting touches the colour bytes only. Flipping alpha as well would turn 0xFF into 0 and
  // make the pixel transparent.
  EXPECT_EQ(port.Alpha(1, 1), 0xFF);
  InvertOval(&inner);
  // The centre was cyan after InvertRect, so a second inversion by the oval brings red back.
  EXPECT_EQ(port.At(2, 2), kRed);
}

TEST(Shapes, FrameRectWithPenSizes) {
  // Pen 1 x 1, then pen 2 wide and 1 high, then a pen as wide as half the
  // rectangle, which fills it.
  const Rect r = R(1, 1, 5, 6);
  {
    TestPort port(7, 6);
    FrameRect(&r);
    EXPECT_EQ(port.Picture(), Rows({".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}));
  }
  {
    TestPort port(7, 6);
    // The frame is drawn inward: of the five columns, two on each side are ink and one stays open,
    // while the top and bottom edges are one row high.
    PenSize(2, 1);
    FrameRect(&r);
    EXPECT_EQ(port.Picture(), Rows({".......", ".#####.", ".##.##.", ".##.##.", ".#####.", "......."}));
  }
  {
    TestPort port(7, 6);
    // The rectangle is four rows high, so a top edge and a bottom edge of two rows each meet and
    // leave no hole.
    PenSize(1, 2);
    FrameRect(&r);
    EXPECT_EQ(port.Picture(), Rows({".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."}));
  }
}

TEST(Shapes, PaintEraseFillAndEmptyRects) {
  TestPort port(6, 4);
  // Bottom and right are exclusive: rows 1 and 2, columns 1 to 3.
  const Rect r = R(1, 1, 3, 4);
  PaintRect(&r);
  EXPECT_EQ(port.Picture(), Rows({"......", ".###..", ".###..", "......"}));
  const RGBColor green = Rgb(kGreen);
  RGBBackColor(&green);
  EraseRect(&r);  // the background colour, whatever the pen mode
  EXPECT_EQ(port.Picture(), Rows({"......", ".GGG..", ".GGG..", "......"}));
  const Pattern checker = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  PenMode(patXor);         // FillRect draws in copy mode regardless
  FillRect(&r, &checker);  // pixel row 1 is pattern row 1 (0x55), row 2 row 2 (0xAA)
  // 0x55 is 01010101, so in row 1 columns 1 and 3 are black and column 2 takes the green
  // background. 0xAA in row 2 is the opposite.
  EXPECT_EQ(port.Picture(), Rows({"......", ".#G#..", ".G#G..", "......"}));
  // No height, both sides reversed, and no width: the three ways a rectangle can be empty.
  const Rect empties[] = {R(2, 2, 2, 5), R(3, 3, 1, 1), R(1, 4, 3, 4)};
  const Rect all = R(0, 0, 4, 6);
  for (const Rect& e : empties) {
    PenMode(patCopy);
    PaintRect(&e);
    InvertRect(&e);
    FrameRect(&e);
    EraseRect(&e);
    FillRect(&e, &checker);
    PaintOval(&e);
    FrameOval(&e);
    EraseOval(&e);
    InvertOval(&e);
    FillOval(&e, &checker);
    PaintRoundRect(&e, 4, 4);
    FrameRoundRect(&e, 4, 4);
    InvertRoundRect(&e, 4, 4);
    TETextBox("ab", 2, &e, teJustLeft);
    DrawThemeSeparator(&e, kThemeStateActive);
    // With an empty clip even shapes that cover the whole port must leave no mark. The last call
    // of the pass opens the clip again, or the following pass would be blank for the wrong reason.
    ClipRect(&e);  // an empty clip: nothing is drawable
    PaintRect(&all);
    InvertRect(&all);
    ClipRect(&all);
  }
  // The picture from before the loop, unchanged. The coloured pattern left there would show ink,
  // erasure and inversion alike.
  EXPECT_EQ(port.Picture(), Rows({"......", ".#G#..", ".G#G..", "......"}));
}

TEST(Shapes, OvalsAreSymmetricAndInscribed) {
  TestPort port(10, 8);
  const Rect r = R(0, 0, 8, 10);
  PaintOval(&r);
  const std::string painted = port.Picture();
  EXPECT_EQ(painted, Rows({"...####...", ".########.", "##########", "##########", "##########", "##########",
                           ".########.", "...####..."}));
  port.Fill(kWhite);
  FrameOval(&r);
  EXPECT_EQ(port.At(4, 4), kWhite);  // hollow
  EXPECT_EQ(port.At(0, 4), kBlack);
  EXPECT_EQ(port.At(9, 3), kBlack);
  EXPECT_EQ(port.At(4, 0), kBlack);
  EXPECT_EQ(port.At(0, 0), kWhite);
  // Pixel (x, y) is compared with the one diagonally opposite, (9 - x, 7 - y), so an outline that
  // leans towards one corner fails.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(port.At(x, y), port.At(9 - x, 7 - y)) << x << "," << y;
  port.Fill(kWhite);
  const Rect rr = R(0, 0, 8, 10);
  // The two 4s are the full width and height of the corner ovals, so the rounding reaches 2 pixels
  // in from each side: (0, 0) is cut off, (1, 1) is inside, and (0, 3) is on the straight part of
  // the side.
  PaintRoundRect(&rr, 4, 4);
  EXPECT_EQ(port.At(0, 0), kWhite);
  EXPECT_EQ(port.At(1, 1), kBlack);
  EXPECT_EQ(port.At(0, 3), kBlack);
}

TEST(Clipping, DrawingStaysInsideTheClipRegion) {
  TestPort port(8, 8);
  const Rect clip = R(2, 2, 5, 6);
  ClipRect(&clip);
  const Rect all = R(-100, -100, 100, 100);
  PaintRect(&all);
  EXPECT_EQ(port.InkBounds(), clip);
  // Three rows by four columns. The ink bounds alone would also fit a shape with holes.
  EXPECT_EQ(port.CountNot(kWhite), 12);

  // A clip of two pieces; a line crossing both gaps only marks inside them.
  RgnHandle two = NewRgn(), piece = NewRgn();
  // SetRectRgn takes left, top, right, bottom, unlike R above. The two pieces are columns 0 and 1
  // and columns 6 and 7, over the full height.
  SetRectRgn(two, 0, 0, 2, 8);
  SetRectRgn(piece, 6, 0, 8, 8);
  UnionRgn(two, piece, two);
  const Rect whole = R(0, 0, 8, 8);
  ClipRect(&whole);
  port.Fill(kRed);
  SetClip(two);
  MoveTo(0, 4);
  LineTo(7, 4);
  // A row of the picture is 8 characters and a newline, so row 4 starts at 4 * 9. The red in the
  // middle is the part of the line between the pieces.
  EXPECT_EQ(port.Picture().substr(4 * 9, 9), "##RRRR##\n");
  RgnHandle got = NewRgn();
  GetClip(got);
  EXPECT_TRUE(EqualRgn(got, two));
  SetClip(nullptr);  // ignored
  GetClip(got);
  EXPECT_TRUE(EqualRgn(got, two));
  for (RgnHandle r : {two, piece, got}) DisposeRgn(r);
}

// Every drawing call, clipped to a region of two pieces, leaves exactly the
// pixels the same call leaves unclipped inside the pieces and nothing outside
// them. The shapes reach far past the port (coordinates up to +-32767), so the
// port's bounds limit them as well.
TEST(Clipping, EveryDrawingCallStaysInsideTheClip) {
  constexpr int kSize = 24;
  const Rect huge = R(-32767, -32767, 32767, 32767);
  const Pattern gray = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  const char* words = "Mean 12.5 WWW mmm iii 0.125 Absorbance";
  // Builds a Pascal string, with the length in the first byte and no terminator. That byte limits
  // the text to 255 characters; the words above have 38.
  const auto P = [](const char* s) {
    std::vector<unsigned char> p(1, (unsigned char)strlen(s));
    p.insert(p.end(), s, s + strlen(s));
    return p;
  };
  // The caller owns the region returned and must dispose of it. Its inner edges run along row 8
  // and column 8, so they pass through the first piece of the clip, which spans 3 to 9 both ways.
  const auto ell = [] {  // an L filling the plane's top and left beyond the port
    RgnHandle rgn = NewRgn(), arm = NewRgn();
    SetRectRgn(rgn, -32767, -32767, 32767, 8);
    SetRectRgn(arm, -32767, -32767, 8, 32767);
    UnionRgn(rgn, arm, rgn);
    DisposeRgn(arm);
    return rgn;
  };
  const auto withRgn = [&](void (*verb)(RgnHandle)) {
    // The returned closure runs after withRgn has returned, so it has to hold the verb by copy.
    // The region is made when the call is drawn and disposed of straight after.
    return [=] {
      RgnHandle rgn = ell();
      verb(rgn);
      DisposeRgn(rgn);
    };
  };
  const auto button = [](ThemeButtonKind kind, Rect bounds) {
    return [=] {
      const ThemeButtonDrawInfo info{kThemeStateActive, kThemeButtonOn, kThemeAdornmentDefault};
      DrawThemeButton(&bounds, kind, &info, nullptr, nullptr, nullptr, 0);
    };
  };
  struct Call {
    const char* name;
    // Set for the calls that need a font; they are passed over when none is available.
    bool text;
    std::function<void()> draw;
  };
  const Call calls[] = {
      {"LineTo, pen 3 x 2", false,
       [] {
         // A call may change the pen, font or modes freely, because each run gets a port of its
         // own.
         PenSize(3, 2);
         MoveTo(-32767, -32767);
         LineTo(32767, 32767);
       }},
      {"Line", false,
       [] {
         MoveTo(-32000, 5);
         // Line is relative, so it ends at h -32000 + 32767 = 767 and v 15. By the time it reaches
         // the port it has nearly finished its drop and runs near row 15, through the second clip
         // piece.
         Line(32767, 10);
       }},
      {"FrameRect, pen 2 x 2", false,
       [] {
         PenSize(2, 2);
         // The right and bottom edges are far outside the port, so only the top and left edges, 2
         // pixels thick from 5, can leave ink.
         const Rect r = R(5, 5, 32767, 32767);
         FrameRect(&r);
       }},
      {"PaintRect", false,
       [&] {
         PenPat(&gray);
         PaintRect(&huge);
       }},
      {"EraseRect", false, [&] { EraseRect(&huge); }},
      {"InvertRect", false, [&] { InvertRect(&huge); }},
      {"FillRect", false, [&] { FillRect(&huge, &gray); }},
      {"FrameOval", false,
       [] {
         const Rect r = R(2, 2, 22, 22);
         FrameOval(&r);
       }},
      {"PaintOval", false, [&] { PaintOval(&huge); }},
      {"EraseOval", false, [&] { EraseOval(&huge); }},
      {"InvertOval", false,
       [] {
         // Centred on local (0, 0), so the port sees only the lower right quarter of the oval.
         const Rect r = R(-20, -20, 20, 20);
         InvertOval(&r);
       }},
      {"FillOval", false, [&] { FillOval(&huge, &gray); }},
      {"FrameRoundRect", false,
       [] {
         const Rect r = R(4, 4, 32767, 32767);
         FrameRoundRect(&r, 16, 16);
       }},
      {"PaintRoundRect", false,
       [] {
         const Rect r = R(-32767, -32767, 20, 20);
         PaintRoundRect(&r, 30, 30);
       }},
      {"InvertRoundRect", false, [&] { InvertRoundRect(&huge, 40, 40); }},
      {"PaintRgn", false, withRgn(PaintRgn)},
      {"FrameRgn, pen 2 x 2", false,
       [&] {
         PenSize(2, 2);
         // The pen has to be set before the region is framed, so the closure is built and called
         // at once here instead of being stored in the table.
         withRgn(FrameRgn)();
       }},
      {"EraseRgn", false, withRgn(EraseRgn)},
      {"InvertRgn", false, withRgn(InvertRgn)},
      {"FillRgn", false,
       [&] {
         // FillRgn also takes a pattern and does not fit withRgn's signature, so the region is
         // made and disposed of by hand.
         RgnHandle rgn = ell();
         FillRgn(rgn, &gray);
         DisposeRgn(rgn);
       }},
      {"DrawString", true,
       [&] {
         TextSize(12);
         MoveTo(-2, 16);
         // The temporary vector lives until the end of this statement, long enough for the call to
         // read its bytes.
         DrawString(P(words).data());
       }},
      {"DrawString, copy mode", true,
       [&] {
         TextMode(srcCopy);
         MoveTo(-2, 16);
         DrawString(P(words).data());
       }},
      {"DrawChar, 40 points", true,
       [] {
         TextSize(40);
         MoveTo(-4, 30);
         DrawChar('W');
       }},
      {"DrawText, underlined", true,
       [&] {
         TextFace(underline);
         MoveTo(-2, 12);
         DrawText(words, 0, 20);
       }},
      {"TETextBox", true,
       [&] {
         const Rect r = R(-4, -4, 32767, 32767);
         TETextBox(words, SInt32(strlen(words)), &r, teJustLeft);
       }},
      {"DrawThemeSeparator", false,
       [] {
         const Rect r = R(5, -32767, 8, 32767);
         DrawThemeSeparator(&r, kThemeStateActive);
       }},
      {"push button", false, button(kThemePushButton, R(6, 6, 32767, 32767))},
      {"check box", false, button(kThemeCheckBox, R(2, 2, 20, 60))},
      {"radio button", false, button(kThemeRadioButton, R(2, 2, 20, 60))},
      {"popup button", false, button(kThemePopupButton, huge)},
      {"DrawThemeEditTextFrame", false,
       [] {
         const Rect r = R(6, 6, 40, 40);
         DrawThemeEditTextFrame(&r, kThemeStateActive);
       }},
      {"DrawThemeFocusRect", false,
       [] {
         const Rect r = R(9, 9, 40, 40);
         DrawThemeFocusRect(&r, true);
       }},
      {"DrawThemeWindowFrame", false,
       [] {
         // The rectangle starts at row 30, below the 24 rows of the port, so the ink the test
         // finds comes from the parts of the frame drawn above it.
         const Rect r = R(30, 5, 32767, 32767);
         DrawThemeWindowFrame(kThemeDocumentWindow, &r, kThemeStateActive, nullptr, kThemeWindowHasCloseBox, nullptr,
                              0);
       }},
  };
  RgnHandle clip = NewRgn(), piece = NewRgn();
  // The pieces are columns 3 to 9 by rows 3 to 9 and columns 13 to 20 by rows 11 to 20. They share
  // no row or column, so clipping to their common bounding box would be caught.
  SetRectRgn(clip, 3, 3, 10, 10);
  SetRectRgn(piece, 13, 11, 21, 21);
  UnionRgn(clip, piece, clip);
  const auto drawn = [](const Call& call, RgnHandle clipRgn) {
    TestPort port(kSize, kSize);
    // Red stands for untouched. The background is blue, so an erased pixel differs from one that
    // was left alone.
    port.Fill(kRed);
    const RGBColor blue = Rgb(kBlue);
    RGBBackColor(&blue);
    TextFont(applFont);
    // A null region means that the port keeps the clip it was created with, which gives the
    // reference picture.
    if (clipRgn) SetClip(clipRgn);
    call.draw();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) pixels.push_back(port.At(x, y));
    return pixels;
  };
  for (const Call& call : calls) {
    if (call.text && !TBFontsAvailable()) continue;
    const std::vector<uint32_t> whole = drawn(call, nullptr), clipped = drawn(call, clip);
    int inside = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const size_t i = size_t(y) * kSize + x;
        // A Point takes v first, hence y before x.
        if (PtInRgn(Point{SInt16(y), SInt16(x)}, clip)) {
          // Inside the clip the two runs must agree pixel for pixel, including pixels the call
          // leaves red. The assert stops the test at the first mismatch, so one bad call does not
          // report up to 576 pixels.
          ASSERT_EQ(clipped[i], whole[i]) << call.name << " at " << x << "," << y;
          inside += whole[i] != kRed;
        } else {
          ASSERT_EQ(clipped[i], kRed) << call.name << " drew outside the clip at " << x << "," << y;
          outside += whole[i] != kRed;
        }
      }
    // The call must reach both into the clip and past it, or it proves nothing.
    EXPECT_GT(inside, 0) << call.name;
    EXPECT_GT(outside, 0) << call.name;
  }
  DisposeRgn(clip);
  DisposeRgn(piece);
}

TEST(Clipping, TheClipStaysInLocalCoordinatesAcrossSetOrigin) {
  TestPort port(8, 8);
  const Rect clip = R(0, 0, 2, 2);
  ClipRect(&clip);
  SetOrigin(-3, -3);  // local (0, 0) is now pixel (3, 3)
  const Rect all = R(-10, -10, 10, 10);
  PaintRect(&all);
  // The clip still covers local 0 to 1 both ways, now pixels 3 and 4. Had it stayed with the
  // pixels, the ink would be at (0, 0).
  EXPECT_EQ(port.InkBounds(), R(3, 3, 5, 5));
  Rect bounds;
  GetPortBounds(port.port(), &bounds);
  EXPECT_EQ(bounds, R(-3, -3, 5, 5));
}

TEST(Colours, ClassicConstantsAndPixelBytes) {
  struct Case {
    SInt32 constant;
    uint32_t rgb;
  } cases[] = {{blackColor, kBlack}, {whiteColor, kWhite}, {redColor, kRed},         {greenColor, kGreen},
               {blueColor, kBlue},   {cyanColor, kCyan},   {magentaColor, kMagenta}, {yellowColor, kYellow}};
  TestPort port(1, 1);
  for (const Case& c : cases) {
    // Both colours are set to the same constant and read back before painting, so the constant's
    // mapping is checked in the stored colour as well as in the pixel.
    ForeColor(c.constant);
    BackColor(c.constant);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    const RGBColor want = Rgb(c.rgb);
    EXPECT_EQ(fore.red, want.red);
    EXPECT_EQ(fore.green, want.green);
    EXPECT_EQ(fore.blue, want.blue);
    EXPECT_EQ(back.blue, want.blue);
    const Rect one = R(0, 0, 1, 1);
    PaintRect(&one);
    EXPECT_EQ(port.At(0, 0), c.rgb) << c.constant;
  }
  // Bytes in memory are A, R, G, B; a component's high byte is its pixel value.
  const RGBColor odd = {0x12FF, 0x3400, 0x56AA};
  RGBForeColor(&odd);
  const Rect one = R(0, 0, 1, 1);
  PaintRect(&one);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(GetPortPixMap(port.port())));
  EXPECT_EQ(p[0], 0xFF);
  EXPECT_EQ(p[1], 0x12);
  EXPECT_EQ(p[2], 0x34);
  EXPECT_EQ(p[3], 0x56);
}

TEST(Pen, StateRoundTripAndPenNormal) {
  TestPort port(4, 4);
  const Pattern gray = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  MoveTo(3, 2);
  PenSize(4, 5);
  PenMode(patXor);
  PenPat(&gray);
  PenState saved;
  // The state is taken after all four settings are changed from their defaults, so that PenNormal
  // has something to undo and SetPenState something to bring back.
  GetPenState(&saved);
  PenNormal();
  Point size;
  GetPortPenSize(port.port(), &size);
  EXPECT_EQ(size.h, 1);
  EXPECT_EQ(size.v, 1);
  EXPECT_EQ(GetPortPenMode(port.port()), patCopy);
  Point location;
  GetPortPenLocation(port.port(), &location);
  EXPECT_EQ(location.h, 3);  // PenNormal leaves the location alone
  SetPenState(&saved);
  GetPortPenSize(port.port(), &size);
  EXPECT_EQ(size.h, 4);
  EXPECT_EQ(size.v, 5);
  EXPECT_EQ(GetPortPenMode(port.port()), patXor);
}

TEST(Ports, NoCurrentPortMakesDrawingANoOp) {
  SetPort(nullptr);
  const Rect r = R(0, 0, 10, 10);
  PaintRect(&r);
  MoveTo(1, 1);
  LineTo(5, 5);
  FrameOval(&r);
  ClipRect(&r);
  ForeColor(redColor);
  // A dummy non-null value: GetPort has to write null over it for the check to pass. The calls
  // before it only need to return without a port to work on.
  GrafPtr current = reinterpret_cast<GrafPtr>(1);
  GetPort(&current);
  EXPECT_EQ(current, nullptr);
}

}  // namespace
