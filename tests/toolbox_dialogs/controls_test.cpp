// Buttons, check boxes, radio buttons, popup menus, numeric controls and
// user items under the mouse: what counts as a click, what the value
// becomes, and what the pixels show while the mouse is held.
#include "dialog_fixture.h"
#include "script_source.h"
#include "toolbox/qdoffscreen.h"

namespace tbdialogs {
namespace {

// Checks what dialog items do under the mouse, through both their values and the pixels drawn. Two
// ways of feeding the mouse are used: posted clicks, which SelectAll turns into a list of item
// hits, and a ScriptSource, whose steps are consumed while one DialogSelect call tracks the
// button. The script's onPoll callback looks at the screen in the middle of that call, which a
// test could not do after it returns. Tests share the fixture's dialog d_, made anew from
// description 200 for each of them, so expected values start from what that description gives.
uint32_t PixelAt(CGrafPtr port, Point local) {
  PixMapHandle pm = GetPortPixMap(port);
  // A pixel takes four bytes. The first is left out and the other three are packed high to low, so
  // the result compares directly with 24-bit constants. The point must lie inside the port:
  // nothing here checks it.
  const UInt8* p = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm)) + local.v * GetPixRowBytes(pm) + local.h * 4;
  return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Written in the form PixelAt returns, three bytes with nothing in the top one.
constexpr uint32_t kFace = 0xF8F8F8, kPressed = 0xC4D6F2;

// Holds one open, already drawn dialog. Drawing it first matters because the pixel tests read the
// face of a button before anything has been clicked.
class Controls : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    d_ = Make(200);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use d_ without
    // checking it again.
    ASSERT_NE(d_, nullptr);
    SelectAll();  // drawn by its update event
  }
  // Plays the script through one mouse-down taken by DialogSelect.
  bool Select(DialogItemIndex* hit) {
    // Events ahead of the press are thrown away. If the queue runs dry first, the loop ends as
    // well, and the check after it reports that no mouse-down came.
    EventRecord ev;
    while (GetNextEvent(everyEvent, &ev) && ev.what != mouseDown) {
    }
    EXPECT_EQ(ev.what, mouseDown);
    // Only the press has been taken at this point. The moves and the release of the script are
    // consumed by the tracking inside this call, which returns true when an item counts as hit.
    return DialogSelect(&ev, nullptr, hit);
  }
  // A pixel of the button's face, clear of its label and corners.
  Point FacePixel(DialogItemIndex item) {
    // In the dialog's local coordinates, as PixelAt wants them. Button 1 has its top at 220 and
    // its left at 340, so the pixel is row 224, column 344.
    Rect r;
    TBGetDialogItemRect(d_, item, &r);
    return Point{SInt16(r.top + 4), SInt16(r.left + 4)};
  }
  DialogRef d_ = nullptr;
};

// The same press is ended in two ways. Only the place of the release differs, so that alone
// decides whether the button is reported.
TEST_F(Controls, AButtonCountsOnlyWhenReleasedInside) {
  const Point inside = ItemCenter(d_, 1), outside = Global(d_, Point{5, 5});
  PostMouse(mouseDown, inside);
  PostMouse(mouseUp, outside);
  EXPECT_TRUE(SelectAll().empty()) << "pressed, then released outside";
  PostClick(inside);
  EXPECT_EQ(SelectAll(), std::vector<DialogItemIndex>{1});
  EXPECT_EQ(PixelAt(GetDialogPort(d_), FacePixel(1)), kFace) << "not left pressed";
}

TEST_F(Controls, AButtonShowsPressedOnlyWhileTheMouseIsInside) {
  const Point inside = ItemCenter(d_, 2), outside = Global(d_, Point{5, 5});
  // The callback runs before each step is taken, so a sample shows the result of the step before
  // it. Four steps give four samples: face before the press, pressed before the move out, face
  // before the move back, pressed before the release.
  ScriptSource source;
  source.Press(inside);
  source.MoveTo(outside);
  source.MoveTo(inside);
  source.Release(outside);
  std::vector<uint32_t> seen;
  source.onPoll = [&] { seen.push_back(PixelAt(GetDialogPort(d_), FacePixel(2))); };
  DialogItemIndex hit = 0;
  // The button was pressed at the last sample, yet the release lands outside, so there is no hit.
  EXPECT_FALSE(Select(&hit));
  // Before the press; then after the press, the move out and the move back.
  EXPECT_EQ(seen, (std::vector<uint32_t>{kFace, kPressed, kFace, kPressed}));
  EXPECT_EQ(PixelAt(GetDialogPort(d_), FacePixel(2)), kFace);

  // Flashed by the host: pressed for 8 ticks, then as before.
  const UInt32 start = TickCount();
  // The clock has moved by exactly 8 ticks when the call returns, so the flash is waited out
  // inside it and the button is already restored.
  ASSERT_EQ(TBFlashDialogItem(d_, 2), noErr);
  EXPECT_EQ(TickCount(), start + 8);
  EXPECT_EQ(PixelAt(GetDialogPort(d_), FacePixel(2)), kFace);
  EXPECT_EQ(TBFlashDialogItem(d_, 3), paramErr) << "only push buttons flash";
}

