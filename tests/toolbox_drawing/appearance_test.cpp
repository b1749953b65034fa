// Theme drawing state round trips, theme colours, and the theme's pieces
// drawn where they belong and leaving the port as they found it.
#include <gtest/gtest.h>

#include "support/test_port.h"
#include "toolbox/appearance.h"
#include "toolbox/tbhost.h"

namespace {

using namespace tbtest;

// Arguments go top, left, bottom, right, the field order of Rect, while TestPort takes width then
// height. The casts are needed because braces refuse to narrow an int that is not a constant.
Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

bool Same(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Everything a drawing state covers, read through the port accessors.
struct PortSettings {
  // The pen pattern is not among these fields, so equal settings say nothing about it. Tests that
  // care about the pattern paint and look at the pixels.
  Point penLoc, penSize;
  SInt32 penMode;
  RGBColor fore, back;
  SInt16 font, size, mode;
  Style face;
  // Takes a snapshot by value, so it stays as it was when the port changes later and can be
  // compared with a second one.
  static PortSettings Of(CGrafPtr port) {
    PortSettings s;
    GetPortPenLocation(port, &s.penLoc);
    GetPortPenSize(port, &s.penSize);
    s.penMode = GetPortPenMode(port);
    GetPortForeColor(port, &s.fore);
    GetPortBackColor(port, &s.back);
    s.font = GetPortTextFont(port);
    s.size = GetPortTextSize(port);
    s.face = GetPortTextFace(port);
    s.mode = GetPortTextMode(port);
    return s;
  }
  bool operator==(const PortSettings& o) const {
    return penLoc.h == o.penLoc.h && penLoc.v == o.penLoc.v && penSize.h == o.penSize.h && penSize.v == o.penSize.v &&
           penMode == o.penMode && Same(fore, o.fore) && Same(back, o.back) && font == o.font && size == o.size &&
           face == o.face && mode == o.mode;
  }
};

// Works on the current port, so a test makes its TestPort first. It moves each field of
// PortSettings off its plain value, and the six colour channels all differ, so a setting that was
// lost or mixed up shows in the comparison.
void Scramble() {
  const RGBColor fore = {0x1111, 0x2222, 0x3333}, back = {0x4444, 0x5555, 0x6666};
  RGBForeColor(&fore);
  RGBBackColor(&back);
  MoveTo(7, 9);
  PenSize(3, 4);
  PenMode(patXor);
  TextFont(kFontIDCourier);
  TextSize(18);
  TextFace(bold | italic);
  TextMode(srcXor);
}

TEST(ThemeState, SetWithDisposeRestoresWhatGetSaved) {
  TestPort port(20, 20);
  Scramble();
  const PortSettings before = PortSettings::Of(port.port());
  ThemeDrawingState state = nullptr;
  ASSERT_EQ(GetThemeDrawingState(&state), noErr);
  ASSERT_NE(state, nullptr);
  NormalizeThemeDrawingState();
  ForeColor(redColor);
  TextFont(applFont);
  TextSize(9);
  MoveTo(1, 1);
  // Shows that the calls above did change something; otherwise the comparison after the restore
  // would pass even if the restore did nothing.
  EXPECT_FALSE(PortSettings::Of(port.port()) == before);
  // Passing true also disposes the state, so this one gets no dispose call and the variable is
  // free to take a second state below.
  EXPECT_EQ(SetThemeDrawingState(state, true), noErr);
  EXPECT_TRUE(PortSettings::Of(port.port()) == before);
  // The saved pen pattern comes back too: a painted pixel is xor-ed again.
  const Pattern gray = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  // Row 0 is 0xAA, binary 10101010, so side-by-side pixels in it take different colours.
  // Normalizing sets a solid black pattern, which would paint them alike.
  PenPat(&gray);
  ASSERT_EQ(GetThemeDrawingState(&state), noErr);
  NormalizeThemeDrawingState();
  SetThemeDrawingState(state, false);  // kept: may be applied again
  NormalizeThemeDrawingState();
  SetThemeDrawingState(state, false);
  // The restore brought back Scramble's patXor and its 3 by 4 pen. With patCopy the painted pixels
  // show the pattern directly, in the restored foreground and background colours.
  PenMode(patCopy);
  PenSize(1, 1);
  const Rect two = R(0, 0, 1, 2);
  PaintRect(&two);
  EXPECT_NE(port.At(0, 0), port.At(1, 0));
  EXPECT_EQ(DisposeThemeDrawingState(state), noErr);
}

TEST(ThemeState, NormalizeGivesTheThemeDefaultsAndKeepsTheFont) {
  TestPort port(4, 4);
  Scramble();
  EXPECT_EQ(NormalizeThemeDrawingState(), noErr);
  const PortSettings s = PortSettings::Of(port.port());
  EXPECT_EQ(s.penSize.h, 1);
  EXPECT_EQ(s.penSize.v, 1);
  EXPECT_EQ(s.penMode, patCopy);
  EXPECT_TRUE(Same(s.fore, Rgb(kBlack)));
  EXPECT_TRUE(Same(s.back, Rgb(kWhite)));
  EXPECT_EQ(s.mode, srcOr);
  // Font and size are still Scramble's: normalizing resets the pen, colours and text mode but must
  // leave these two.
  EXPECT_EQ(s.font, kFontIDCourier);
  EXPECT_EQ(s.size, 18);
  const Rect all = R(0, 0, 4, 4);
  PaintRect(&all);  // the pen pattern is black again
  EXPECT_EQ(port.CountNot(kBlack), 0);
}

TEST(ThemeState, FailsWithoutAPortAndTakesNull) {
  SetPort(nullptr);
  // Starts as a non-null dummy, so the null check below proves that a failing call clears the
  // output and does not merely leave it alone.
  ThemeDrawingState state = reinterpret_cast<ThemeDrawingState>(1);
  EXPECT_NE(GetThemeDrawingState(&state), noErr);
  EXPECT_EQ(state, nullptr);
  EXPECT_NE(NormalizeThemeDrawingState(), noErr);
  EXPECT_NE(SetThemeDrawingState(nullptr, true), noErr);
  EXPECT_NE(DisposeThemeDrawingState(nullptr), noErr);
  EXPECT_NE(GetThemeDrawingState(nullptr), noErr);
}

TEST(ThemeState, RequestedFailuresChangeNothing) {
  TestPort port(24, 24);
  Scramble();
  const PortSettings before = PortSettings::Of(port.port());
  // The first argument is a mask of calls and the second a count. With a count of 1 both named
  // calls are expected to fail once, so each has its own count and they do not share one.
  TBFailNext(kTBFailGetThemeDrawingState | kTBFailNormalizeThemeDrawingState, 1);
  ThemeDrawingState state = reinterpret_cast<ThemeDrawingState>(1);
  EXPECT_EQ(GetThemeDrawingState(&state), memFullErr);
  EXPECT_EQ(state, nullptr);
  EXPECT_EQ(NormalizeThemeDrawingState(), memFullErr);
  EXPECT_TRUE(PortSettings::Of(port.port()) == before);
  // The failures were used up; the theme's own drawing never fails on them.
  TBFailNext(kTBFailGetThemeDrawingState, 3);
  const Rect sep = R(10, 2, 13, 22);
  EXPECT_EQ(DrawThemeSeparator(&sep, kThemeStateActive), noErr);
  EXPECT_TRUE(PortSettings::Of(port.port()) == before);
  // A count of 0 cancels the failures still waiting. Without it they would hit the next
  // GetThemeDrawingState, which has to succeed here.
  TBFailNext(kTBFailGetThemeDrawingState, 0);
  ASSERT_EQ(GetThemeDrawingState(&state), noErr);
  EXPECT_EQ(NormalizeThemeDrawingState(), noErr);
  DisposeThemeDrawingState(state);
}

TEST(ThemeColours, DialogTextColoursFollowTheActiveState) {
  TestPort port(2, 2);
  RGBColor active, inactive, colour;
  // The theme colour is set as the current port's foreground, so the test reads it back with
  // GetForeColor.
  ASSERT_EQ(SetThemeTextColor(kThemeTextColorDialogActive, 32, true), noErr);
  GetForeColor(&active);
  ASSERT_EQ(SetThemeTextColor(kThemeTextColorDialogInactive, 32, true), noErr);
  GetForeColor(&inactive);
  EXPECT_TRUE(Same(active, Rgb(kBlack)));
  EXPECT_FALSE(Same(inactive, active));
  // A channel runs up to 0xFFFF, so this asks for at least about a quarter of full brightness.
  EXPECT_GT(inactive.red, 0x4000);  // dimmed toward the background
  // A colour the theme does not know is refused and changes nothing.
  EXPECT_EQ(SetThemeTextColor(999, 32, true), paramErr);
  GetForeColor(&colour);
  EXPECT_TRUE(Same(colour, inactive));
  // On a one-bit device the inactive colour is black as well.
  ASSERT_EQ(SetThemeTextColor(kThemeTextColorDialogInactive, 1, false), noErr);
  // The foreground was the dimmed colour until now, so reading black shows that the one-bit call
  // really set it.
  GetForeColor(&colour);
  EXPECT_TRUE(Same(colour, Rgb(kBlack)));
  EXPECT_EQ(SetThemeTextColor(kThemeTextColorWhite, 32, true), noErr);
  GetForeColor(&colour);
  EXPECT_TRUE(Same(colour, Rgb(kWhite)));
}

TEST(ThemeSeparator, AGrooveAtTheTopOrLeftAndNothingElse) {
  for (ThemeDrawState state : {kThemeStateActive, kThemeStateInactive}) {
    TestPort port(24, 24);
    port.Fill(kRed);
    Scramble();
    const PortSettings before = PortSettings::Of(port.port());
    const Rect horizontal = R(10, 2, 13, 22);  // as the separator items ask: 3 high
    EXPECT_EQ(DrawThemeSeparator(&horizontal, state), noErr);
    EXPECT_TRUE(PortSettings::Of(port.port()) == before);
    const uint32_t dark = port.At(2, 10);
    EXPECT_NE(dark, kRed);
    EXPECT_LT(dark & 0xFF, 0xF0u);
    // Right and bottom edges are exclusive, so the groove covers x 2 to 21. Of the three rows
    // asked for, 10 is dark, 11 is white and 12 keeps the red fill.
    for (int x = 2; x < 22; ++x) {
      EXPECT_EQ(port.At(x, 10), dark);
      EXPECT_EQ(port.At(x, 11), kWhite);
      EXPECT_EQ(port.At(x, 12), kRed);
    }
    EXPECT_EQ(port.At(1, 10), kRed);
    EXPECT_EQ(port.At(22, 10), kRed);
    EXPECT_EQ(port.InkBounds(kRed), R(10, 2, 12, 22));
    // Taller than wide, so the groove runs down: column 5 dark, column 6 white. It is drawn after
    // the ink check above because it would widen those bounds.
    const Rect vertical = R(0, 5, 8, 7);
    DrawThemeSeparator(&vertical, state);
    EXPECT_EQ(port.At(5, 3), dark);
    EXPECT_EQ(port.At(6, 3), kWhite);
  }
  TestPort port(24, 24);
  const Rect r = R(10, 2, 13, 22);
  DrawThemeSeparator(&r, kThemeStateActive);
  const uint32_t activeDark = port.At(2, 10);
  DrawThemeSeparator(&r, kThemeStateInactive);
  EXPECT_GT(port.At(2, 10) & 0xFF, activeDark & 0xFF);  // inactive is lighter
}

// What one label callback saw. A fresh one is made for each button drawn, so a count of 1 means
// exactly one call for that button.
struct LabelCall {
  int calls = 0;
  Rect bounds{};
  RGBColor fore{};
};

void RecordLabel(const Rect* bounds, ThemeButtonKind, const ThemeButtonDrawInfo*, UInt32 data, SInt16, Boolean) {
  LabelCall* call = reinterpret_cast<LabelCall*>(uintptr_t(data));
  ++call->calls;
  call->bounds = *bounds;
  // The colour has to be read during the callback, since DrawThemeButton puts the port's own
  // foreground back before it returns.
  GetForeColor(&call->fore);
}

TEST(ThemeButtons, DrawInsideTheirBoundsAndCallTheLabel) {
  struct Case {
    ThemeButtonKind kind;
    ThemeButtonValue value;
  } cases[] = {{kThemePushButton, kThemeButtonOff},
               {kThemeCheckBox, kThemeButtonOn},
               {kThemeRadioButton, kThemeButtonOn},
               {kThemePopupButton, kThemeButtonOff}};
  // Leaves 10 pixels free on each side of a 100 by 40 port, so drawing that spills over the edge
  // lands on red and widens the ink bounds.
  const Rect bounds = R(10, 10, 30, 90);
  for (const Case& c : cases) {
    for (ThemeDrawState state : {kThemeStateActive, kThemeStateInactive}) {
      TestPort port(100, 40);
      port.Fill(kRed);
      Scramble();
      const PortSettings before = PortSettings::Of(port.port());
      LabelCall call;
      const ThemeButtonDrawInfo info{state, c.value, kThemeAdornmentNone};
      ASSERT_EQ(DrawThemeButton(&bounds, c.kind, &info, nullptr, nullptr, RecordLabel, UInt32(uintptr_t(&call))),
                noErr);
      EXPECT_TRUE(PortSettings::Of(port.port()) == before) << "kind " << c.kind;
      const Rect ink = port.InkBounds(kRed);
      EXPECT_GE(ink.left, bounds.left);
      EXPECT_GE(ink.top, bounds.top);
      EXPECT_LE(ink.right, bounds.right);
      EXPECT_LE(ink.bottom, bounds.bottom);
      EXPECT_GT(port.CountNot(kRed), 30) << "kind " << c.kind;
      EXPECT_EQ(call.calls, 1);
      Rect content;
      GetThemeButtonContentBounds(&bounds, c.kind, &info, &content);
      EXPECT_EQ(call.bounds, content);
      Rect inside;
      EXPECT_TRUE(SectRect(&content, &bounds, &inside));
      // The overlap equals the content only when the content lies wholly inside the button.
      EXPECT_EQ(inside, content);
      const bool dimmed = state == kThemeStateInactive;
      // The label's foreground must be black exactly when the button is active; the same line
      // checks both states.
      EXPECT_EQ(Same(call.fore, Rgb(kBlack)), !dimmed) << "kind " << c.kind;
    }
  }
}

TEST(ThemeButtons, ValueDefaultRingAndBadKinds) {
  const Rect bounds = R(10, 10, 30, 90);
  // Each call draws on a new port with the same bounds, so two results differ only through the
  // kind, value or adornment passed in.
  auto Draw = [&](ThemeButtonKind kind, ThemeButtonValue value, ThemeButtonAdornment adornment) {
    TestPort port(100, 40);
    const ThemeButtonDrawInfo info{kThemeStateActive, value, adornment};
    DrawThemeButton(&bounds, kind, &info, nullptr, nullptr, nullptr, 0);
    return std::make_pair(port.Picture(), port.InkBounds());
  };
  for (ThemeButtonKind kind : {kThemeCheckBox, kThemeRadioButton})
    EXPECT_NE(Draw(kind, kThemeButtonOn, 0).first, Draw(kind, kThemeButtonOff, 0).first);
  // The default ring lies outside the button, which keeps its size.
  const Rect ring = Draw(kThemePushButton, kThemeButtonOff, kThemeAdornmentDefault).second;
  const Rect plain = Draw(kThemePushButton, kThemeButtonOff, 0).second;
  EXPECT_EQ(plain, bounds);
  // The ring reaches 3 pixels past the button on each side: 10 - 3 = 7 at the top and left, 30 + 3
  // = 33 at the bottom, 90 + 3 = 93 at the right.
  EXPECT_EQ(ring, R(7, 7, 33, 93));
  TestPort port(10, 10);
  const ThemeButtonDrawInfo info{kThemeStateActive, 0, 0};
  EXPECT_EQ(DrawThemeButton(&bounds, 77, &info, nullptr, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(DrawThemeButton(&bounds, kThemePushButton, nullptr, nullptr, nullptr, nullptr, 0), paramErr);
}

TEST(ThemeFrames, EditFrameAndFocusRingSitOutsideTheField) {
  TestPort port(40, 30);
  port.Fill(kRed);
  const Rect field = R(10, 10, 20, 30);
  DrawThemeEditTextFrame(&field, kThemeStateActive);
  // The frame is one pixel wide and just outside the field, so 10, 10, 20, 30 becomes 9, 9, 21,
  // 31.
  EXPECT_EQ(port.InkBounds(kRed), R(9, 9, 21, 31));
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 30; ++x) ASSERT_EQ(port.At(x, y), kRed);
  const uint32_t frame = port.At(9, 9);
  DrawThemeFocusRect(&field, true);
  // The ring adds two more pixels outside the frame. On the left, columns 7 and 8 are ring, 9 is
  // frame and the field begins at 10.
  EXPECT_EQ(port.InkBounds(kRed), R(7, 7, 23, 33));
  EXPECT_EQ(port.At(9, 9), frame);  // the ring leaves the frame alone
  const uint32_t focus = port.At(7, 7);
  EXPECT_NE(focus, frame);
  const RGBColor white = Rgb(kWhite);
  // Removing the ring fills with the port's background colour, so it is set to a known white
  // before the pixels are compared.
  RGBBackColor(&white);
  DrawThemeFocusRect(&field, false);  // removing the ring paints the background
  EXPECT_EQ(port.At(7, 7), kWhite);
  EXPECT_EQ(port.At(8, 15), kWhite);
  EXPECT_EQ(port.At(9, 9), frame);
}

void RecordTitle(const Rect* bounds, SInt16, Boolean, UInt32 data) {
  *reinterpret_cast<Rect*>(uintptr_t(data)) = *bounds;
}

TEST(ThemeFrames, WindowFrameSurroundsTheContent) {
  TestPort port(120, 80);
  port.Fill(kRed);
  const Rect content = R(30, 10, 70, 110);
  Rect structure;
  GetThemeWindowStructureBounds(kThemeDocumentWindow, &content, nullptr, &structure);
  // A document window adds 30 - 7 = 23 pixels above the content for the title bar and one pixel on
  // each other side. The drawn ink must match this computed rectangle exactly.
  EXPECT_EQ(structure, R(7, 9, 71, 111));
  // Starts empty. An empty rectangle overlaps nothing, so the SectRect check below fails if the
  // title callback is never called.
  Rect title{};
  DrawThemeWindowFrame(kThemeDocumentWindow, &content, kThemeStateActive, nullptr, kThemeWindowHasTitleText,
                       RecordTitle, UInt32(uintptr_t(&title)));
  EXPECT_EQ(port.InkBounds(kRed), structure);
  for (int y = content.top; y < content.bottom; ++y)
    for (int x = content.left; x < content.right; ++x) ASSERT_EQ(port.At(x, y), kRed);
  Rect inBar;
  EXPECT_TRUE(SectRect(&title, &structure, &inBar));
  EXPECT_EQ(inBar, title);
  EXPECT_LE(title.bottom, content.top);
  Rect dialog;
  GetThemeWindowStructureBounds(kThemeDialogWindow, &content, nullptr, &dialog);
  // The border is 3 pixels on each side: 30 - 3 = 27, 10 - 3 = 7, 70 + 3 = 73 and 110 + 3 = 113.
  EXPECT_EQ(dialog, R(27, 7, 73, 113));  // no title bar, a thick border
}

}  // namespace
