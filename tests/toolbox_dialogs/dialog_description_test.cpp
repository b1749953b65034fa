// Dialogs made from their descriptions in a resource file: what the
// description says is what the dialog has; a bad description does not open
// and says where it is wrong; a dialog that cannot be made leaves nothing.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "dialog_fixture.h"

namespace tbdialogs {
namespace {

// Opens dialogs from resource descriptions and compares the result with what the descriptions say.
// Good descriptions are checked through two sets of calls, the TB ones and the platform's own,
// which must agree. Bad ones are written to a temporary file one at a time and must be refused
// when the file is opened, with an error naming file, line and fault. The last test makes one
// allocation after another fail and looks for traces of the dialog that was not made.
struct ItemExpectation {
  DialogItemIndex item;
  TBDialogItemKind kind;
  // May include kItemDisableBit. The expected enabled state is derived from that bit and has no
  // field of its own.
  DialogItemType platformType;
  Rect rect;
  // For a popup this is the text of the chosen menu item; kinds that carry no text expect an empty
  // string.
  const char* text;
  // Kinds without a range of their own report 0 for both limits. Check boxes and radio buttons
  // report 0 to 1, and a popup counts from 1 to the length of its menu.
  SInt16 value, minimum, maximum;
};

TEST_F(DialogTest, EveryItemIsAsItsDescriptionSays) {
  DialogRef d = Make(200);
  ASSERT_NE(d, nullptr) << "ResError " << ResError();
  WindowRef w = GetDialogWindow(d);
  Rect content;
  ASSERT_EQ(GetWindowBounds(w, kWindowContentRgn, &content), noErr);
  // Content bounds are global. The window is 260 high and 440 wide, while the item rectangles
  // below are local to it.
  EXPECT_EQ(content.top, 100);
  EXPECT_EQ(content.left, 120);
  EXPECT_EQ(content.bottom, 360);
  EXPECT_EQ(content.right, 560);
  Str255 title;
  GetWTitle(w, title);
  EXPECT_EQ(PText(title), "Settings");
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(FrontWindow(), w);
  ASSERT_EQ(CountDITL(d), 16);

  // Items 5 and 8 have no row here; the count above still includes them.
  const ItemExpectation items[] = {
      {1, kTBItemPushButton, kButtonDialogItem, R(220, 340, 240, 420), "OK", 0, 0, 0},
      {2, kTBItemPushButton, kButtonDialogItem, R(220, 240, 240, 320), "Cancel", 0, 0, 0},
      {3, kTBItemStaticText, kStaticTextDialogItem, R(16, 16, 32, 110), "Output:", 0, 0, 0},
      {4, kTBItemPopupMenu, kResourceControlDialogItem, R(12, 120, 34, 260), "Absorbance", 2, 1, 3},
      {6, kTBItemNumeric, kResourceControlDialogItem, R(44, 120, 66, 180), "", 2, 0, 6},
      {7, kTBItemEditText, kEditTextDialogItem, R(84, 120, 100, 220), "0.25", 0, 0, 0},
      {9, kTBItemCheckBox, kCheckBoxDialogItem, R(116, 16, 134, 200), "Show the grid", 1, 0, 1},
      {10, kTBItemRadioButton, kRadioButtonDialogItem, R(142, 16, 160, 140), "Source", 1, 0, 1},
      {11, kTBItemRadioButton, kRadioButtonDialogItem, R(142, 150, 160, 280), "Output", 0, 0, 1},
      {12, kTBItemUser, kUserDialogItem, R(116, 300, 200, 420), "", 0, 0, 0},
      {13, kTBItemSeparator, kResourceControlDialogItem, R(206, 16, 208, 420), "", 0, 0, 0},
      {14, kTBItemIcon, kIconDialogItem, R(170, 16, 202, 48), "", 0, 0, 0},
      {15, kTBItemStaticText, kStaticTextDialogItem | kItemDisableBit, R(176, 60, 192, 280), "Disabled text", 0, 0, 0},
      {16, kTBItemEditText, kEditTextDialogItem | kItemDisableBit, R(84, 16, 100, 100), "off", 0, 0, 0},
  };
  for (const ItemExpectation& e : items) {
    SCOPED_TRACE("item " + std::to_string(e.item));
    EXPECT_EQ(TBGetDialogItemKind(d, e.item), e.kind);
    Rect r;
    ASSERT_EQ(TBGetDialogItemRect(d, e.item, &r), noErr);
    EXPECT_TRUE(EqualRect(&r, &e.rect));
    EXPECT_EQ(ItemText(d, e.item), e.text);
    EXPECT_EQ(Value(d, e.item), e.value);
    // Starts at -1, which no row expects, so a call that succeeds without writing the limits is
    // noticed.
    SInt16 low = -1, high = -1;
    ASSERT_EQ(TBGetDialogItemRange(d, e.item, &low, &high), noErr);
    EXPECT_EQ(low, e.minimum);
    EXPECT_EQ(high, e.maximum);
    // Items 15 and 16 carry the disable bit and must read as disabled; the other rows must read as
    // enabled.
    EXPECT_EQ(TBIsDialogItemEnabled(d, e.item), (e.platformType & kItemDisableBit) == 0);
    EXPECT_FALSE(TBGetDialogItemFlag(d, e.item)) << "flags start off";

    DialogItemType type = -1;
    Handle handle = nullptr;
    Rect box;
    GetDialogItem(d, e.item, &type, &handle, &box);
    EXPECT_EQ(type, e.platformType);
    EXPECT_TRUE(EqualRect(&box, &e.rect));
    // Kinds without text, such as the separator and the icon, still need a handle, through which
    // an empty text is read. User items are left out of this check.
    if (e.kind != kTBItemUser) {
      ASSERT_NE(handle, nullptr);
      Str255 text;
      GetDialogItemText(handle, text);
      EXPECT_EQ(PText(text), e.text) << "the platform's handle reads the same text";
    }
  }
  Str255 menuText;
  ASSERT_EQ(TBCountPopupMenuItems(d, 4), 3);
  ASSERT_EQ(TBGetPopupMenuItemText(d, 4, 3, menuText), noErr);
  EXPECT_EQ(PText(menuText), "Raw");
  EXPECT_EQ(TBGetPopupMenuItemText(d, 4, 4, menuText), paramErr);

  EXPECT_EQ(GetDialogDefaultItem(d), 1) << "item 1, a push button";
  EXPECT_EQ(GetDialogCancelItem(d), 2) << "as the description names it";
  // The first enabled editable text has the focus, all of it selected.
  EXPECT_EQ(GetDialogKeyboardFocusItem(d), 7);
  // Must hold before the record is dereferenced below, so it stops the test when it fails.
  ASSERT_NE(GetDialogTextEditHandle(d), nullptr);
  // The text "0.25" has four characters, so offsets 0 to 4 select the whole of it.
  EXPECT_EQ(Selection(d), std::make_pair(0, 4));
  EXPECT_TRUE((**GetDialogTextEditHandle(d)).active);
}

TEST_F(DialogTest, HiddenDialogsAndDialogsWithoutADefault) {
  // Made first, so that there is a visible window from which the hidden dialog could wrongly take
  // the front and the highlight.
  DialogRef front = Make(201);
  ASSERT_NE(front, nullptr);
  DialogRef d = Make(202);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDialogWindow(d)));
  EXPECT_EQ(FrontWindow(), GetDialogWindow(front)) << "a hidden dialog does not take the front";
  EXPECT_TRUE(IsWindowHilited(GetDialogWindow(front)));
  // Item numbers start at 1, so 0 stands for no item here and in the two checks that follow.
  EXPECT_EQ(GetDialogDefaultItem(d), 0);
  EXPECT_EQ(GetDialogCancelItem(d), 0);
  EXPECT_EQ(GetDialogKeyboardFocusItem(d), 0) << "no editable text";
  EXPECT_EQ(GetDialogTextEditHandle(d), nullptr);
  // FrontWindow passes over windows that are not visible, so showing the dialog is enough to make
  // it the front one.
  ShowWindow(GetDialogWindow(d));
  EXPECT_EQ(FrontWindow(), GetDialogWindow(d));
}

