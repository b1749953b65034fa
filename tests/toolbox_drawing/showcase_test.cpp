// The showcase sheet against the committed reference image, exact but for
// text (support/reference_image.h). TB_UPDATE_REFERENCE=1 rewrites the
// reference instead of comparing.
#include <gtest/gtest.h>

#include <string>

#include "showcase_sheet.h"
#include "support/reference_image.h"
#include "support/test_port.h"
#include "toolbox/tbhost.h"

namespace {

using namespace tbtest;

const std::string kReference = std::string(TBDRAW_REFERENCE_DIR) + "/showcase.png";
const std::string kActual = std::string(TBDRAW_OUTPUT_DIR) + "/showcase_actual.png";
const std::string kDiff = std::string(TBDRAW_OUTPUT_DIR) + "/showcase_diff.png";

TEST(Showcase, MatchesTheReferenceImage) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  TestPort port(kSheetWidth, kSheetHeight);
  std::vector<TextCell> cells;
  DrawShowcase(&cells);
  ASSERT_GT(cells.size(), 20u);

  const ReferenceFiles files{kReference, kActual, kDiff};
  if (UpdateReferenceRequested()) {
    ASSERT_TRUE(RewriteReference(port.port(), files)) << kReference;
    GTEST_SKIP() << "reference rewritten: " << kReference << " (review and commit it)";
  }
  ExpectMatchesReference(port.port(), cells, files);
}

}  // namespace
