// The Dialog Manager's core: a dialog is a window of the Window Manager,
// its port a real port that draws and reaches the screen, its reference
// constant its window's, and its disposal that of its window.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolbox/appearance.h"
#include "toolbox/dialogs.h"
#include "toolbox/qdoffscreen.h"
#include "toolbox/tbhost.h"

namespace {

// Takes ints so that callers can pass sums and differences without casts; each is narrowed to
// SInt16, so the values must fit 16 bits. The order is top, left, bottom, right.
Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

std::string Text(const Rect& r) {
  return "{" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " + std::to_string(r.bottom) + ", " +
         std::to_string(r.right) + "}";
}

// A Pascal string holds its length in byte 0 and its characters from byte 1, with no terminator
// needed.
std::string PText(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s) + 1, s[0]); }

// 0xRRGGBB of the pixel at buffer column x, row y of a port.
uint32_t PixelAt(CGrafPtr port, int x, int y) {
  // Four bytes a pixel: the first is skipped, then come red, green and blue. Nothing checks the
  // range, so x and y must lie inside the port's buffer. Column 20 of row 10 is read at 10 *
  // rowBytes + 80.
  PixMapHandle pm = GetPortPixMap(port);
  const uint8_t* p =
      reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm)) + ptrdiff_t(y) * GetPixRowBytes(pm) + ptrdiff_t(x) * 4;
  return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF;

// The first byte, 5, is the length of "Setup"; the two must change together.
const unsigned char kTitle[] =
    "\x05"
    "Setup";

// Dialogs and windows a test makes, given back at its end whatever happens.
class Dialogs : public ::testing::Test {
 protected:
  // A null result is returned but not recorded, so a test can expect a refusal and TearDown still
  // gets only real dialogs.
  DialogRef Make(const Rect& bounds, bool visible = true, SInt32 refCon = 0, ConstStr255Param title = kTitle) {
    DialogRef d = TBNewDialog(&bounds, title, visible, refCon);
    if (d) dialogs_.push_back(d);
    return d;
  }
  // The -1 passed as the window behind puts the new window in front of all others.
  WindowRef MakeWindow(const Rect& bounds) {
    WindowRef w = NewCWindow(nullptr, &bounds, kTitle, true, documentProc, reinterpret_cast<WindowRef>(-1), false, 0);
    if (w) windows_.push_back(w);
    return w;
  }
  // For a test that gives the dialog back itself.
  void Forget(DialogRef d) { dialogs_.erase(std::find(dialogs_.begin(), dialogs_.end(), d)); }
  // Runs after a failed assertion too. The current port is cleared last, so the next test does not
  // start with a port left by this one.
  void TearDown() override {
    for (DialogRef d : dialogs_) DisposeDialog(d);
    for (WindowRef w : windows_) DisposeWindow(w);
    SetPort(nullptr);
  }
  // Starts from a value that is neither null nor a real port, so a GetPort that wrote nothing
  // could not pass for "no current port".
  static GrafPtr Current() {
    GrafPtr port = reinterpret_cast<GrafPtr>(1);
    GetPort(&port);
    return port;
  }

 private:
  // Whatever is still listed here is disposed by TearDown, so a test that disposes a dialog itself
  // calls Forget first.
  std::vector<DialogRef> dialogs_;
  std::vector<WindowRef> windows_;
};

struct Shape {
  Rect bounds;
  bool visible;
  const unsigned char* title;  // NULL: untitled
};

