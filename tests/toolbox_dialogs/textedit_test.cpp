// Editable text items as a person uses them: typing, selecting with keys
// and the mouse, the clipboard, the focus, the caret and the sideways
// scroll, all driven by posted events through DialogSelect.
#include <string.h>

#include "dialog_fixture.h"
#include "script_source.h"
#include "toolbox/qdoffscreen.h"

namespace tbdialogs {
namespace {

class EditText : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    d_ = Make(201);  // fields 3 "alpha" (focused, all selected) and 4 "beta"
    ASSERT_NE(d_, nullptr);
    SelectAll();  // its update event
  }
  // The gap before byte `offset` of a short field's text, global; the
  // fields draw in the system font at 12 points.
  Point At(DialogItemIndex item, int offset) {
    Rect view;
    EXPECT_EQ(TBGetDialogItemRect(d_, item, &view), noErr);
    SetPortDialogPort(d_);
    TextFont(systemFont);
    TextSize(12);
    const std::string text = ItemText(d_, item);
    const int h = view.left + TextWidth(text.data(), 0, SInt16(offset));
    return Global(d_, Point{SInt16((view.top + view.bottom) / 2), SInt16(h)});
  }
  DialogRef d_ = nullptr;
};

TEST_F(EditText, ATypingSessionEndsInTheTextAndSelectionTyped) {
  ASSERT_EQ(GetDialogKeyboardFocusItem(d_), 3);
  PostText("hello world");                                            // over the selected "alpha"
  for (int i = 0; i < 5; ++i) PostKey(kLeftArrowCharCode, shiftKey);  // "world" selected
  PostKey('x', cmdKey);                                               // cut: "hello "
  PostKey(kHomeCharCode);
  PostKey('V', cmdKey);  // paste: "worldhello "
  PostKey(' ');          // "world hello "
  PostKey(kEndCharCode);
  PostKey(kBackspaceCharCode);                                        // "world hello"
  for (int i = 0; i < 6; ++i) PostKey(kLeftArrowCharCode, shiftKey);  // " hello"
  PostKey(kDeleteCharCode);                                           // "world"
  PostKey(kLeftArrowCharCode);
  PostKey(kLeftArrowCharCode);
  PostKey(kRightArrowCharCode, shiftKey);
  const size_t keys = 11 + 5 + 1 + 1 + 1 + 1 + 1 + 1 + 6 + 1 + 3;
  const std::vector<DialogItemIndex> hits = SelectAll();
  EXPECT_EQ(ItemText(d_, 3), "world");
  EXPECT_EQ(Selection(d_), std::make_pair(3, 4));
  EXPECT_EQ(hits, std::vector<DialogItemIndex>(keys, 3)) << "every keystroke reports the field";
  EXPECT_EQ(TEGetScrapLength(), 5);
  EXPECT_EQ(std::string(*TEScrapHandle(), 5), "world");
  EXPECT_EQ(ItemText(d_, 4), "beta") << "the other field is untouched";
}

TEST_F(EditText, KeysThatEditNothingAreNeitherTypedNorReported) {
  PostKey(kEndCharCode);
  SelectAll();
  for (UInt8 c : {UInt8(kReturnCharCode), UInt8(kEnterCharCode), UInt8(kEscapeCharCode), UInt8(0x02),
                  UInt8(kFunctionKeyCharCode)})
    PostKey(c);
  PostKey('q', cmdKey);   // a command this field does not know
  PostKey('z', 0, 0x99);  // an unknown key code with a character: typed
  const std::vector<DialogItemIndex> hits = SelectAll();
  EXPECT_EQ(ItemText(d_, 3), "alphaz");
  EXPECT_EQ(hits, std::vector<DialogItemIndex>{3});
  // Keys for a disabled field go nowhere.
  TBSetDialogItemEnabled(d_, 3, false);
  EXPECT_EQ(GetDialogKeyboardFocusItem(d_), 4) << "the focus moved on";
  TBSetDialogItemEnabled(d_, 4, false);
  EXPECT_EQ(GetDialogKeyboardFocusItem(d_), 0);
  PostText("ab");
  EXPECT_TRUE(SelectAll().empty());
  EXPECT_EQ(ItemText(d_, 3), "alphaz");
}

