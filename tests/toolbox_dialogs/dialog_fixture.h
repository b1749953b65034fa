// What the dialog tests share: the test resource file opened for each test,
// dialogs given back at the end whatever happens, the virtual clock, and
// events posted as a person would make them.
#ifndef TOOLBOX_DIALOGS_TEST_DIALOG_FIXTURE_H
#define TOOLBOX_DIALOGS_TEST_DIALOG_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "toolbox/tbhost.h"

namespace tbdialogs {

inline std::string PText(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s) + 1, s[0]); }

// A Str255 holding text.
struct PStr {
  explicit PStr(const std::string& text) {
    bytes[0] = (unsigned char)(text.size() > 255 ? 255 : text.size());
    text.copy(reinterpret_cast<char*>(bytes + 1), bytes[0]);
  }
  Str255 bytes;
  operator ConstStr255Param() const { return bytes; }
};

inline Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A dialog of the test resource file, given back at the end.
  DialogRef Make(SInt16 id);
  void Forget(DialogRef d);

  // Global point of a dialog's local point.
  static Point Global(DialogRef d, Point local);
  static Point Center(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }
  static Point ItemCenter(DialogRef d, DialogItemIndex item);

  // Events into the queue, as a person makes them: a press and a release
  // (a click), keys with modifiers.
  static void PostMouse(EventKind what, Point global, EventModifiers modifiers = 0);
  static void PostClick(Point global, EventModifiers modifiers = 0) {
    PostMouse(mouseDown, global, modifiers);
    PostMouse(mouseUp, global, modifiers);
  }
  static void PostKey(UInt8 charCode, EventModifiers modifiers = 0, UInt8 keyCode = 0);
  static void PostText(const std::string& text);

  // Item text and value of the dialog.
  static std::string ItemText(DialogRef d, DialogItemIndex item);
  static SInt16 Value(DialogRef d, DialogItemIndex item);
  static std::pair<int, int> Selection(DialogRef d);

  // Hands the queued events to DialogSelect until it is empty; answers the
  // items hit, in order.
  static std::vector<DialogItemIndex> SelectAll();

  SInt16 resFile_ = 0;
  std::vector<DialogRef> dialogs_;
};

}  // namespace tbdialogs

#endif
