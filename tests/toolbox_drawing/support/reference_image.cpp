/*
 * Checks drawn pixels against a stored PNG and reports differences as gtest failures. A port is
 * saved to files.actual and read back, so both sides of the comparison come through the same PNG
 * reader. Pixels outside the text cells are compared one by one, while each cell is reduced to its
 * ink box in both images. Differences found this way produce the diff image and keep files.actual.
 */
#include "support/reference_image.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "support/png_image.h"
#include "toolbox/tbhost.h"

namespace tbtest {
namespace {

bool InCell(const std::vector<TextCell>& cells, int x, int y) {
  // Point holds v before h, so y goes first.
  const Point pt{SInt16(y), SInt16(x)};
  for (const TextCell& c : cells)
    if (PtInRect(pt, &c.rect)) return true;
  return false;
}

Rect InkBox(const RgbImage& image, const TextCell& cell) {
  // The starting values lie beyond any 16-bit coordinate, so the first ink pixel replaces all
  // four.
  int top = 1 << 30, left = 1 << 30, bottom = -1, right = -1;
  for (int y = cell.rect.top; y < cell.rect.bottom; ++y)
    for (int x = cell.rect.left; x < cell.rect.right; ++x)
      if (image.At(x, y) != cell.background) {
        top = std::min(top, y), left = std::min(left, x);
        // The far edges are exclusive: ink only in column 7 gives left 7, right 8.
        bottom = std::max(bottom, y + 1), right = std::max(right, x + 1);
      }
  if (bottom < 0) return Rect{0, 0, 0, 0};
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

bool Near(const Rect& a, const Rect& b) {
  return std::abs(a.top - b.top) <= 1 && std::abs(a.left - b.left) <= 1 && std::abs(a.bottom - b.bottom) <= 1 &&
         std::abs(a.right - b.right) <= 1;
}

void WriteDiff(const RgbImage& actual, const RgbImage& reference, const std::vector<TextCell>& cells,
               const std::string& path) {
  // The copy supplies the size; every pixel is then overwritten. Both images must have equal
  // dimensions, which the caller asserts first.
  RgbImage diff = actual;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const uint32_t a = actual.At(x, y);
      const bool same = a == reference.At(x, y) || InCell(cells, x, y);
      // A quarter of each channel on top of 0xC0: black becomes C0C0C0, pure red FFC0C0. The mask
      // drops bits shifted in from the neighbouring channel.
      const uint32_t faded = 0xC0C0C0 | ((a >> 2) & 0x3F3F3F);
      diff.Set(x, y, same ? faded : 0xFF0000);
    }
  // Outlines come last, or the loop above would paint over them.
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
  WritePng(path, diff);
}

}  // namespace

bool UpdateReferenceRequested() {
  const char* update = getenv("TB_UPDATE_REFERENCE");
  // Unset, empty and "0" mean no; any other value, even "false", means yes.
  return update && *update && std::string(update) != "0";
}

bool RewriteReference(CGrafPtr port, const ReferenceFiles& files) {
  return TBSavePortPNG(port, files.reference.c_str()) == noErr;
}

void ExpectMatchesReference(CGrafPtr port, const std::vector<TextCell>& cells, const ReferenceFiles& files) {
  // A failed save returns here, so a file left by an earlier run is not compared.
  ASSERT_EQ(TBSavePortPNG(port, files.actual.c_str()), noErr) << files.actual;
  ExpectPngMatchesReference(cells, files);
}

void ExpectPngMatchesReference(const std::vector<TextCell>& cells, const ReferenceFiles& files) {
  RgbImage actual, reference;
  std::string error;
  ASSERT_TRUE(ReadPng(files.actual, &actual, &error)) << error;
  ASSERT_TRUE(ReadPng(files.reference, &reference, &error))
      << error << "; create it by running the test with TB_UPDATE_REFERENCE=1";
  // The loops below index both images by the actual one's size.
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
    // Near alone would accept an empty box {0, 0, 0, 0} against ink {0, 0, 1, 1}, so vanished text
    // is tested separately.
    const bool ok = Near(a, r) && (a.bottom == 0) == (r.bottom == 0);
    if (!ok) {
      ++textMismatches;
      ADD_FAILURE() << "text cell {" << cell.rect.top << ", " << cell.rect.left << ", " << cell.rect.bottom << ", "
                    << cell.rect.right << "}: ink {" << a.top << ", " << a.left << ", " << a.bottom << ", " << a.right
                    << "}, reference {" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
    }
    // Two empty boxes agree above; this catches a cell blank in both images.
    EXPECT_GT(a.bottom, 0) << "a text cell drew nothing at " << cell.rect.left << "," << cell.rect.top;
  }
  if (mismatches || textMismatches) WriteDiff(actual, reference, cells, files.diff);
  EXPECT_EQ(mismatches, 0) << "pixels differ outside text, first at (" << firstX << ", " << firstY << "); see "
                           << files.actual << " and " << files.diff;
  if (!mismatches && !textMismatches) remove(files.actual.c_str());
}

}  // namespace tbtest
