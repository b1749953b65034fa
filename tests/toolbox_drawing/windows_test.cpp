// The minimal Window Manager: ports, places on the virtual screen, order,
// hilite state, and the composed screen.
#include <gtest/gtest.h>

#include <string.h>

#include "support/test_port.h"
#include "toolbox/events.h"
#include "toolbox/macwindows.h"
#include "toolbox/tbhost.h"

namespace {

using namespace tbtest;

Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

// A Pascal string: the first byte is the length, 10. The literal is split because a hex escape
// takes every hex digit after it, and "A" and "b" would be read as part of it.
const unsigned char kTitle[] =
    "\x0A"
    "Absorbance";

// Windows a test makes, disposed at its end whatever happens.
class Windows : public ::testing::Test {
 protected:
  // Passing -1 as the window to go behind puts the new one in front of all others. A refused
  // window is returned as null and not recorded, so TearDown disposes only real ones.
  WindowRef Make(const Rect& bounds, bool visible = true, SInt16 proc = documentProc) {
    WindowRef w = NewCWindow(nullptr, &bounds, kTitle, visible, proc, reinterpret_cast<WindowRef>(-1), false, 0);
    if (w) made_.push_back(w);
    return w;
  }
  // Call this before a test disposes a window itself, or TearDown would dispose it a second time.
  // The window must be one that Make recorded, since erase needs a valid position.
  void Forget(WindowRef w) { made_.erase(std::find(made_.begin(), made_.end(), w)); }
  void TearDown() override {
    for (WindowRef w : made_) DisposeWindow(w);
    SetPort(nullptr);
  }

 private:
  std::vector<WindowRef> made_;
};

TEST_F(Windows, PortBoundsRefConTitleAndDisposal) {
  WindowRef w = Make(R(50, 100, 250, 400));
  ASSERT_NE(w, nullptr);
  CGrafPtr port = GetWindowPort(w);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(GetWindowFromPort(port), w);
  Rect bounds;
  GetWindowPortBounds(w, &bounds);
  // Port bounds are local and start at 0, 0: 250 - 50 = 200 high, 400 - 100 = 300 wide. The
  // content region below is the same area in global coordinates.
  EXPECT_EQ(bounds, R(0, 0, 200, 300));
  GetWindowBounds(w, kWindowContentRgn, &bounds);
  EXPECT_EQ(bounds, R(50, 100, 250, 400));
  EXPECT_EQ(GetPixDepth(GetPortPixMap(port)), 32);
  EXPECT_TRUE(IsPortColor(port));
  // The top bit is set, so the value is negative as SInt32 and must come back with all 32 bits
  // intact.
  SetWRefCon(w, SInt32(0xCAFEF00D));
  EXPECT_EQ(GetWRefCon(w), SInt32(0xCAFEF00D));
  Str255 title;
  GetWTitle(w, title);
  // sizeof counts the literal's closing zero; without it, the length byte and ten characters are
  // compared.
  EXPECT_EQ(memcmp(title, kTitle, sizeof kTitle - 1), 0);
  SetPortWindowPort(w);
  GrafPtr current;
  GetPort(&current);
  EXPECT_EQ(current, port);
  Forget(w);
  DisposeWindow(w);  // the current port goes with it
  GetPort(&current);
  EXPECT_EQ(current, nullptr);
  DisposeWindow(nullptr);
  EXPECT_EQ(GetWindowFromPort(nullptr), nullptr);
}

TEST_F(Windows, RefusedBounds) {
  // In turn: no height, edges the wrong way round, and a width of 5000.
  const Rect bad[] = {R(10, 10, 10, 50), R(50, 50, 10, 10), R(0, 0, 10, 5000)};
  for (const Rect& r : bad) EXPECT_EQ(Make(r), nullptr);
  int storage[64];
  const Rect ok = R(0, 0, 10, 10);
  EXPECT_EQ(NewCWindow(storage, &ok, kTitle, true, 0, nullptr, false, 0), nullptr);
  // Starts non-null so that the null check below proves the failed call cleared it.
  WindowRef out = reinterpret_cast<WindowRef>(1);
  EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bad[0], &out), paramErr);
  EXPECT_EQ(out, nullptr);
}

TEST_F(Windows, HiliteFollowsSelectionAndVisibility) {
  WindowRef back = Make(R(40, 40, 140, 240));
  EXPECT_TRUE(IsWindowHilited(back));
  WindowRef front = Make(R(60, 60, 160, 260));
  EXPECT_EQ(FrontWindow(), front);
  EXPECT_TRUE(IsWindowHilited(front));
  EXPECT_FALSE(IsWindowHilited(back)) << "one active window: the new front one";
  SelectWindow(back);
  EXPECT_EQ(FrontWindow(), back);
  EXPECT_TRUE(IsWindowHilited(back));
  EXPECT_FALSE(IsWindowHilited(front));
  HiliteWindow(front, true);  // the host may hilite any window itself
  EXPECT_TRUE(IsWindowHilited(front));
  // Cleared again so that the hilite expected after HideWindow can only come from hiding the
  // window in front.
  HiliteWindow(front, false);
  HideWindow(back);
  EXPECT_FALSE(IsWindowVisible(back));
  EXPECT_FALSE(IsWindowHilited(back));
  EXPECT_EQ(FrontWindow(), front);
  EXPECT_TRUE(IsWindowHilited(front));
  WindowRef hidden = Make(R(0, 0, 10, 10), false);
  EXPECT_FALSE(IsWindowHilited(hidden));
  EXPECT_FALSE(IsWindowHilited(nullptr));
  // Disposing the front window makes the one behind it the active one.
  ShowWindow(back);
  // Puts back in front and leaves front unhilited, so the last check shows the effect of the
  // disposal.
  SelectWindow(back);
  EXPECT_FALSE(IsWindowHilited(front));
  Forget(back);
  DisposeWindow(back);
  EXPECT_EQ(FrontWindow(), front);
  EXPECT_TRUE(IsWindowHilited(front));
}

