// Text drawing shared by the text calls and the text box.
#ifndef TOOLBOX_TEXT_TEXT_LAYOUT_H
#define TOOLBOX_TEXT_TEXT_LAYOUT_H

#include <stdint.h>

#include "quickdraw/port.h"
#include "text/fonts.h"

namespace tb {

FontStrike* PortStrike(const OpaqueGrafPtr* port);
int32_t MeasureText(FontStrike* strike, const uint8_t* bytes, int32_t count);
// Draws with the left end of the baseline at local (h, v); answers the width.
int32_t DrawTextAt(OpaqueGrafPtr* port, const uint8_t* bytes, int32_t count, int32_t h, int32_t v);

}  // namespace tb

#endif
