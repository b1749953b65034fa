// A reading taken from the preview keeps what a 10-character entry can hold:
// the unit first goes, then decimals, rounded as by hand.
#include <cstring>

#include "dialog/reading_text.h"
#include "dialog_fixture.h"

namespace {

std::string Rounded(const std::string& text, UInt8 limit) {
  Str255 p;
  p[0] = static_cast<unsigned char>(text.size());
  std::memcpy(p + 1, text.data(), text.size());
  RoundAwayDecimals(p, limit);
  return std::string(reinterpret_cast<const char*>(p) + 1, p[0]);
}

TEST(RoundAwayDecimals, DropsDecimalsWithCarriesUntilTheTextFits) {
  const struct {
    const char *text, *expected;
  } cases[] = {
      {"12.34", "12.34"},  // fits already
      {"-1234.56789", "-1234.5679"},
      {"99999.99999", "100000.000"},     // the carry runs through every digit
      {"-9.9999999999", "-10.000000"},   // and past a sign
      {"1234567890.5", "1234567891"},    // no decimals left, no separator
      {"12345678901.5", "12345678902"},  // as short as it gets
      {"-0,123456789", "-0,1234568"},    // a comma before the decimals
      {"1.5e-07xxxxx", "1.5e-07xxxxx"},  // not a plain number: left alone
      {"12.34 mmHg", "12.34 mmHg"},
      {"-", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(Rounded(c.text, 10), c.expected) << c.text;
}

using FormatReadingTest = DialogTest;

TEST_F(FormatReadingTest, TheUnitStaysWhenItFitsElseTheNumberKeepsWhatDecimalsFit) {
  const struct {
    double value;
    const char* unit;
    const char* expected;
  } cases[] = {
      {5.5, "V", "5.50 V"},
      {-12.34, "mmHg", "-12.34"},
      {123456.789, "V", "123456.79"},
      {-1234567.891, "V", "-1234567.9"},
  };
  for (const auto& c : cases) {
    ChannelUnits units{};
    units.unitScale = 1.0;
    units.unitName[0] = static_cast<unsigned char>(std::strlen(c.unit));
    std::memcpy(units.unitName + 1, c.unit, units.unitName[0]);
    Str255 text;
    FormatReading(c.value, &units, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text) + 1, text[0]), c.expected);
    EXPECT_LE(text[0], kReadingCharacters);
  }
}

}  // namespace
