// The text of a reading taken from the preview, made to fit the 10
// characters that a reference entry keeps.
#ifndef ABSORBANCE_DIALOG_READING_TEXT_H
#define ABSORBANCE_DIALOG_READING_TEXT_H

#include "vxabi/records.h"

enum { kReadingCharacters = 10 };

// Rounds away the last decimals of a number written as the host writes it
// ("-1234.56789", a point or a comma before the decimals) until the text has
// at most `limit` characters or no decimals are left, carrying into the
// integer digits as rounding by hand does ("99.96" to 4 characters is
// "100.0", then "100"). A text that is not a plain decimal number is
// left as it is.
void RoundAwayDecimals(unsigned char* text, UInt8 limit);

// The reading of `value` in `units` as a reference entry can keep it: with
// the unit when that fits in kReadingCharacters, else without the unit, and
// then with as many decimals as fit. A text cut short would be a different
// reading, or one the host cannot read.
void FormatReading(double value, const ChannelUnits* units, unsigned char* text);

#endif