TEST_F(Dialogs, TheWindowAndItsPortLeadBackToTheDialog) {
  const Shape shapes[] = {
      {R(50, 100, 250, 400), true, kTitle},
      {R(-20, -30, 10, 40), false, kTitle},  // partly off the screen
      {R(300, 10, 301, 11), true, nullptr},  // one pixel
  };
  std::vector<DialogRef> made;
  for (const Shape& s : shapes) {
    SCOPED_TRACE("bounds " + Text(s.bounds));
    DialogRef d = Make(s.bounds, s.visible, 0, s.title);
    ASSERT_NE(d, nullptr);
    made.push_back(d);
    WindowRef w = GetDialogWindow(d);
    ASSERT_NE(w, nullptr);
    // The two reference types are unrelated, so they can only be compared as void pointers.
    EXPECT_NE(static_cast<void*>(w), static_cast<void*>(d)) << "a dialog is not its window";
    EXPECT_EQ(GetDialogFromWindow(w), d);
    CGrafPtr port = GetDialogPort(d);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port, GetWindowPort(w));
    EXPECT_EQ(GetWindowFromPort(port), w);

    Rect r;
    ASSERT_EQ(GetWindowBounds(w, kWindowContentRgn, &r), noErr);
    EXPECT_EQ(Text(r), Text(s.bounds));
    GetPortBounds(port, &r);
    // The bounds asked for are the content in global coordinates, while the port starts at 0, 0:
    // {50, 100, 250, 400} gives {0, 0, 200, 300}.
    EXPECT_EQ(Text(r), Text(R(0, 0, s.bounds.bottom - s.bounds.top, s.bounds.right - s.bounds.left)));
    Rect structure, movable;
    ASSERT_EQ(GetWindowBounds(w, kWindowStructureRgn, &structure), noErr);
    // The expected frame is computed by the theme from the same content bounds, so no frame widths
    // are written into the test.
    GetThemeWindowStructureBounds(kThemeMovableDialogWindow, &s.bounds, nullptr, &movable);
    EXPECT_EQ(Text(structure), Text(movable)) << "a movable modal dialog's frame";
    EXPECT_LT(structure.top, s.bounds.top) << "with a title bar to move it by";

    Str255 title;
    GetWTitle(w, title);
    EXPECT_EQ(PText(title), s.title ? PText(s.title) : std::string());
    EXPECT_EQ(IsWindowVisible(w), s.visible);
    EXPECT_EQ(IsWindowHilited(w), s.visible) << "a visible new dialog is the active window";
    if (s.visible) {
      EXPECT_EQ(FrontWindow(), w);
    }
  }
  // Each dialog keeps its own window while the others live.
  for (std::size_t k = 0; k < made.size(); ++k) {
    EXPECT_EQ(GetDialogFromWindow(GetDialogWindow(made[k])), made[k]);
    // Each pair is compared once, with j starting past k.
    for (std::size_t j = k + 1; j < made.size(); ++j) EXPECT_NE(GetDialogWindow(made[k]), GetDialogWindow(made[j]));
  }
  WindowRef plain = MakeWindow(R(10, 10, 60, 60));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(GetDialogFromWindow(plain), nullptr) << "a plain window is no dialog's";
}

TEST_F(Dialogs, SetPortDialogPortMakesTheDialogsPortCurrentAndDrawable) {
  WindowRef other = MakeWindow(R(20, 20, 80, 80));
  DialogRef d = Make(R(100, 200, 180, 320));
  ASSERT_NE(other, nullptr);
  ASSERT_NE(d, nullptr);
  // Another port is made current first, so that the next call has something to change.
  SetPortWindowPort(other);
  SetPortDialogPort(d);
  EXPECT_EQ(Current(), GetDialogPort(d));

  // Local coordinates start at the content's top-left corner.
  Point p{100 + 10, 200 + 20};
  // A Point is given as v, h. The content starts at v 100, h 200, so global {110, 220} becomes v
  // 10, h 20.
  GlobalToLocal(&p);
  EXPECT_EQ(p.h, 20);
  EXPECT_EQ(p.v, 10);

  ForeColor(redColor);
  const Rect paint = R(10, 20, 30, 50);
  // Right and bottom are outside the painted area: columns 20 to 49 and rows 10 to 29 turn red.
  // The pixels below sit on both sides of those edges, so 49, 29 is red while 50, 29 and 20, 30
  // stay white.
  PaintRect(&paint);
  CGrafPtr port = GetDialogPort(d);
  const struct {
    int x, y;
    uint32_t rgb;
  } pixels[] = {{20, 10, kRed}, {49, 29, kRed}, {19, 10, kWhite}, {50, 29, kWhite}, {20, 30, kWhite}, {0, 0, kWhite}};
  for (const auto& px : pixels) EXPECT_EQ(PixelAt(port, px.x, px.y), px.rgb) << "at " << px.x << ", " << px.y;
  EXPECT_EQ(PixelAt(GetWindowPort(other), 0, 0), kWhite) << "the other window's port is untouched";

  // The dialog's window is on the screen with the others.
  TBRenderScreen();
  CGrafPtr screen = TBGetScreenPort();
  // Screen positions are the dialog's left 200 and top 100 plus the local point, x before y.
  EXPECT_EQ(PixelAt(screen, 200 + 20, 100 + 10), kRed);
  EXPECT_EQ(PixelAt(screen, 200 + 49, 100 + 29), kRed);
  EXPECT_EQ(PixelAt(screen, 200 + 50, 100 + 29), kWhite);
  EXPECT_EQ(Current(), GetDialogPort(d)) << "rendering keeps the current port";
}