TEST_F(EditText, TabAndSelectDialogItemTextMoveTheFocus) {
  PostKey(kTabCharCode);
  EXPECT_TRUE(SelectAll().empty()) << "Tab hits nothing";
  EXPECT_EQ(GetDialogKeyboardFocusItem(d_), 4);
  EXPECT_EQ(Selection(d_), std::make_pair(0, 4)) << "all of the next field";
  PostKey(kTabCharCode);
  SelectAll();
  EXPECT_EQ(GetDialogKeyboardFocusItem(d_), 3) << "round the end";
  PostKey(kTabCharCode, shiftKey);
  SelectAll();
  EXPECT_EQ(GetDialogKeyboardFocusItem(d_), 4) << "shift-Tab goes back";

  const struct {
    DialogItemIndex item;
    SInt16 start, end;
    DialogItemIndex focus;
    std::pair<int, int> selection;
  } cases[] = {
      {3, 0, 32767, 3, {0, 5}},                                              // "alpha": all
      {3, 2, 3, 3, {2, 3}},     {4, 9, 1, 4, {1, 4}},                        // "beta": clamped and put in order
      {4, -5, 2, 4, {0, 2}},    {3, 5, 5, 3, {5, 5}}, {1, 0, 3, 3, {5, 5}},  // a button: nothing changes
      {7, 0, 3, 3, {5, 5}},                                                  // a disabled check box
      {0, 0, 3, 3, {5, 5}},                                                  // no such item
      {99, 0, 3, 3, {5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.item) + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
    SelectDialogItemText(d_, c.item, c.start, c.end);
    EXPECT_EQ(GetDialogKeyboardFocusItem(d_), c.focus);
    EXPECT_EQ(Selection(d_), c.selection);
    EXPECT_TRUE((**GetDialogTextEditHandle(d_)).active);
  }
  TEHandle other = nullptr;
  SelectDialogItemText(d_, 4, 0, 0);
  other = GetDialogTextEditHandle(d_);
  SelectDialogItemText(d_, 3, 0, 0);
  EXPECT_NE(other, GetDialogTextEditHandle(d_)) << "each field has its record";
  EXPECT_FALSE((**other).active) << "the field that lost the focus";
  SelectDialogItemText(nullptr, 3, 0, 0);  // no dialog: no crash
  EXPECT_EQ(GetDialogKeyboardFocusItem(nullptr), 0);
  EXPECT_EQ(GetDialogTextEditHandle(nullptr), nullptr);
}

TEST_F(EditText, ClicksPlaceTheCaretDragsAndDoubleClicksSelect) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  // A click in the other field focuses it with the caret at the click.
  PostClick(At(4, 2));
  EXPECT_EQ(SelectAll(), std::vector<DialogItemIndex>{4});
  EXPECT_EQ(GetDialogKeyboardFocusItem(d_), 4);
  EXPECT_EQ(Selection(d_), std::make_pair(2, 2));
  // Pressed at 1, released at 4 in "alpha": a drag.
  TBAdvanceTicks(100);
  PostMouse(mouseDown, At(3, 1));
  PostMouse(mouseUp, At(3, 4));
  SelectAll();
  EXPECT_EQ(Selection(d_), std::make_pair(1, 4));
  // Shift-click extends from the anchor.
  TBAdvanceTicks(100);
  PostClick(At(3, 0), shiftKey);
  SelectAll();
  EXPECT_EQ(Selection(d_), std::make_pair(0, 1));

  // A double click selects the word under it.
  SelectDialogItemText(d_, 3, 0, 32767);
  PostText("one two");
  SelectAll();
  TBAdvanceTicks(100);
  PostClick(At(3, 5));
  PostClick(At(3, 5));
  SelectAll();
  EXPECT_EQ(Selection(d_), std::make_pair(4, 7));
  // Too slow for a double click: a caret.
  TBAdvanceTicks(100);
  PostClick(At(3, 1));
  TBAdvanceTicks(40);
  PostClick(At(3, 1));
  SelectAll();
  EXPECT_EQ(Selection(d_), std::make_pair(1, 1));
}