TEST_F(Controls, CheckBoxesToggleAndRadioButtonsOfAGroupExclude) {
  // Item 9 starts checked, so the first click takes it from 1 to 0 and the second back to 1.
  PostClick(ItemCenter(d_, 9));
  EXPECT_EQ(SelectAll(), std::vector<DialogItemIndex>{9});
  EXPECT_EQ(Value(d_, 9), 0);
  PostClick(ItemCenter(d_, 9));
  SelectAll();
  EXPECT_EQ(Value(d_, 9), 1);
  PostMouse(mouseDown, ItemCenter(d_, 9));
  PostMouse(mouseUp, Global(d_, Point{5, 5}));
  EXPECT_TRUE(SelectAll().empty());
  EXPECT_EQ(Value(d_, 9), 1) << "released outside: no toggle";

  // Items 10 and 11 form a group in which 10 starts on. Turning 11 on must clear 10, and a click
  // on the one already on is still reported as a hit although its value does not change.
  PostClick(ItemCenter(d_, 11));
  EXPECT_EQ(SelectAll(), std::vector<DialogItemIndex>{11});
  EXPECT_EQ(Value(d_, 11), 1);
  EXPECT_EQ(Value(d_, 10), 0);
  PostClick(ItemCenter(d_, 11));
  EXPECT_EQ(SelectAll(), std::vector<DialogItemIndex>{11});
  EXPECT_EQ(Value(d_, 11), 1) << "a radio button that is on stays on";

  // Set by the host: the same rules, in range.
  EXPECT_EQ(TBSetDialogItemValue(d_, 10, 1), noErr);
  EXPECT_EQ(Value(d_, 11), 0);
  // A check box ranges from 0 to 1, so 7 is brought down to 1 and the call still succeeds.
  EXPECT_EQ(TBSetDialogItemValue(d_, 9, 7), noErr);
  EXPECT_EQ(Value(d_, 9), 1);
  EXPECT_EQ(TBSetDialogItemValue(d_, 12, 1234), noErr);
  EXPECT_EQ(Value(d_, 12), 1234) << "a user item keeps what it is given";

  // Groups are separate (dialog 201: one group of two).
  DialogRef other = Make(201);
  ASSERT_NE(other, nullptr);
  // Item 5 of this dialog goes off, while item 10 of the first dialog, turned on above, stays on.
  EXPECT_EQ(TBSetDialogItemValue(other, 6, 1), noErr);
  EXPECT_EQ(Value(other, 5), 0);
  EXPECT_EQ(Value(d_, 10), 1) << "another dialog's radio buttons are not touched";
}

