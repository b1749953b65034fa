// The extension's dialog texts: every preview status has a short message
// that the plot's status box shows whole at 9 points.
#include "dialog_fixture.h"
#include "render/item_drawing.h"
#include "settings/extension_strings.h"
#include "toolbox/tbhost.h"
#include "toolbox/textedit.h"

namespace {

constexpr UInt32 kWhite = 0xFFFFFF;

using DialogResourcesTest = DialogTest;

// The plot of dialog 3610.
const Rect kPlotRect{60, 16, 280, 376};

TEST_F(DialogResourcesTest, EveryStatusMessageFitsThePlotsStatusBoxAtNinePoints) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  NewState();
  OpenWindow(Rect{40, 40, 640, 640});
  TextFont(applFont);
  TextSize(9);
  for (SInt16 status : {kPreviewNoSelection, kPreviewNoData, kPreviewTooLong, kPreviewTooShort, kPreviewUnitsChange}) {
    const Str255Value text = GetExtensionString(kFunctionStringList, status);
    const std::string words(reinterpret_cast<const char*>(text.text) + 1, text.text[0]);
    SCOPED_TRACE(words);
    ASSERT_FALSE(words.empty());
    EXPECT_LE(words.size(), 90u) << "a short message";
    const StatusBoxSize size = StatusBoxFor(StringWidth(text.text), kPlotRect);
    // The text as the plot lays it out, and in a box of the same width with
    // room to spare: nothing may be cut off in the first.
    const Rect box = CenterRect(Rect{0, 0, size.height, size.width}, kPlotRect);
    Rect tall = box;
    tall.bottom = static_cast<SInt16>(tall.top + 200);
    const Rect everything{0, 0, 600, 600};
    EraseRect(&everything);
    TETextBox(text.text + 1, text.text[0], &tall, teJustCenter);
    const Rect whole = InkBounds(tall, kWhite);
    EraseRect(&everything);
    TETextBox(text.text + 1, text.text[0], &box, teJustCenter);
    EXPECT_EQ(InkBounds(box, kWhite), whole);
    EXPECT_LE(size.height, 38);
  }
}

}  // namespace
