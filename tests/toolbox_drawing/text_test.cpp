// Text measured against what it draws, fonts and sizes, and the text box's
// wrapping, justification and clipping.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "support/test_port.h"
#include "toolbox/tbhost.h"
#include "toolbox/textedit.h"

namespace {

using namespace tbtest;

Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

std::basic_string<unsigned char> P(const char* s) {
  std::basic_string<unsigned char> out(1, (unsigned char)strlen(s));
  out.append(reinterpret_cast<const unsigned char*>(s), strlen(s));
  return out;
}

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  }
};

// Columns in [left, right) that hold ink in rows [top, bottom).
Rect InkIn(const TestPort& port, const Rect& area) {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (port.At(x, y) != kWhite) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
  if (right < 0) return R(0, 0, 0, 0);
  return R(top, left, bottom, right);
}

TEST_F(Text, WidthIsWhatDrawingAdvances) {
  TestPort port(400, 40);
  const char* samples[] = {"Absorbance", "%T 0.000", "ilililil", "WWWW", "A = 2 - log10(%T)"};
  for (SInt16 size : {9, 12, 18}) {
    TextSize(size);
    for (const char* s : samples) {
      const auto text = P(s);
      int sum = 0;
      for (size_t i = 1; i < text.size(); ++i) sum += CharWidth(text[i]);
      EXPECT_EQ(StringWidth(text.c_str()), sum) << s;
      EXPECT_EQ(TextWidth(text.c_str() + 1, 0, SInt16(text.size() - 1)), sum);
      MoveTo(10, 30);
      DrawString(text.c_str());
      Point pen;
      GetPen(&pen);
      EXPECT_EQ(pen.h, 10 + sum) << s;
    }
  }
}

TEST_F(Text, InkLiesWithinTheMeasuredWidth) {
  for (const char* s : {"Absorbance", "Mean 12.5", "HHHH"}) {
    TestPort port(200, 30);
    TextFont(applFont);
    TextSize(12);
    const auto text = P(s);
    const int w = StringWidth(text.c_str());
    MoveTo(20, 20);
    DrawString(text.c_str());
    const Rect ink = port.InkBounds();
    EXPECT_GE(ink.left, 20) << s;
    EXPECT_LE(ink.right, 20 + w) << s;
    EXPECT_GE(ink.right - ink.left, w - 4) << s;  // side bearings are small
    FontInfo info;
    GetFontInfo(&info);
    EXPECT_GE(ink.top, 20 - info.ascent);
    EXPECT_LE(ink.bottom, 20 + info.descent);
  }
}

TEST_F(Text, CentringByStringWidthCentres) {
  TestPort port(301, 20);
  TextSize(9);
  const auto text = P("HOH HOH");  // symmetric glyphs: ink margins equal
  const int w = StringWidth(text.c_str());
  MoveTo(SInt16((301 - w) / 2), 15);
  DrawString(text.c_str());
  const Rect ink = port.InkBounds();
  EXPECT_LE(std::abs(ink.left - (301 - ink.right)), 1);
}

TEST_F(Text, FontNumbersSizesAndFaces) {
  TestPort port(10, 10);
  const auto text = P("Calibration 100 %T");
  TextFont(applFont);
  TextSize(12);
  const SInt16 appl12 = StringWidth(text.c_str());
  TextSize(0);  // size 0 is the default size, 12
  EXPECT_EQ(StringWidth(text.c_str()), appl12);
  for (SInt16 unknown : {999, -5, 32767}) {
    TextFont(unknown);  // unknown fonts fall back to the application font
    EXPECT_EQ(StringWidth(text.c_str()), appl12) << unknown;
  }
  TextFont(kFontIDMonaco);
  EXPECT_EQ(CharWidth('i'), CharWidth('W'));  // monospaced
  TextFont(applFont);
  TextFace(bold);
  EXPECT_GT(StringWidth(text.c_str()), appl12);
  TextFace(normal);
  TextSize(24);
  EXPECT_GT(StringWidth(text.c_str()), appl12 * 3 / 2);
  FontInfo info;
  TextSize(9);
  GetFontInfo(&info);
  EXPECT_GE(info.ascent, 7);
  EXPECT_GE(info.descent, 1);
  EXPECT_LE(info.ascent + info.descent, 14);
  EXPECT_EQ(GetPortTextFont(port.port()), applFont);
  EXPECT_EQ(GetPortTextSize(port.port()), 9);
}