TEST_F(Controls, APopupMenuTakesTheItemReleasedOver) {
  const SInt16 count = TBCountPopupMenuItems(d_, 4);
  ASSERT_EQ(count, 3);
  Rect third;
  // These bounds are already global: they are compared with a global point and given to the script
  // without conversion.
  ASSERT_EQ(TBGetPopupMenuItemBounds(d_, 4, 3, &third), noErr);
  Rect popup;
  TBGetDialogItemRect(d_, 4, &popup);
  const Point popupBottom = Global(d_, Point{popup.bottom, popup.left});
  EXPECT_GT(third.top, popupBottom.v) << "the menu opens below the popup";

  ScriptSource source;
  source.Press(ItemCenter(d_, 4));
  source.MoveTo(Center(third));
  source.Release(Center(third));
  // Starts empty, and an empty rectangle contains no point, so the later check passes only if the
  // callback saw another window in front.
  Rect menuBounds = R(0, 0, 0, 0);
  source.onPoll = [&] {
    // Recorded during tracking, because the menu's window is gone by the time Select returns.
    if (FrontWindow() != GetDialogWindow(d_)) GetWindowBounds(FrontWindow(), kWindowContentRgn, &menuBounds);
  };
  DialogItemIndex hit = 0;
  EXPECT_TRUE(Select(&hit));
  EXPECT_EQ(hit, 4);
  // The value is the number of the menu item counted from 1, and the item's text follows it.
  EXPECT_EQ(Value(d_, 4), 3);
  EXPECT_EQ(ItemText(d_, 4), "Raw");
  EXPECT_TRUE(PtInRect(Center(third), &menuBounds)) << "the menu was a window of its own, in front, while open";
  EXPECT_EQ(FrontWindow(), GetDialogWindow(d_)) << "and it is gone";
  EXPECT_TRUE(IsWindowHilited(GetDialogWindow(d_)));

  // Released away from the menu, or over the popup itself: no choice.
  for (Point release : {Global(d_, Point{5, 5}), ItemCenter(d_, 4)}) {
    ScriptSource again;
    again.Press(ItemCenter(d_, 4));
    Rect first;
    TBGetPopupMenuItemBounds(d_, 4, 1, &first);
    // The mouse passes over item 1 before the release. The value staying at 3 shows that passing
    // over an item chooses nothing.
    again.MoveTo(Center(first));
    again.Release(release);
    EXPECT_FALSE(Select(&hit));
    EXPECT_EQ(Value(d_, 4), 3);
  }
  // The menu has three items, so 4 and 0 are the first numbers outside on either side.
  EXPECT_EQ(TBGetPopupMenuItemBounds(d_, 4, 4, &third), paramErr);
  EXPECT_EQ(TBGetPopupMenuItemBounds(d_, 4, 0, &third), paramErr);
  EXPECT_EQ(TBGetPopupMenuItemBounds(d_, 6, 1, &third), paramErr) << "not a popup";
}

TEST_F(Controls, ANumericControlStepsPerClickAndRepeatsWhileHeld) {
  Rect up, down, value;
  ASSERT_EQ(TBGetDialogItemPartBounds(d_, 6, kTBPartUpArrow, &up), noErr);
  ASSERT_EQ(TBGetDialogItemPartBounds(d_, 6, kTBPartDownArrow, &down), noErr);
  ASSERT_EQ(TBGetDialogItemPartBounds(d_, 6, kTBPartValue, &value), noErr);
  EXPECT_LT(value.right, up.left) << "the arrows sit beside the value";
  EXPECT_EQ(up.bottom, down.top);
  // The up rectangle is passed here and used again for the clicks below, so the failing call has
  // to leave it as it was.
  EXPECT_EQ(TBGetDialogItemPartBounds(d_, 4, kTBPartUpArrow, &up), paramErr);

  ASSERT_EQ(Value(d_, 6), 2);
  PostClick(Global(d_, Center(up)));
  EXPECT_EQ(SelectAll(), std::vector<DialogItemIndex>{6});
  EXPECT_EQ(Value(d_, 6), 3);
  // From 3, five clicks give 2, 1, 0, 0, 0. The two that cannot lower the value are still
  // reported, hence five hits.
  for (int i = 0; i < 5; ++i) PostClick(Global(d_, Center(down)));
  EXPECT_EQ(SelectAll(), std::vector<DialogItemIndex>(5, 6));
  EXPECT_EQ(Value(d_, 6), 0) << "kept at the minimum";
  PostClick(Global(d_, Center(value)));
  EXPECT_TRUE(SelectAll().empty()) << "the value itself takes no click";

  // Held on the upper arrow: one step at once, more after a pause, each
  // tick a poll; moved off the arrow it waits.
  const struct {
    // How many one-tick waits stand between the press and the release.
    int heldTicks;
    // The value expected after starting from 0. One step comes with the press, a second by tick
    // 21, three more by tick 33, and after 200 ticks the value rests at the maximum of 6.
    SInt16 value;
  } holds[] = {{5, 1}, {21, 2}, {33, 5}, {200, 6}};
  for (const auto& h : holds) {
    SCOPED_TRACE(std::to_string(h.heldTicks) + " ticks");
    // Each hold starts from 0 again, otherwise the steps of one would add to the next.
    TBSetDialogItemValue(d_, 6, 0);
    ScriptSource source;
    source.Press(Global(d_, Center(up)));
    for (int t = 0; t < h.heldTicks; ++t) source.Add(ScriptSource::Wait());
    source.Release(Global(d_, Center(up)));
    DialogItemIndex hit = 0;
    EXPECT_TRUE(Select(&hit));
    EXPECT_EQ(Value(d_, 6), h.value);
  }
  TBSetDialogItemValue(d_, 6, 0);
  ScriptSource away;
  away.Press(Global(d_, Center(up)));
  away.MoveTo(Global(d_, Point{5, 5}));
  for (int t = 0; t < 100; ++t) away.Add(ScriptSource::Wait());
  away.Release(Global(d_, Point{5, 5}));
  DialogItemIndex hit = 0;
  // Unlike a push button, the control is a hit even when released elsewhere, since the press
  // itself has already stepped it from 0 to 1.
  EXPECT_TRUE(Select(&hit));
  EXPECT_EQ(Value(d_, 6), 1);

  // The host's range: the value comes inside.
  EXPECT_EQ(TBSetDialogItemValue(d_, 6, 5), noErr);
  // The new range pulls the present value of 5 down to 3. Values set later are pinned in the same
  // way, -9 becoming -3, while a minimum above the maximum is refused.
  EXPECT_EQ(TBSetDialogItemRange(d_, 6, -3, 3), noErr);
  EXPECT_EQ(Value(d_, 6), 3);
  EXPECT_EQ(TBSetDialogItemValue(d_, 6, -9), noErr);
  EXPECT_EQ(Value(d_, 6), -3);
  EXPECT_EQ(TBSetDialogItemRange(d_, 6, 4, 3), paramErr);
  EXPECT_EQ(TBSetDialogItemRange(d_, 9, 0, 3), paramErr) << "a check box's range is fixed";
}

