// The look of a dialog with every kind of item, made from the test
// resource file, against a committed reference image, exact but for text
// (support/reference_image.h). TB_UPDATE_REFERENCE=1 rewrites the
// reference instead of comparing.
#include "dialog_fixture.h"
#include "support/reference_image.h"
#include "toolbox/appearance.h"

namespace tbdialogs {
namespace {

using tbtest::TextCell;

// The user item: a frame and a diagonal, so that its place and clip show.
void DrawCross(DialogRef dialog, DialogItemIndex item) {
  Rect r;
  TBGetDialogItemRect(dialog, item, &r);
  ForeColor(blueColor);
  FrameRect(&r);
  MoveTo(r.left, r.top);
  LineTo(SInt16(r.right - 1), SInt16(r.bottom - 1));
}

constexpr uint32_t kSurface = 0xECECEC, kFace = 0xF8F8F8, kWhite = 0xFFFFFF;

Rect Inset(Rect r, int by) {
  InsetRect(&r, SInt16(by), SInt16(by));
  return r;
}

// Where each item's text is drawn, on what.
std::vector<TextCell> TextCells(DialogRef d) {
  std::vector<TextCell> cells;
  for (DialogItemIndex i = 1; i <= CountDITL(d); ++i) {
    Rect r, content;
    TBGetDialogItemRect(d, i, &r);
    const ThemeButtonDrawInfo info{kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
    switch (TBGetDialogItemKind(d, i)) {
      case kTBItemPushButton:
        GetThemeButtonContentBounds(&r, kThemePushButton, &info, &content);
        cells.push_back({Inset(content, 1), kFace});
        break;
      case kTBItemPopupMenu:
        GetThemeButtonContentBounds(&r, kThemePopupButton, &info, &content);
        cells.push_back({Inset(content, 1), kFace});
        break;
      case kTBItemCheckBox:
      case kTBItemRadioButton:
        GetThemeButtonContentBounds(&r, kThemeCheckBox, &info, &content);
        cells.push_back({content, kSurface});
        break;
      case kTBItemNumeric:
        TBGetDialogItemPartBounds(d, i, kTBPartValue, &content);
        cells.push_back({Inset(content, 1), kWhite});
        break;
      case kTBItemEditText:
        cells.push_back({r, kWhite});
        break;
      case kTBItemStaticText:
        cells.push_back({r, kSurface});
        break;
      default:
        break;
    }
  }
  return cells;
}

// Draws dialog 200 (made by the test) as a modal loop draws it, after
// `change`, and compares it with reference/NAME.png.
void ExpectLooksAsReference(DialogRef d, const std::string& name, void (*change)(DialogRef)) {
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(TBSetDialogItemDrawProc(d, 12, DrawCross), noErr);
  SelectDialogItemText(d, 7, 0, 0);  // the caret at the start of the focused field
  if (change) change(d);
  // Drawn by its update event, as a modal loop draws it.
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(updateMask, &ev));
  DialogRef which = nullptr;
  DialogItemIndex hit = 0;
  EXPECT_FALSE(DialogSelect(&ev, &which, &hit));
  EXPECT_EQ(which, d);

  const std::string reference = std::string(TBDIALOGS_REFERENCE_DIR) + "/" + name + ".png";
  const tbtest::ReferenceFiles files{reference, TBDIALOGS_OUTPUT_DIR "/" + name + "_actual.png",
                                     TBDIALOGS_OUTPUT_DIR "/" + name + "_diff.png"};
  if (tbtest::UpdateReferenceRequested()) {
    ASSERT_TRUE(tbtest::RewriteReference(GetDialogPort(d), files)) << reference;
    GTEST_SKIP() << "reference rewritten: " << reference << " (review and commit it)";
  }
  const std::vector<TextCell> cells = TextCells(d);
  ASSERT_EQ(cells.size(), 13u);
  tbtest::ExpectMatchesReference(GetDialogPort(d), cells, files);
}

TEST_F(DialogTest, ADialogOfEveryKindLooksAsItsReference) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  ExpectLooksAsReference(Make(200), "dialog", nullptr);
}

// Disabled, the default button keeps its ring, dimmed as its frame and its
// title are: Return still names it, and it does not jump when it comes on.
TEST_F(DialogTest, ADisabledDefaultButtonKeepsItsRingDimmed) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  ExpectLooksAsReference(Make(200), "dialog-default-disabled",
                         [](DialogRef d) { ASSERT_EQ(TBSetDialogItemEnabled(d, kStdOkItemIndex, false), noErr); });
}

}  // namespace
}  // namespace tbdialogs
