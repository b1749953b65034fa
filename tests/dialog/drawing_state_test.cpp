// The drawing-state brackets leave the port as they found it, also when the
// toolbox cannot save a state or a region; CenterRect's odd pixel.
#include "render/drawing_state.h"
#include "dialog_fixture.h"
#include "toolbox/tbhost.h"

namespace {

using DrawingStateTest = DialogTest;

RGBColor ForeNow() {
  RGBColor c;
  GetForeColor(&c);
  return c;
}
RGBColor BackNow() {
  RGBColor c;
  GetBackColor(&c);
  return c;
}
bool Same(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
// GetClip copies into a region the caller owns, so one is made and disposed of here. Only the
// bounding box is returned, which is enough because the clips compared are rectangles.
Rect ClipNow() {
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect bounds;
  GetRegionBounds(clip, &bounds);
  DisposeRgn(clip);
  return bounds;
}

TEST(CenterRect, CentresWithTheOddPixelLeftOverOnTheRight) {
  // The outer rectangle is 100 high and 300 wide. A 14 x 100 inner one gets top 10 + 86 / 2 = 53
  // and left 20 + 200 / 2 = 120. Width 299 leaves one pixel over, on the right. Width 301 is one
  // too wide: half of -1 rounds down to -1, so left is 19, where rounding toward zero would give
  // 20.
  const Rect outer{10, 20, 110, 320};
  const struct {
    Rect inner, expected;
  } cases[] = {
      {{0, 0, 14, 100}, {53, 120, 67, 220}},
      {{0, 0, 14, 299}, {53, 20, 67, 319}},
      {{0, 0, 14, 301}, {53, 19, 67, 320}},
      {{5, 7, 19, 107}, {53, 120, 67, 220}},  // only the size of inner counts
  };
  for (const auto& c : cases) EXPECT_EQ(CenterRect(c.inner, outer), c.expected);
}

TEST_F(DrawingStateTest, DialogTextTakesTheWindowsStateAndPutsTheColourBack) {
  NewState();
  OpenWindow();
  // Red matches neither expected text colour, so a colour that was not set or not put back shows.
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  const struct {
    bool hilited;
    RGBColor text;
  } cases[] = {{true, {0, 0, 0}}, {false, {0x8888, 0x8888, 0x8888}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hilited ? "active" : "inactive");
    // The text colour follows the window's hilite state, so this must come before BeginDialogText.
    HiliteWindow(window, c.hilited);
    ThemeDrawingState slot = nullptr;
    BeginDialogText(dialog, &slot);
    EXPECT_NE(slot, nullptr);
    EXPECT_TRUE(Same(ForeNow(), c.text));
    EndDialogText(&slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(Same(ForeNow(), red));
  }
}

TEST_F(DrawingStateTest, DialogTextWithoutAThemeStateDrawsInThePortsColour) {
  NewState();
  OpenWindow();
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  // Only the next request for a theme state fails. The slot then stays null, and EndDialogText has
  // to accept that and leave the colour alone.
  TBFailNext(kTBFailGetThemeDrawingState, 1);
  ThemeDrawingState slot = nullptr;
  BeginDialogText(dialog, &slot);
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(Same(ForeNow(), red)) << "no text colour is set";
  EndDialogText(&slot);
  EXPECT_TRUE(Same(ForeNow(), red));
}

TEST_F(DrawingStateTest, SavedStateIsNormalAndRestoredOrElseTheBackgroundIsWhiteAndRestored) {
  NewState();
  OpenWindow();
  const RGBColor green{0, 0xFFFF, 0}, blue{0, 0, 0xFFFF}, white{0xFFFF, 0xFFFF, 0xFFFF};
  // 0 stands for a round without a failure; the others fail either taking the state or normalising
  // it after it was taken.
  const UInt32 failures[] = {0, kTBFailGetThemeDrawingState, kTBFailNormalizeThemeDrawingState};
  for (UInt32 failing : failures) {
    SCOPED_TRACE("failing " + std::to_string(failing));
    // Colours and pen size all differ from the normal ones, so each restored value can be told
    // from a default.
    RGBForeColor(&green);
    RGBBackColor(&blue);
    PenSize(3, 3);
    if (failing) TBFailNext(failing, 1);
    DrawingStateSave save;
    SaveDrawingState(&save);
    EXPECT_EQ(save.saveResult != noErr, failing != 0);
    EXPECT_TRUE(Same(BackNow(), white)) << "drawing happens on white either way";
    if (!failing) {
      EXPECT_TRUE(Same(ForeNow(), RGBColor{0, 0, 0}));
    }
    RestoreDrawingState(&save);
    EXPECT_EQ(save.themeState, nullptr);
    EXPECT_TRUE(Same(BackNow(), blue));
    // If no state could be taken, only the background is expected back. If just the normalising
    // failed, the saved state exists and must bring back the pen and the foreground too.
    if (failing != kTBFailGetThemeDrawingState) {
      Point pen;
      GetPortPenSize(GetWindowPort(window), &pen);
      EXPECT_EQ(pen.h, 3);
      EXPECT_TRUE(Same(ForeNow(), green));
    }
    PenNormal();
  }
}

TEST_F(DrawingStateTest, TextBoxClipsToTheItemAndPutsFontSizeAndClipBackEvenWithoutARegion) {
  NewState();
  OpenWindow();
  const Rect item{100, 50, 114, 150};
  // The clip differs from both the item and the whole port, so the three possible results can be
  // told apart afterwards.
  const Rect clip{0, 0, 300, 400};
  for (bool regionAvailable : {true, false}) {
    SCOPED_TRACE(regionAvailable ? "with a region" : "without a region");
    ClipRect(&clip);
    TextFont(kFontIDMonaco);
    TextSize(14);
    TextBoxContext box;
    ClearTextBox(&box);
    SetupTextBox(item, applFont, 9, &box);
    // Armed right before BeginTextBox so that its region request is the one that fails; ClipNow
    // needs a region of its own below.
    if (!regionAvailable) TBFailNext(kTBFailNewRgn, 1);
    Rect r;
    BeginTextBox(&box, &r);
    EXPECT_EQ(r, item);
    EXPECT_EQ(GetPortTextFont(GetWindowPort(window)), applFont);
    EXPECT_EQ(GetPortTextSize(GetWindowPort(window)), 9);
    EXPECT_EQ(ClipNow(), item);
    EraseRect(&clip);
    // This is the full size of the default window, 500 - 40 by 700 - 40. InkBounds reads every
    // pixel of it, so it must not be larger.
    const Rect everything{0, 0, 460, 660};
    PaintRect(&everything);
    EXPECT_EQ(InkBounds(everything, 0xFFFFFF), item) << "drawing stays inside the item";
    EndTextBox(&box);
    EXPECT_EQ(box.savedClip, nullptr);
    EXPECT_EQ(GetPortTextFont(GetWindowPort(window)), kFontIDMonaco);
    EXPECT_EQ(GetPortTextSize(GetWindowPort(window)), 14);
    Rect whole;
    GetPortBounds(GetWindowPort(window), &whole);
    // Without a region the old clip could not be kept, so the port is opened to its full bounds
    // instead of staying clipped to the item.
    EXPECT_EQ(ClipNow(), regionAvailable ? clip : whole);
    EraseRect(&everything);
  }
}

}  // namespace