TEST_F(Controls, DisabledItemsTakeNoClickAndUserItemsReportTheirs) {
  PostClick(ItemCenter(d_, 12));
  EXPECT_EQ(SelectAll(), std::vector<DialogItemIndex>{12});
  PostClick(ItemCenter(d_, 15));
  PostClick(ItemCenter(d_, 16));
  EXPECT_TRUE(SelectAll().empty()) << "a disabled static text and a disabled field";
  EXPECT_EQ(GetDialogKeyboardFocusItem(d_), 7) << "the disabled field took no focus";

  // One item of each kind that takes clicks: push button, popup, numeric control, check box and
  // user item.
  for (DialogItemIndex item : {1, 4, 6, 9, 12}) {
    SCOPED_TRACE("item " + std::to_string(item));
    const SInt16 before = Value(d_, item);
    ASSERT_EQ(TBSetDialogItemEnabled(d_, item, false), noErr);
    EXPECT_FALSE(TBIsDialogItemEnabled(d_, item));
    PostClick(ItemCenter(d_, item));
    EXPECT_TRUE(SelectAll().empty());
    EXPECT_EQ(Value(d_, item), before);
    // Enabled again so that the item is left as the loop found it.
    TBSetDialogItemEnabled(d_, item, true);
  }
  // Clicks outside the screen, outside the dialog or between items.
  PostClick(Point{-400, -400});
  PostClick(Point{30000, 30000});
  PostClick(Global(d_, Point{2, 2}));
  EXPECT_TRUE(SelectAll().empty());
}

