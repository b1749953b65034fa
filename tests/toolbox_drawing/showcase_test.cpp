// The showcase sheet against the committed reference image: every pixel
// outside the text cells must match exactly; inside each text cell the
// bounding box of the ink must match to a pixel, so that a font renderer's
// hinting may vary but text that moves, grows or vanishes is caught.
// TB_UPDATE_REFERENCE=1 rewrites the reference instead of comparing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "showcase_sheet.h"
#include "support/ink_box.h"
#include "support/png_image.h"
#include "support/test_port.h"
#include "toolbox/tbhost.h"

namespace {

using namespace tbtest;

const std::string kReference = std::string(TBDRAW_REFERENCE_DIR) + "/showcase.png";
const std::string kActual = std::string(TBDRAW_OUTPUT_DIR) + "/showcase_actual.png";
const std::string kDiff = std::string(TBDRAW_OUTPUT_DIR) + "/showcase_diff.png";

// A Point holds the vertical coordinate first, hence y before x. PtInRect leaves out the right and
// bottom edges, the same half-open range that InkBox scans.
bool InCell(const std::vector<TextCell>& cells, int x, int y) {
  const Point pt{SInt16(y), SInt16(x)};
  for (const TextCell& c : cells)
    if (PtInRect(pt, &c.rect)) return true;
  return false;
}

Rect InkBox(const RgbImage& image, const TextCell& cell) { return InkBox(image, cell.rect, cell.background); }

// Each edge may move by one on its own: {10, 20, 18, 60} matches {11, 20, 19, 61}, while a left
// edge of 22 would not.
bool Near(const Rect& a, const Rect& b) {
  return std::abs(a.top - b.top) <= 1 && std::abs(a.left - b.left) <= 1 &&
         std::abs(a.bottom - b.bottom) <= 1 && std::abs(a.right - b.right) <= 1;
}

// Matching pixels faded, mismatches red, text cells outlined in blue.
void WriteDiff(const RgbImage& actual, const RgbImage& reference,
               const std::vector<TextCell>& cells) {
  RgbImage diff = actual;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const uint32_t a = actual.At(x, y);
      // Text cells count as matching here, so differing text is not painted red. Both images are
      // read at the same x and y, which needs equal sizes.
      const bool same = a == reference.At(x, y) || InCell(cells, x, y);
      // Each channel is quartered and lifted to 0xC0 or more; the mask drops bits shifted in from
      // the neighbouring channel. Black becomes 0xC0C0C0 and pure red 0xFFC0C0, so no faded pixel
      // can pass for a mismatch.
      const uint32_t faded = 0xC0C0C0 | ((a >> 2) & 0x3F3F3F);
      diff.Set(x, y, same ? faded : 0xFF0000);
    }
  for (const TextCell& c : cells) {
    for (int x = c.rect.left; x < c.rect.right; ++x) {
      diff.Set(x, c.rect.top, 0x0000FF);
      diff.Set(x, c.rect.bottom - 1, 0x0000FF);
    }
    for (int y = c.rect.top; y < c.rect.bottom; ++y) {
      diff.Set(c.rect.left, y, 0x0000FF);
      diff.Set(c.rect.right - 1, y, 0x0000FF);
    }
  }
  WritePng(kDiff, diff);
}

TEST(Showcase, MatchesTheReferenceImage) {
  if (!TBFontsAvailable()) GTEST_SKIP() << "DejaVu fonts not found (install fonts-dejavu-core)";
  TestPort port(kSheetWidth, kSheetHeight);
  std::vector<TextCell> cells;
  DrawShowcase(&cells);
  // Fifteen cells are drawn directly and the others come from theme label callbacks, so the list
  // stays too short if those do not run.
  ASSERT_GT(cells.size(), 20u);

  const char* update = getenv("TB_UPDATE_REFERENCE");
  // Unset, empty and 0 all mean compare.
  if (update && *update && std::string(update) != "0") {
    ASSERT_EQ(TBSavePortPNG(port.port(), kReference.c_str()), noErr) << kReference;
    GTEST_SKIP() << "reference rewritten: " << kReference << " (review and commit it)";
  }
  // The port is saved and read back, so that both images come through the same PNG reader.
  ASSERT_EQ(TBSavePortPNG(port.port(), kActual.c_str()), noErr) << kActual;
  RgbImage actual, reference;
  std::string error;
  ASSERT_TRUE(ReadPng(kActual, &actual, &error)) << error;
  ASSERT_TRUE(ReadPng(kReference, &reference, &error))
      << error << "; create it with TB_UPDATE_REFERENCE=1 or the "
      << "toolbox_drawing_update_reference target";
  // The loops below and WriteDiff index both images by the actual one's size.
  ASSERT_EQ(actual.width, reference.width);
  ASSERT_EQ(actual.height, reference.height);

  int mismatches = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x)
      if (!InCell(cells, x, y) && actual.At(x, y) != reference.At(x, y)) {
        if (mismatches++ == 0) firstX = x, firstY = y;
      }
  int textMismatches = 0;
  for (const TextCell& cell : cells) {
    const Rect a = InkBox(actual, cell), r = InkBox(reference, cell);
    // A zero bottom marks a cell without ink. Near alone would accept a single pixel in the
    // sheet's corner, {0, 0, 1, 1}, against no ink at all, {0, 0, 0, 0}.
    const bool ok = Near(a, r) && (a.bottom == 0) == (r.bottom == 0);
    if (!ok) {
      ++textMismatches;
      ADD_FAILURE() << "text cell {" << cell.rect.top << ", " << cell.rect.left << ", "
                    << cell.rect.bottom << ", " << cell.rect.right << "}: ink {" << a.top << ", "
                    << a.left << ", " << a.bottom << ", " << a.right << "}, reference {"
                    << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
    }
    // Catches a cell that is blank in both images, which the comparison above accepts.
    EXPECT_GT(a.bottom, 0) << "a text cell drew nothing at " << cell.rect.left << ","
                           << cell.rect.top;
  }
  if (mismatches || textMismatches) WriteDiff(actual, reference, cells);
  EXPECT_EQ(mismatches, 0) << "pixels differ outside text, first at (" << firstX << ", "
                           << firstY << "); see " << kActual << " and " << kDiff;
  if (!mismatches && !textMismatches) remove(kActual.c_str());
}

}  // namespace
