// The showcase sheet: every drawing primitive and theme piece on one port,
// for comparison with the committed reference image.
#ifndef TBDRAW_SHOWCASE_SHEET_H
#define TBDRAW_SHOWCASE_SHEET_H

#include <stdint.h>

#include <vector>

#include "support/reference_image.h"
#include "toolbox/quickdraw.h"

namespace tbtest {

constexpr int kSheetWidth = 520;
constexpr int kSheetHeight = 420;

// Text is clipped to its cell (a TextCell of support/reference_image.h), so
// every pixel outside the cells is exact whatever the font renderer does.

// Draws the sheet into the current port (kSheetWidth x kSheetHeight,
// local coordinates from (0, 0)) and lists its text cells.
void DrawShowcase(std::vector<TextCell>* cells);

}  // namespace tbtest

#endif