TEST_F(Controls, ItemCallsWithoutADialogOrItemChangeNothing) {
  Str255 text;
  // Marker values: a failing call must not write to its output, so v still has to be 77 after the
  // loops.
  SInt16 v = 77, low = 77, high = 77;
  Rect r = R(1, 2, 3, 4);
  for (DialogRef dialog : {DialogRef(nullptr), d_}) {
    for (DialogItemIndex item : {DialogItemIndex(0), DialogItemIndex(-1), DialogItemIndex(17)}) {
      if (dialog == d_ && item == 17) continue;
      SCOPED_TRACE("item " + std::to_string(item));
      if (dialog == d_ && item > 0) continue;
      EXPECT_EQ(TBGetDialogItemKind(dialog, item), kTBItemNone);
      EXPECT_EQ(TBGetDialogItemRect(dialog, item, &r), paramErr);
      EXPECT_EQ(TBGetDialogItemText(dialog, item, text), paramErr);
      EXPECT_EQ(TBSetDialogItemText(dialog, item, PStr("x")), paramErr);
      EXPECT_EQ(TBGetDialogItemValue(dialog, item, &v), paramErr);
      EXPECT_EQ(TBSetDialogItemValue(dialog, item, 1), paramErr);
      EXPECT_EQ(TBGetDialogItemRange(dialog, item, &low, &high), paramErr);
      EXPECT_EQ(TBSetDialogItemEnabled(dialog, item, false), paramErr);
      EXPECT_FALSE(TBIsDialogItemEnabled(dialog, item));
      EXPECT_EQ(TBSetDialogItemFlag(dialog, item, true), paramErr);
      EXPECT_FALSE(TBGetDialogItemFlag(dialog, item));
      EXPECT_EQ(TBDrawDialogItem(dialog, item), paramErr);
      EXPECT_EQ(TBSetDialogItemDrawProc(dialog, item, nullptr), paramErr);
      // GetDialogItem returns no result code, so cleared outputs are the only sign of failure.
      // Type and handle are filled with something else first to show that they really are cleared.
      DialogItemType type = 5;
      Handle h = reinterpret_cast<Handle>(&r);
      GetDialogItem(dialog, item, &type, &h, &r);
      EXPECT_EQ(type, 0);
      EXPECT_EQ(h, nullptr);
      EXPECT_TRUE(EmptyRect(&r));
    }
  }
  EXPECT_EQ(v, 77);
  EXPECT_EQ(CountDITL(nullptr), 0);
  // These two return nothing to compare; the test is that they come back from a null dialog.
  DrawDialog(nullptr);
  UpdateDialog(nullptr, nullptr);
  GetDialogItemText(nullptr, text);
  EXPECT_EQ(text[0], 0);
  GetDialogItemText(reinterpret_cast<Handle>(&r), text);  // no item's handle
  EXPECT_EQ(text[0], 0);
  SetDialogItemText(reinterpret_cast<Handle>(&r), PStr("x"));
  EXPECT_EQ(TBSetDialogItemDrawProc(d_, 3, nullptr), paramErr) << "only user items draw by proc";
  // The dialog has 16 items. The refused call must also leave the old default, item 1, in place.
  EXPECT_EQ(SetDialogDefaultItem(d_, 99), paramErr);
  EXPECT_EQ(GetDialogDefaultItem(d_), 1);

  // The flag is the host's: kept, never read.
  EXPECT_EQ(TBSetDialogItemFlag(d_, 12, true), noErr);
  EXPECT_TRUE(TBGetDialogItemFlag(d_, 12));
  EXPECT_FALSE(TBGetDialogItemFlag(d_, 11));
  // Texts by handle and by number are the same text.
  DialogItemType type;
  Handle h;
  // The text is set through the handle and read back by item number, which shows that both reach
  // the same storage.
  GetDialogItem(d_, 3, &type, &h, &r);
  SetDialogItemText(h, PStr("Shown as:"));
  EXPECT_EQ(ItemText(d_, 3), "Shown as:");
  EXPECT_EQ(TBSetDialogItemText(d_, 7, PStr("3.5")), noErr);
  // The new text has three characters, so the caret sits at offset 3. Item 7 has the keyboard
  // focus, which is why the dialog's selection is its own.
  EXPECT_EQ(Selection(d_), std::make_pair(3, 3)) << "a caret at the end of the new text";
}

}  // namespace
}  // namespace tbdialogs

namespace tbdialogs {
namespace {

TEST_F(Controls, IsDialogEventKnowsWhichEventsConcernADialog) {
  // Lies below and to the right of the dialog, whose content ends at 360 down and 560 across, so a
  // click at (420, 650) can belong only to this window.
  const Rect bounds = R(400, 600, 450, 700);
  WindowRef plain =
      NewCWindow(nullptr, &bounds, nullptr, true, documentProc, reinterpret_cast<WindowRef>(-1), false, 0);
  ASSERT_NE(plain, nullptr);
  EventRecord ev{};
  ev.what = mouseDown;
  ev.where = ItemCenter(d_, 3);
  EXPECT_TRUE(IsDialogEvent(&ev)) << "a click in the dialog's window";
  ev.where = Point{420, 650};
  EXPECT_FALSE(IsDialogEvent(&ev)) << "a click in the plain window";
  // A key event has no place of its own, so the front window decides. The same event gives the
  // other answer once the plain window is disposed.
  ev.what = keyDown;
  EXPECT_FALSE(IsDialogEvent(&ev)) << "a key while the plain window is in front";
  ev.what = updateEvt;
  // An update event names its window in the message, cut to 32 bits, and that window decides. The
  // answer is yes even though the plain window is in front.
  ev.message = UInt32(uintptr_t(GetDialogWindow(d_)));
  EXPECT_TRUE(IsDialogEvent(&ev));
  ev.message = 12345;  // no window's
  EXPECT_FALSE(IsDialogEvent(&ev));
  EXPECT_FALSE(DialogSelect(&ev, nullptr, nullptr));
  DisposeWindow(plain);
  ev.what = keyDown;
  EXPECT_TRUE(IsDialogEvent(&ev)) << "the dialog is in front again";
  EXPECT_FALSE(IsDialogEvent(nullptr));
}

}  // namespace
}  // namespace tbdialogs
