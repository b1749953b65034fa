/*
 * Brackets each dialog test with a known toolbox state and turns test steps into queued events.
 * SetUp opens the resource file and starts a virtual clock at tick 1000, so times are repeatable.
 * The posting helpers only queue records, and nothing reaches a dialog until SelectAll or a test's
 * own loop takes them out. Dialogs from Make are disposed in TearDown unless Forget removed them
 * first.
 */
#include "dialog_fixture.h"

#include <algorithm>

namespace tbdialogs {

void DialogTest::SetUp() {
  resFile_ = TBOpenResourceFile(TBDIALOGS_DATA_DIR "/dialogs.rsrc");
  ASSERT_GE(resFile_, 1) << TBResourceErrorText();
  TBUseVirtualClock(true);
  TBSetTickCount(1000);
  TBResetEvents();
  TBSetButtonState(false);
}

void DialogTest::TearDown() {
  for (DialogRef d : dialogs_) DisposeDialog(d);
  dialogs_.clear();
  // The file closes after the dialogs made from it are gone, and only if SetUp opened it.
  if (resFile_ >= 1) CloseResFile(resFile_);
  TBResetEvents();
  TBSetButtonState(false);
  TBUseVirtualClock(false);
  SetPort(nullptr);
}

DialogRef DialogTest::Make(SInt16 id) {
  DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
  if (d) dialogs_.push_back(d);
  return d;
}

void DialogTest::Forget(DialogRef d) {
  dialogs_.erase(std::remove(dialogs_.begin(), dialogs_.end(), d), dialogs_.end());
}

Point DialogTest::Global(DialogRef d, Point local) {
  Rect content;
  GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &content);
  return Point{SInt16(local.v + content.top), SInt16(local.h + content.left)};
}

Point DialogTest::ItemCenter(DialogRef d, DialogItemIndex item) {
  Rect r;
  EXPECT_EQ(TBGetDialogItemRect(d, item, &r), noErr) << "item " << item;
  return Global(d, Center(r));
}

void DialogTest::PostMouse(EventKind what, Point global, EventModifiers modifiers) {
  EventRecord ev{};
  ev.what = what;
  ev.when = TickCount();
  ev.where = global;
  // btnState is set while the button is up, so a release carries it and a press does not.
  ev.modifiers = EventModifiers(what == mouseUp ? modifiers | btnState : modifiers);
  ASSERT_EQ(TBPostEventRecord(&ev), noErr);
  // Each mouse event costs one tick, so a click takes two; keys take none.
  TBAdvanceTicks(1);
}

void DialogTest::PostKey(UInt8 charCode, EventModifiers modifiers, UInt8 keyCode) {
  EventRecord ev{};
  ev.what = keyDown;
  ev.message = UInt32(keyCode) << 8 | charCode;
  ev.when = TickCount();
  ev.modifiers = EventModifiers(modifiers | btnState);
  ASSERT_EQ(TBPostEventRecord(&ev), noErr);
}

void DialogTest::PostText(const std::string& text) {
  for (char c : text) PostKey(UInt8(c));
}

std::string DialogTest::ItemText(DialogRef d, DialogItemIndex item) {
  Str255 text;
  text[0] = 0;
  EXPECT_EQ(TBGetDialogItemText(d, item, text), noErr) << "item " << item;
  return PText(text);
}

SInt16 DialogTest::Value(DialogRef d, DialogItemIndex item) {
  // A value left at -999 shows that the call wrote nothing.
  SInt16 v = -999;
  EXPECT_EQ(TBGetDialogItemValue(d, item, &v), noErr) << "item " << item;
  return v;
}

std::pair<int, int> DialogTest::Selection(DialogRef d) {
  TEHandle te = GetDialogTextEditHandle(d);
  if (!te) return {-1, -1};
  return {(**te).selStart, (**te).selEnd};
}

std::vector<DialogItemIndex> DialogTest::SelectAll() {
  std::vector<DialogItemIndex> hits;
  EventRecord ev;
  while (EventAvail(everyEvent, &ev) && ev.what != nullEvent) {
    GetNextEvent(everyEvent, &ev);
    DialogRef which = nullptr;
    DialogItemIndex item = 0;
    if (DialogSelect(&ev, &which, &item)) hits.push_back(item);
  }
  return hits;
}

}  // namespace tbdialogs