TEST_F(DialogTest, DescriptionsAreFoundAsOtherResourcesAre) {
  EXPECT_EQ(Make(999), nullptr);
  EXPECT_EQ(ResError(), resNotFound);

  // A file opened later comes first; closing it uncovers the older one.
  char path[] = "/tmp/tbdialogs_XXXXXX";
  // Used only to obtain a unique name: mkstemp replaces the X's in the array. The descriptor is
  // closed at once because the file is then written by path.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is opened as a resource file.
  std::ofstream(path) << "resource DLOG 200\n window 10 10 60 110 \"Mine\"\n"
                         " item 1 static 5 5 20 95 \"shadow\"\nend\n";
  const SInt16 later = TBOpenResourceFile(path);
  // Removed before the check, so nothing stays in /tmp if opening failed. The dialog made next
  // therefore has to come from what was read or is held open, not from the path.
  std::remove(path);
  ASSERT_GE(later, 1) << TBResourceErrorText();
  DialogRef shadow = Make(200);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(CountDITL(shadow), 1);
  EXPECT_EQ(ItemText(shadow, 1), "shadow");
  // Searching starts at the current file and goes on to older ones. With the older file current,
  // the later one is skipped and dialog 200 has its 16 items again.
  UseResFile(resFile_);
  DialogRef original = Make(200);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(CountDITL(original), 16) << "searched from the current file";
  CloseResFile(later);
  // The item's text is read after the file it came from was closed, so the dialog must keep its
  // own copy.
  EXPECT_EQ(ItemText(shadow, 1), "shadow") << "a dialog outlives its file";
}