TEST_F(EditText, AScriptedDragFollowsTheMouseUntilTheRelease) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  ScriptSource source;
  source.Press(At(3, 0));
  source.MoveTo(At(3, 5));
  source.MoveTo(At(3, 2));
  source.Add(ScriptSource::Wait());
  source.Release(At(3, 3));
  std::vector<std::pair<int, int>> seen;
  source.onPoll = [&] { seen.push_back(Selection(d_)); };
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  ASSERT_EQ(ev.what, mouseDown);
  DialogRef which;
  DialogItemIndex hit = 0;
  EXPECT_TRUE(DialogSelect(&ev, &which, &hit));
  EXPECT_EQ(hit, 3);
  EXPECT_EQ(Selection(d_), std::make_pair(0, 3));
  // Seen at each poll: before the press, at the press, after each move.
  const std::vector<std::pair<int, int>> expected = {{0, 5}, {0, 0}, {0, 5}, {0, 2}, {0, 2}};
  EXPECT_EQ(seen, expected);
}

TEST_F(EditText, LongTextScrollsSoThatTheCaretStaysInView) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  PostText(std::string(60, 'm'));
  SelectAll();
  TEHandle te = GetDialogTextEditHandle(d_);
  const Rect view = (**te).viewRect;
  SetPortDialogPort(d_);
  TextFont((**te).txFont);
  TextSize((**te).txSize);
  const std::string text = ItemText(d_, 3);
  ASSERT_EQ(text.size(), 60u);
  auto caretColumn = [&] { return (**te).destRect.left + TextWidth(text.data(), 0, (**te).selEnd); };
  EXPECT_LT((**te).destRect.left, view.left) << "scrolled";
  EXPECT_LT(caretColumn(), view.right);
  EXPECT_GE(caretColumn(), view.right - 2) << "no further than needed";
  PostKey(kHomeCharCode);
  SelectAll();
  EXPECT_EQ((**te).destRect.left, view.left);
  PostKey(kEndCharCode);
  for (int i = 0; i < 60; ++i) PostKey(kBackspaceCharCode);
  SelectAll();
  EXPECT_EQ(ItemText(d_, 3), "");
  EXPECT_EQ((**te).destRect.left, view.left) << "back when the text is short again";

  // A field keeps 255 bytes at most, typed or pasted.
  PostText(std::string(300, 'i'));
  SelectAll();
  EXPECT_EQ(ItemText(d_, 3).size(), 255u);
}

TEST_F(EditText, TheCaretBlinksOnTheVirtualClockOfNullEvents) {
  SelectDialogItemText(d_, 3, 2, 2);
  TEHandle te = GetDialogTextEditHandle(d_);
  ASSERT_TRUE((**te).caretState) << "shown at once";
  const Rect caret = (**te).selRect;
  const Point pixel{SInt16(caret.top + 3), caret.left};
  auto shown = [&] {
    PixMapHandle pm = GetPortPixMap(GetDialogPort(d_));
    const UInt8* p = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm)) + pixel.v * GetPixRowBytes(pm) + pixel.h * 4;
    return p[1] == 0 && p[2] == 0 && p[3] == 0;
  };
  EXPECT_TRUE(shown());
  std::vector<bool> states;
  for (int t = 0; t < 4; ++t) {
    EventRecord ev;
    WaitNextEvent(everyEvent, &ev, 30, nullptr);  // 30 ticks, then a null event
    DialogSelect(&ev, nullptr, nullptr);
    states.push_back((**te).caretState != 0);
    EXPECT_EQ(shown(), (**te).caretState != 0) << "pixels follow the state";
  }
  EXPECT_EQ(states, (std::vector<bool>{false, true, false, true}));
}

}  // namespace
}  // namespace tbdialogs