TEST_F(Windows, GlobalAndLocalCoordinatesAndTheMouse) {
  WindowRef w = Make(R(50, 100, 250, 400));
  SetPortWindowPort(w);
  Point p{60, 110};  // global v 60, h 110
  GlobalToLocal(&p);
  EXPECT_EQ(p.h, 10);
  EXPECT_EQ(p.v, 10);
  // The arguments are h, then v. The content's top-left now reads h -5, v 20, so global h 110
  // becomes 110 - 100 - 5 = 5 and v 60 becomes 60 - 50 + 20 = 30.
  SetOrigin(-5, 20);
  p = Point{60, 110};
  GlobalToLocal(&p);
  EXPECT_EQ(p.h, 5);
  EXPECT_EQ(p.v, 30);
  LocalToGlobal(&p);
  EXPECT_EQ(p.h, 110);
  EXPECT_EQ(p.v, 60);
  TBSetMouseLocation(Point{70, 150});
  Point mouse;
  GetMouse(&mouse);
  EXPECT_EQ(mouse.h, 150 - 100 - 5);
  EXPECT_EQ(mouse.v, 70 - 50 + 20);
  // The mouse keeps its global place and the port its origin; only the window's offset of 100
  // drops out.
  MoveWindow(w, 0, 0, false);
  GetMouse(&mouse);
  EXPECT_EQ(mouse.h, 150 - 5);
  Point far{32000, 32000};
  LocalToGlobal(&far);  // saturates rather than wrapping
  // This one still fits in 16 bits: 32000 - 20 with the window at 0, 0. The clamp is reached
  // below, where 32767 + 32768 would be 65535.
  EXPECT_EQ(far.v, 31980);
  SetOrigin(-32768, -32768);
  far = Point{32767, 32767};
  LocalToGlobal(&far);
  EXPECT_EQ(far.h, 32767);
}

TEST_F(Windows, FindWindowNamesTheParts) {
  const Rect bounds = R(100, 100, 200, 300);
  // Made directly because Make passes false for the go-away box, which this test needs. The window
  // is not in made_, so the test disposes it itself.
  WindowRef w = NewCWindow(nullptr, &bounds, kTitle, true, documentProc, reinterpret_cast<WindowRef>(-1), true, 0);
  ASSERT_NE(w, nullptr);
  WindowRef hit = nullptr;
  EXPECT_EQ(FindWindow(Point{150, 150}, &hit), inContent);
  EXPECT_EQ(hit, w);
  // Both points are ten pixels above the content, in the title bar; only the one near its left end
  // hits the go-away box.
  EXPECT_EQ(FindWindow(Point{90, 200}, &hit), inDrag);
  EXPECT_EQ(FindWindow(Point{90, 110}, &hit), inGoAway);
  EXPECT_EQ(FindWindow(Point{10, 10}, &hit), inDesk);
  EXPECT_EQ(hit, nullptr);
  DisposeWindow(w);
}

TEST_F(Windows, TheScreenShowsFramesAndContentInOrder) {
  // TearDown does not reset the screen size, so the test sets another at its end.
  ASSERT_EQ(TBSetScreenSize(320, 240), noErr);
  WindowRef back = Make(R(40, 20, 140, 220));
  WindowRef front = Make(R(100, 120, 200, 300));
  // front comes last and so stays the current port, which the check after rendering relies on.
  for (WindowRef w : {back, front}) {
    SetPortWindowPort(w);
    ForeColor(w == back ? redColor : blueColor);
    Rect all;
    GetWindowPortBounds(w, &all);
    PaintRect(&all);
  }
  TBRenderScreen();
  CGrafPtr screen = TBGetScreenPort();
  const uint8_t* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(GetPortPixMap(screen)));
  const int rowBytes = GetPixRowBytes(GetPortPixMap(screen));
  // The address and stride are captured once, so the read after the second TBRenderScreen relies
  // on the screen buffer staying in place.
  auto At = [&](int x, int y) {
    const uint8_t* p = base + y * rowBytes + x * 4;
    return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  EXPECT_EQ(At(20, 40), kRed);
  // The last content row of the back window, just left of the front one, which starts at column
  // 120.
  EXPECT_EQ(At(115, 139), kRed);
  EXPECT_EQ(At(150, 120), kBlue);  // the front window covers the back one
  EXPECT_EQ(At(299, 199), kBlue);
  const uint32_t desktop = At(5, 5);
  EXPECT_NE(desktop, kRed);
  EXPECT_NE(At(19, 60), desktop);   // the back window's border
  EXPECT_NE(At(100, 30), desktop);  // its title bar
  EXPECT_EQ(At(310, 230), desktop);
  GrafPtr current;
  GetPort(&current);
  EXPECT_EQ(current, GetWindowPort(front));  // rendering keeps the current port
  HideWindow(front);
  TBRenderScreen();
  // Nothing repaints the back window here: its red comes from the pixels its own port kept while
  // covered.
  EXPECT_EQ(At(150, 120), kRed);
  EXPECT_EQ(TBSetScreenSize(0, 10), paramErr);
  ASSERT_EQ(TBSetScreenSize(1024, 768), noErr);
}

}  // namespace