// Each way a description can be wrong, with the line it is found on.
TEST(DialogDescriptions, BadOnesNameTheFileTheLineAndTheFault) {
  const std::string w = "resource DLOG 1\n window 0 0 100 200 \"t\"\n";
  // One byte more than the length byte of a Pascal string can count.
  const std::string tooLong(256, 'x');
  const struct {
    const char* what;
    std::string body;
    int line;
    // A part of the message that identifies the fault, so the rest of the wording can change
    // without breaking the test.
    const char* mentions;
  } cases[] = {
      {"no window line", "resource DLOG 1\n item 1 static 0 0 10 10 \"a\"\nend\n", 1, "has no 'window"},
      {"two window lines", w + " window 0 0 10 10\nend\n", 3, "second 'window'"},
      {"a gap in the numbers", w + " item 1 static 0 0 10 10\n item 3 static 0 0 10 10\nend\n", 4,
       "there is no item 2"},
      {"numbers not from 1", w + " item 2 static 0 0 10 10\nend\n", 3, "there is no item 1"},
      {"a number given twice", w + " item 1 static 0 0 10 10\n item 1 user 0 0 5 5\nend\n", 4,
       "already given on line 3"},
      {"item number 0", w + " item 0 user 0 0 5 5\nend\n", 3, "item number must be"},
      {"an unknown kind", w + " item 1 buton 0 0 10 10 \"OK\"\nend\n", 3, "unknown item kind 'buton'"},
      {"a rectangle outside the window", w + " item 1 user 90 150 101 190\nend\n", 3, "lies outside the window"},
      {"a rectangle left of the window", w + " item 1 user 10 -1 20 20\nend\n", 3, "lies outside the window"},
      {"an empty rectangle", w + " item 1 user 10 20 10 40\nend\n", 3, "is empty"},
      {"a rectangle short of a number", w + " item 1 user 10 20 30\nend\n", 3, "the right is missing"},
      {"a text over 255 bytes", w + " item 1 static 0 0 10 10 \"" + tooLong + "\"\nend\n", 3,
       "256 bytes in MacRoman, but at most 255"},
      {"a title over 255 bytes", "resource DLOG 1\n window 0 0 9 9 \"" + tooLong + "\"\nend\n", 2,
       "window title is 256 bytes"},
      {"text on a kind without text", w + " item 1 user 0 0 10 10 \"x\"\nend\n", 3, "a user item has no text"},
      {"an attribute of another kind", w + " item 1 checkbox 0 0 10 10 \"c\" min 0\nend\n", 3,
       "'min' does not apply to a checkbox"},
      {"an unknown attribute", w + " item 1 button 0 0 10 10 \"b\" bold\nend\n", 3, "unexpected 'bold'"},
      {"a check box value of 2", w + " item 1 checkbox 0 0 10 10 \"c\" value 2\nend\n", 3, "0 (off) or 1 (on)"},
      {"a popup without a menu", w + " item 1 popup 0 0 10 50\nend\n", 3, "popup with no menu"},
      {"a popup value past its menu", w + " item 1 popup 0 0 10 50 value 3 menu \"a\" \"b\"\nend\n", 3, "1 to 2"},
      {"a numeric without max", w + " item 1 numeric 0 0 10 50 min 0\nend\n", 3, "needs both min N and max N"},
      {"a numeric min above max", w + " item 1 numeric 0 0 10 50 min 5 max 1\nend\n", 3,
       "min of item 1 is above its max"},
      {"a numeric value outside", w + " item 1 numeric 0 0 10 50 min 0 max 5 value 6\nend\n", 3,
       "outside its min and max"},
      {"a default past the items", w + " item 1 user 0 0 5 5\n default 2\nend\n", 4, "default item 2 does not exist"},
      {"a word that is no statement", w + " button 1\nend\n", 3, "expected 'window', 'item'"},
  };
  char dir[] = "/tmp/tbdialogs_bad_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/bad.rsrc";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same path is used for every case, so the old body has to be truncated. As a temporary,
    // the stream is closed before the file is opened below.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.body;
    const SInt16 ref = TBOpenResourceFile(path.c_str());
    // Runs only when a bad file was accepted. Closing it keeps its dialog 1 from being found in
    // the cases that follow.
    if (ref >= 1) CloseResFile(ref);
    EXPECT_EQ(ref, -1);
    EXPECT_EQ(ResError(), mapReadErr);
    const std::string error = TBResourceErrorText();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the message begins with path, line and colon, such as "bad.rsrc:3: " after the directory.
    EXPECT_EQ(error.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(GetNewDialog(1, nullptr, reinterpret_cast<WindowRef>(-1)), nullptr)
        << "no dialog from a file that did not open";
  }
  // The file goes first because rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(dir);
}