namespace tbdialogs {
namespace {

TEST_F(EditText, TheClipboardIsOneForTheWholeProcess) {
  DialogRef other = Make(200);  // its field 7 "0.25" focused, all selected
  ASSERT_NE(other, nullptr);
  SelectDialogItemText(d_, 3, 1, 4);  // "lph" of "alpha"
  TECopy(GetDialogTextEditHandle(d_));
  TEPaste(GetDialogTextEditHandle(other));
  EXPECT_EQ(ItemText(other, 7), "lph");
  EXPECT_EQ(ItemText(d_, 3), "alpha") << "copying leaves the text";
  // An empty selection copies nothing; cutting one removes it.
  TECut(GetDialogTextEditHandle(d_));  // "lph" again, now cut
  EXPECT_EQ(ItemText(d_, 3), "aa");
  SelectDialogItemText(d_, 3, 1, 1);
  TECopy(GetDialogTextEditHandle(d_));
  EXPECT_EQ(TEGetScrapLength(), 3);
  // Insert and delete, as a host's commands would call them.
  TEInsert("xy", 2, GetDialogTextEditHandle(d_));
  EXPECT_EQ(ItemText(d_, 3), "axya");
  SelectDialogItemText(d_, 3, 0, 2);
  TEDelete(GetDialogTextEditHandle(d_));
  EXPECT_EQ(ItemText(d_, 3), "ya");
  CharsHandle chars = TEGetText(GetDialogTextEditHandle(d_));
  ASSERT_NE(chars, nullptr);
  EXPECT_EQ(std::string(*chars, (**GetDialogTextEditHandle(d_)).teLength), "ya");
}

TEST_F(EditText, NullAndForeignRecordsAreLeftAlone) {
  // Neither a NULL record nor a handle TENew never made is touched.
  TERec fake{};
  TEPtr fakePtr = &fake;
  for (TEHandle h : {TEHandle(nullptr), TEHandle(&fakePtr)}) {
    TESetText("abc", 3, h);
    TESetSelect(0, 2, h);
    TEKey('a', h);
    EXPECT_FALSE(TBTEKeyWithModifiers('a', 0, h));
    TEClick(Point{0, 0}, false, h);
    TECut(h);
    TECopy(h);
    TEPaste(h);
    TEDelete(h);
    TEInsert("a", 1, h);
    TEActivate(h);
    TEDeactivate(h);
    TEIdle(h);
    TEUpdate(nullptr, h);
    EXPECT_EQ(TEGetText(h), nullptr);
    TEDispose(h);
  }
  EXPECT_EQ(fake.teLength, 0);
  EXPECT_EQ(fake.active, 0);
  SetPort(nullptr);
  const Rect r = R(0, 0, 10, 10);
  EXPECT_EQ(TENew(&r, &r), nullptr) << "no port to draw in";
}

TEST_F(EditText, ARecordOfItsOwnEditsInTheCurrentPort) {
  SetPortDialogPort(d_);
  const Rect view = R(70, 16, 86, 150);
  TEHandle te = TENew(&view, &view);
  ASSERT_NE(te, nullptr);
  EXPECT_EQ(GrafPtr((**te).inPort), GetDialogPort(d_));
  EXPECT_EQ((**te).crOnly, -1);
  TESetText("one two", 7, te);
  EXPECT_EQ((**te).selStart, 7) << "the caret at the end";
  TESetSelect(32767, 4, te);
  EXPECT_EQ((**te).selStart, 4);
  EXPECT_EQ((**te).selEnd, 7);
  TEKey('X', te);
  EXPECT_EQ(std::string(*TEGetText(te), (**te).teLength), "one X");
  EXPECT_TRUE(TBTEKeyWithModifiers(kHomeCharCode, shiftKey, te));
  EXPECT_EQ((**te).selStart, 0);
  EXPECT_EQ((**te).selEnd, 5);
  TEDispose(te);
  EXPECT_EQ(TEGetText(te), nullptr) << "a disposed record is no record";
}

}  // namespace
}  // namespace tbdialogs
