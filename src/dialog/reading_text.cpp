#include "dialog/reading_text.h"

#include <cstring>

#include "host/host_calls.h"

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The position of the decimal separator of a plain decimal number written
// in text[1 .. n], or 0 when the text is no such number or has no decimals.
int DecimalSeparator(const unsigned char* text) {
  const int n = text[0];
  int i = 1;
  if (i <= n && (text[i] == '-' || text[i] == '+')) ++i;
  const int firstDigit = i;
  while (i <= n && IsDigit(text[i])) ++i;
  if (i == firstDigit || i > n || (text[i] != '.' && text[i] != ',')) return 0;
  const int separator = i++;
  if (i > n) return 0;
  while (i <= n && IsDigit(text[i])) ++i;
  return i > n ? separator : 0;
}

}  // namespace

void RoundAwayDecimals(unsigned char* text, UInt8 limit) {
  int separator = DecimalSeparator(text);
  if (separator == 0) return;
  while (text[0] > limit && text[0] > separator) {
    // Drop the last digit and round the rest by it, halves up.
    const bool up = text[text[0]] >= '5';
    --text[0];
    for (int i = text[0]; up && i >= 1; --i) {
      if (i == separator) continue;
      if (!IsDigit(text[i])) {
        // Past the first digit: the carry becomes a new leading 1.
        std::memmove(text + i + 2, text + i + 1, text[0] - i);
        text[i + 1] = '1';
        ++text[0];
        ++separator;
        break;
      }
      if (text[i] != '9') {
        ++text[i];
        break;
      }
      text[i] = '0';
      if (i == 1) {
        std::memmove(text + 2, text + 1, text[0]);
        text[1] = '1';
        ++text[0];
        ++separator;
      }
    }
    // No decimals left: the separator goes too.
    if (text[0] == separator) --text[0];
  }
}

void FormatReading(double value, const ChannelUnits* units, unsigned char* text) {
  text[0] = 0;
  HostFormatValue(value, units, true, true, text);
  if (text[0] <= kReadingCharacters) return;
  text[0] = 0;
  HostFormatValue(value, units, false, true, text);
  RoundAwayDecimals(text, kReadingCharacters);
}