TEST_F(Text, DrawnInTheForegroundColourAndClipped) {
  TestPort port(60, 20);
  const RGBColor red = Rgb(kRed);
  RGBForeColor(&red);
  TextSize(14);
  MoveTo(2, 15);
  DrawString(P("IIII").c_str());
  int strong = 0, other = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      const uint32_t c = port.At(x, y);
      if ((c >> 16) == 0xFF && ((c >> 8) & 0xFF) < 0x80) ++strong;
      // Partial coverage mixes red into white: green and blue drop together.
      else if (c != kWhite && ((c >> 16) != 0xFF || ((c >> 8) & 0xFF) != (c & 0xFF)))
        ++other;
    }
  EXPECT_GT(strong, 20);
  EXPECT_EQ(other, 0);

  port.Fill(kWhite);
  const Rect clip = R(0, 0, 20, 10);
  ClipRect(&clip);
  MoveTo(2, 15);
  DrawString(P("WWWWWWW").c_str());
  const Rect ink = port.InkBounds();
  EXPECT_GT(ink.right, 0);
  EXPECT_LE(ink.right, 10);
}

TEST_F(Text, TextModes) {
  const auto text = P("HH");
  TextSize(12);
  FontInfo info;
  // srcCopy paints the text's cell (its width, ascent to descent) in the
  // background colour; srcOr leaves the background as it is.
  for (SInt16 mode : {srcOr, srcCopy}) {
    TestPort port(40, 20);
    port.Fill(kRed);
    GetFontInfo(&info);
    const RGBColor blue = Rgb(kBlue);
    RGBBackColor(&blue);
    TextMode(mode);
    MoveTo(5, 15);
    DrawString(text.c_str());
    const int w = StringWidth(text.c_str());
    EXPECT_EQ(port.At(5 + w - 1, 15 - info.ascent) == kBlue, mode == srcCopy) << mode;
    EXPECT_EQ(port.At(5 + w, 15), kRed);
    EXPECT_EQ(port.At(5, 15 + info.descent), kRed);
  }
  // The whole cell, not only some of it: spaces have no ink, so copy mode
  // leaves exactly their cell in the opaque background colour.
  {
    TestPort port(40, 20);
    port.Fill(kRed);
    const RGBColor blue = Rgb(kBlue);
    RGBBackColor(&blue);
    TextMode(srcCopy);
    const auto spaces = P("   ");
    MoveTo(5, 15);
    DrawString(spaces.c_str());
    GetFontInfo(&info);
    const Rect cell = R(15 - info.ascent, 5, 15 + info.descent, 5 + StringWidth(spaces.c_str()));
    EXPECT_EQ(port.InkBounds(kRed), cell);
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x) {
        ASSERT_EQ(port.At(x, y), kBlue) << x << "," << y;
        ASSERT_EQ(port.Alpha(x, y), 0xFF) << x << "," << y;
      }
  }
  // srcXor inverts under the ink: drawing twice restores the pixels.
  TestPort port(40, 20);
  port.Fill(kRed);
  TextMode(srcXor);
  MoveTo(5, 15);
  DrawString(text.c_str());
  EXPECT_GT(port.CountNot(kRed), 10);
  MoveTo(5, 15);
  DrawString(text.c_str());
  EXPECT_EQ(port.CountNot(kRed), 0);
}

TEST_F(Text, LongAndHugeInputStaysInTheBuffer) {
  TestPort port(50, 20);
  Str255 longest;
  longest[0] = 255;
  memset(longest + 1, 'W', 255);
  TextSize(12);
  const SInt16 w = StringWidth(longest);
  EXPECT_EQ(w, 255 * CharWidth('W'));
  MoveTo(-32000, 15);
  DrawString(longest);
  MoveTo(32000, 15);
  DrawString(longest);  // the pen saturates instead of wrapping
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 32767);
  TextSize(32767);   // drawn at the largest supported size, not a gigabyte bitmap
  MoveTo(-30, 200);  // the left stem of a 512-pixel H crosses the port
  DrawChar('H');
  EXPECT_GT(port.CountNot(kWhite), 0);
  TextSize(-3);
  EXPECT_GT(CharWidth('W'), 0);
}

// Lines of ink: row ranges separated by blank rows inside `area`.
std::vector<Rect> InkLines(const TestPort& port, const Rect& area) {
  std::vector<Rect> lines;
  int start = -1;
  for (int y = area.top; y <= area.bottom; ++y) {
    bool ink = false;
    if (y < area.bottom)
      for (int x = area.left; x < area.right && !ink; ++x) ink = port.At(x, y) != kWhite;
    if (ink && start < 0) start = y;
    if (!ink && start >= 0) {
      lines.push_back(InkIn(port, R(start, area.left, y, area.right)));
      start = -1;
    }
  }
  return lines;
}

TEST_F(Text, TextBoxWrapsAtWordsAndJustifies) {
  const char* text = "Drag across the plot to select a range";
  struct Case {
    SInt16 just;
  } cases[] = {{teJustLeft}, {teJustCenter}, {teJustRight}};
  for (const Case& c : cases) {
    TestPort port(200, 100);
    TextFont(applFont);
    TextSize(9);
    const Rect box = R(10, 40, 90, 140);
    TETextBox(text, SInt32(strlen(text)), &box, c.just);
    const std::vector<Rect> lines = InkLines(port, R(0, 0, 100, 200));
    ASSERT_GE(lines.size(), 2u) << "just " << c.just;
    for (const Rect& line : lines) {
      EXPECT_GE(line.left, box.left);
      EXPECT_LE(line.right, box.right);
      if (c.just == teJustLeft) {
        EXPECT_LE(line.left, box.left + 2);
      } else if (c.just == teJustRight) {
        EXPECT_GE(line.right, box.right - 2);
      } else {
        EXPECT_LE(std::abs((line.left - box.left) - (box.right - line.right)), 3);
      }
    }
    // The lines together hold all the text: it was wider than the box.
    EXPECT_GT(StringWidth(P(text).c_str()), box.right - box.left);
  }
}

