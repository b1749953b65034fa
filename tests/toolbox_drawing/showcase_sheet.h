// The showcase sheet: every drawing primitive and theme piece on one port,
// for comparison with the committed reference image.
#ifndef TBDRAW_SHOWCASE_SHEET_H
#define TBDRAW_SHOWCASE_SHEET_H

#include <stdint.h>

#include <vector>

#include "toolbox/quickdraw.h"

namespace tbtest {

constexpr int kSheetWidth = 520;
constexpr int kSheetHeight = 420;

// A rectangle that holds text and nothing else, on a plain background.
// Text is clipped to its cell, so every pixel outside the cells is exact
// whatever the font renderer does.
struct TextCell {
  Rect rect;
  uint32_t background;
};

// Draws the sheet into the current port (kSheetWidth x kSheetHeight,
// local coordinates from (0, 0)) and lists its text cells.
void DrawShowcase(std::vector<TextCell>* cells);

}  // namespace tbtest

#endif
