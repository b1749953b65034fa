#include "dialog_pictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "support/png_image.h"
#include "support/reference_image.h"
#include "toolbox/appearance.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"

namespace {

using tbtest::TextCell;

// The toolbox's look: the dialog's surface, a button's face, a field, the
// active title bar.
constexpr uint32_t kSurface = 0xECECEC, kFace = 0xF8F8F8, kWhite = 0xFFFFFF, kTitleBar = 0xD4D4D4;
// vxhost fits the screen to the dialog with this margin around its frame.
constexpr int kScreenMargin = 16;
constexpr SInt16 kSetupDialog = 3610;
// The items the extension draws text in: the two readouts and the
// calibration text; and the scale, whose labels the host draws.
constexpr SInt16 kTextUserItems[] = {23, 29, 31, 32};

Rect Moved(Rect r, int dh, int dv) {
  OffsetRect(&r, static_cast<SInt16>(dh), static_cast<SInt16>(dv));
  return r;
}

Rect Inset(Rect r, int by) {
  InsetRect(&r, static_cast<SInt16>(by), static_cast<SInt16>(by));
  return r;
}

// Where dialog 3610 shows text, in the coordinates of vxhost's snapshot:
// the dialog made here from the extension's resources, placed as vxhost
// places it.
std::vector<TextCell> SetupDialogTextCells() {
  std::vector<TextCell> cells;
  const SInt16 file = TBOpenResourceFile(VX_EXTENSION_RESOURCES);
  EXPECT_GE(file, 1) << TBResourceErrorText();
  DialogRef d = GetNewDialog(kSetupDialog, nullptr, reinterpret_cast<WindowRef>(-1));
  EXPECT_NE(d, nullptr);
  if (d == nullptr) return cells;
  Rect content, frame;
  GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &content);
  GetWindowBounds(GetDialogWindow(d), kWindowStructureRgn, &frame);
  const int dh = kScreenMargin - frame.left, dv = kScreenMargin - frame.top;
  const int border = content.left - frame.left;
  cells.push_back(
      {Rect{static_cast<SInt16>(frame.top + border + dv), static_cast<SInt16>(frame.left + border + 28 + dh),
            static_cast<SInt16>(content.top - 1 + dv), static_cast<SInt16>(frame.right - border - 28 + dh)},
       kTitleBar});
  const int ch = content.left + dh, cv = content.top + dv;
  for (DialogItemIndex i = 1; i <= CountDITL(d); ++i) {
    Rect r, part;
    TBGetDialogItemRect(d, i, &r);
    const ThemeButtonDrawInfo info{kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
    switch (TBGetDialogItemKind(d, i)) {
      case kTBItemPushButton:
        GetThemeButtonContentBounds(&r, kThemePushButton, &info, &part);
        cells.push_back({Moved(Inset(part, 1), ch, cv), kFace});
        break;
      case kTBItemPopupMenu:
        GetThemeButtonContentBounds(&r, kThemePopupButton, &info, &part);
        cells.push_back({Moved(Inset(part, 1), ch, cv), kFace});
        break;
      case kTBItemRadioButton:
        GetThemeButtonContentBounds(&r, kThemeCheckBox, &info, &part);
        cells.push_back({Moved(part, ch, cv), kSurface});
        break;
      case kTBItemNumeric:
        TBGetDialogItemPartBounds(d, i, kTBPartValue, &part);
        cells.push_back({Moved(Inset(part, 1), ch, cv), kWhite});
        break;
      case kTBItemEditText:
        cells.push_back({Moved(r, ch, cv), kWhite});
        break;
      case kTBItemStaticText:
        cells.push_back({Moved(r, ch, cv), kSurface});
        break;
      default:
        for (SInt16 item : kTextUserItems)
          if (item == i) cells.push_back({Moved(r, ch, cv), kSurface});
        break;
    }
  }
  DisposeDialog(d);
  CloseResFile(file);
  return cells;
}

}  // namespace

void ExpectSamePicture(const std::string& actual, const std::string& reference, const std::string& failures) {
  const std::string stem = failures.substr(0, failures.rfind('.'));
  const tbtest::ReferenceFiles files{reference, stem + "_actual.png", stem + "_diff.png"};
  // The comparison keeps the picture it was given on a mismatch: a copy.
  std::FILE* in = std::fopen(actual.c_str(), "rb");
  std::FILE* out = std::fopen(files.actual.c_str(), "wb");
  ASSERT_TRUE(in && out) << actual << " or " << files.actual;
  char buffer[8192];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out);
  std::fclose(in);
  std::fclose(out);
  // A place that shows no text in the committed picture (an empty field, a
  // readout without a range) is compared pixel for pixel like the rest.
  tbtest::RgbImage committed;
  std::string error;
  ASSERT_TRUE(tbtest::ReadPng(reference, &committed, &error)) << error;
  std::vector<TextCell> cells;
  for (const TextCell& cell : SetupDialogTextCells()) {
    bool ink = false;
    for (int y = cell.rect.top; y < cell.rect.bottom && !ink && y < committed.height; ++y)
      for (int x = cell.rect.left; x < cell.rect.right && !ink && x < committed.width; ++x)
        ink = committed.At(x, y) != cell.background;
    if (ink) cells.push_back(cell);
  }
  ASSERT_GT(cells.size(), 15u);
  tbtest::ExpectPngMatchesReference(cells, files);
}