TEST_F(Text, TextBoxBreaksAtSpacesAndReturns) {
  TestPort port(200, 100);
  TextSize(9);
  const char* text = "aaaa bbbb\rcc";
  // A box just wide enough for "aaaa bbbb" keeps it on one line; the return
  // starts the second line.
  const int wide = TextWidth("aaaa bbbb", 0, 9);
  const Rect box = R(0, 0, 100, SInt16(wide));
  TETextBox(text, SInt32(strlen(text)), &box, teJustLeft);
  EXPECT_EQ(InkLines(port, R(0, 0, 100, 200)).size(), 2u);
  // One pixel narrower and "bbbb" moves down: three lines.
  port.Fill(kWhite);
  const Rect narrower = R(0, 0, 100, SInt16(wide - 1));
  TETextBox(text, SInt32(strlen(text)), &narrower, teJustLeft);
  const auto lines = InkLines(port, R(0, 0, 100, 200));
  ASSERT_EQ(lines.size(), 3u);
  const int a = TextWidth("aaaa", 0, 4);
  EXPECT_LE(lines[0].right, a);
  // A word wider than the box breaks between characters and stays inside.
  port.Fill(kWhite);
  const char* word = "mmmmmmmmmmmmmmmm";
  const Rect slim = R(0, 20, 100, 50);
  TETextBox(word, SInt32(strlen(word)), &slim, teJustLeft);
  const Rect ink = port.InkBounds();
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 50);
  EXPECT_GE(InkLines(port, R(0, 0, 100, 200)).size(), 3u);
}

// A channel's title that wrapped in a one-line static text left the top of
// its second line as a row of stray pixels under the first.
TEST_F(Text, TextBoxDrawsOnlyTheLinesItHoldsWhole) {
  TestPort measure(10, 10);
  TextFont(applFont);
  TextSize(9);
  FontInfo info;
  GetFontInfo(&info);
  const int line = info.ascent + info.descent + info.leading;
  const char* text = "Setting up channel Photometer detector B with a long title";
  const struct {
    int height;
    size_t lines;
  } cases[] = {
      {line / 2, 1},                // shorter than a line: the first, clipped
      {line + info.ascent / 2, 1},  // the second would be cut
      {line + info.ascent + info.descent, 2},
      {3 * line + line / 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    TestPort port(200, 100);
    TextFont(applFont);
    TextSize(9);
    const Rect box = R(10, 10, 10 + c.height, 110);
    TETextBox(text, SInt32(strlen(text)), &box, teJustLeft);
    const std::vector<Rect> lines = InkLines(port, R(0, 0, 100, 200));
    ASSERT_EQ(lines.size(), c.lines);
    for (const Rect& l : lines) EXPECT_LE(l.bottom, box.bottom);
  }
}

TEST_F(Text, TextBoxErasesClipsAndRestoresTheClip) {
  TestPort port(120, 60);
  port.Fill(kRed);
  TextSize(12);
  const char* text = "one two three four five six seven eight nine ten eleven twelve";
  const Rect box = R(10, 10, 40, 110);
  RgnHandle before = NewRgn(), after = NewRgn();
  GetClip(before);
  TETextBox(text, SInt32(strlen(text)), &box, teJustCenter);
  GetClip(after);
  EXPECT_TRUE(EqualRgn(before, after));
  // Everything outside the box is untouched; the box's background is white.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const Point pt{SInt16(y), SInt16(x)};
      if (!PtInRect(pt, &box)) {
        ASSERT_EQ(port.At(x, y), kRed) << x << "," << y;
      }
    }
  EXPECT_EQ(port.At(10, 10), kWhite);
  EXPECT_EQ(port.At(109, 39), kWhite);
  DisposeRgn(before);
  DisposeRgn(after);
  // The status message box of the preview: width w + 6, centred text.
  port.Fill(kWhite);
  const auto msg = P("No selection");
  TextFont(applFont);
  TextSize(9);
  const int w = StringWidth(msg.c_str());
  const Rect status = R(20, 20, 34, SInt16(20 + w + 6));
  TETextBox(msg.c_str() + 1, msg[0], &status, teJustCenter);
  const Rect ink = port.InkBounds();
  EXPECT_GE(ink.left, 23);
  EXPECT_LE(ink.right, 23 + w);
  EXPECT_EQ(InkLines(port, R(0, 0, 60, 120)).size(), 1u);
}

}  // namespace
