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

const std::string kReference = std::string(TBDIALOGS_REFERENCE_DIR) + "/dialog.png";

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
      case kTBItemEditText: cells.push_back({r, kWhite}); break;
      case kTBItemStaticText: cells.push_back({r, kSurface}); break;
      default: break;
    }
  }
  return cells;
}

TEST_F(DialogTest, ADialogOfEveryKindLooksAsItsReference) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  DialogRef d = Make(200);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(TBSetDialogItemDrawProc(d, 12, DrawCross), noErr);
  SelectDialogItemText(d, 7, 0, 0);  // the caret at the start of the focused field
  // Drawn by its update event, as a modal loop draws it.
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(updateMask, &ev));
  DialogRef which = nullptr;
  DialogItemIndex hit = 0;
  EXPECT_FALSE(DialogSelect(&ev, &which, &hit));
  EXPECT_EQ(which, d);

  const tbtest::ReferenceFiles files{kReference, TBDIALOGS_OUTPUT_DIR "/dialog_actual.png",
                                     TBDIALOGS_OUTPUT_DIR "/dialog_diff.png"};
  if (tbtest::UpdateReferenceRequested()) {
    ASSERT_TRUE(tbtest::RewriteReference(GetDialogPort(d), files)) << kReference;
    GTEST_SKIP() << "reference rewritten: " << kReference << " (review and commit it)";
  }
  const std::vector<TextCell> cells = TextCells(d);
  ASSERT_EQ(cells.size(), 13u);
  tbtest::ExpectMatchesReference(GetDialogPort(d), cells, files);
}

}  // namespace
}  // namespace tbdialogs