// Memory short at each allocation that making a dialog needs, one after
// the other: no dialog, no window left behind, and the dialog made once
// memory is there again.
TEST_F(DialogTest, MemoryShortAtAnyStepLeavesNothingBehind) {
  DialogRef front = Make(201);
  ASSERT_NE(front, nullptr);
  int failures = 0;
  // Each round lets one more allocation succeed before the failure. The first round that yields a
  // dialog has passed the last allocation; the limit of 200 only keeps the loop finite.
  for (SInt32 step = 0; step < 200; ++step) {
    TBFailAfter(kTBFailDialogMemory, step, 1);
    DialogRef d = GetNewDialog(200, nullptr, reinterpret_cast<WindowRef>(-1));
    // Disarms a failure that has not been used up. In the successful round it is still waiting and
    // would otherwise strike a later allocation.
    TBFailNext(kTBFailDialogMemory, 0);
    if (d) {
      dialogs_.push_back(d);
      break;
    }
    ++failures;
    SCOPED_TRACE("failing allocation " + std::to_string(step));
    EXPECT_EQ(ResError(), memFullErr);
    // The earlier dialog must still be in front and highlighted, so a window made before the
    // failing step may not have disturbed the order.
    EXPECT_EQ(FrontWindow(), GetDialogWindow(front));
    EXPECT_TRUE(IsWindowHilited(GetDialogWindow(front)));
    EXPECT_EQ(GetDialogFromWindow(FrontWindow()), front);
    EventRecord ev;
    // Empties the queue of update events. Those for the front dialog are allowed; one for another
    // window would point to a window that no longer exists.
    while (GetNextEvent(updateMask, &ev))
      EXPECT_EQ(UInt32(ev.message), UInt32(uintptr_t(GetDialogWindow(front))))
          << "no update event of a window that was never shown";
  }
  // The dialog, its window, each item (16) and its menu copy, each
  // editable text's record.
  EXPECT_GE(failures, 2 + 16 * 2 + 3);
  // The front dialog and the one made in the last round. If no round had succeeded, the count
  // would be 1 and the test would stop here.
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(CountDITL(dialogs_.back()), 16);
}

}  // namespace
}  // namespace tbdialogs