TEST_F(Dialogs, TheRefConIsTheDialogWindowsOwn) {
  // The extremes and a value with the top bit set show that all 32 bits are kept, sign included.
  const SInt32 values[] = {0, 1, -1, INT32_MIN, INT32_MAX, SInt32(0xCAFEF00D)};
  DialogRef neighbour = Make(R(0, 0, 20, 20), true, 99);
  ASSERT_NE(neighbour, nullptr);
  for (SInt32 value : values) {
    SCOPED_TRACE("refCon " + std::to_string(value));
    DialogRef d = Make(R(40, 40, 90, 140), true, value);
    ASSERT_NE(d, nullptr);
    WindowRef w = GetDialogWindow(d);
    EXPECT_EQ(GetWRefCon(w), value);
    // The complement differs from the value in every bit, so a write that did not arrive cannot go
    // unnoticed. The neighbour's 99 shows that the write stayed in its own window.
    SetWRefCon(w, ~value);
    EXPECT_EQ(GetWRefCon(GetDialogWindow(d)), ~value);
    EXPECT_EQ(GetWRefCon(GetDialogWindow(neighbour)), 99);
  }
}

TEST_F(Dialogs, DisposalLeavesNoPortDanglingAndTheWindowBehindActive) {
  // Made before the dialogs, so it lies behind each of them and is the one to become active when
  // they go.
  WindowRef back = MakeWindow(R(30, 30, 130, 230));
  ASSERT_NE(back, nullptr);

  // Given back by DisposeDialog, or by DisposeWindow of its window.
  for (bool throughWindow : {false, true}) {
    SCOPED_TRACE(throughWindow ? "DisposeWindow" : "DisposeDialog");
    DialogRef d = Make(R(60, 60, 160, 260));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(IsWindowHilited(back));
    SetPortDialogPort(d);
    // Taken off the list before the disposal, or TearDown would dispose it again.
    Forget(d);
    if (throughWindow)
      DisposeWindow(GetDialogWindow(d));
    else
      DisposeDialog(d);
    EXPECT_EQ(Current(), nullptr) << "the dialog's port was current";
    EXPECT_EQ(FrontWindow(), back);
    EXPECT_TRUE(IsWindowHilited(back));
    WindowRef hit = nullptr;
    // The point is v 150, h 250: inside the dialog's content, which ended at 160, 260, but outside
    // that of the back window, which ends at 130, 230. Only a leftover of the dialog could be hit
    // there.
    EXPECT_EQ(FindWindow(Point{150, 250}, &hit), inDesk) << "nothing left where the dialog was";
    // Given back a second time, before anything new is made: nothing moves.
    DisposeDialog(d);
    EXPECT_EQ(FrontWindow(), back);
  }

  // A port that is not the dialog's stays current.
  DialogRef d = Make(R(60, 60, 160, 260));
  ASSERT_NE(d, nullptr);
  SetPortWindowPort(back);
  Forget(d);
  DisposeDialog(d);
  EXPECT_EQ(Current(), GetWindowPort(back));
}

TEST_F(Dialogs, NullArgumentsAndRefusedBounds) {
  EXPECT_EQ(GetDialogWindow(nullptr), nullptr);
  EXPECT_EQ(GetDialogFromWindow(nullptr), nullptr);
  EXPECT_EQ(GetDialogPort(nullptr), nullptr);

  DialogRef d = Make(R(40, 40, 140, 240));
  ASSERT_NE(d, nullptr);
  SetPortDialogPort(d);
  // A null dialog leaves the current port alone; it does not clear it.
  SetPortDialogPort(nullptr);
  EXPECT_EQ(Current(), GetDialogPort(d));
  DisposeDialog(nullptr);
  EXPECT_EQ(Current(), GetDialogPort(d));
  EXPECT_EQ(FrontWindow(), GetDialogWindow(d));

  EXPECT_EQ(TBNewDialog(nullptr, kTitle, true, 0), nullptr);
  // In turn: no height, since top equals bottom; bottom and right before top and left; and a width
  // of 5000, which is refused although the rectangle is not empty.
  const Rect refused[] = {R(10, 10, 10, 50), R(50, 50, 10, 10), R(0, 0, 10, 5000)};
  for (const Rect& r : refused) {
    SCOPED_TRACE("bounds " + Text(r));
    // Goes through Make, so that a dialog created against expectation is still disposed at the
    // end.
    EXPECT_EQ(Make(r), nullptr);
    EXPECT_EQ(FrontWindow(), GetDialogWindow(d)) << "no window was added";
    EXPECT_TRUE(IsWindowHilited(GetDialogWindow(d)));
  }
}

}  // namespace
