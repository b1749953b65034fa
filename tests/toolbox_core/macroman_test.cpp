// MacRoman must be the platform's own table, not the C library's charset of
// the same name: descriptions and dialog texts show these bytes to people.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "toolbox/textencoding.h"

namespace {

TEST(MacRoman, BytesWhereOtherTablesDiffer) {
  struct Case {
    UInt8 byte;
    UInt16 unicode;
  };
  const Case cases[] = {
      {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F},                  // ASCII as it stands
      {0x80, 0x00C4}, {0xA5, 0x2022}, {0xBD, 0x03A9}, {0xCA, 0x00A0},  // no-break space
      {0xC6, 0x2206},                                                  // increment, where other tables put Greek delta
      {0xDB, 0x20AC},                                                  // euro, where old tables put the currency sign
      {0xF0, 0xF8FF},                                                  // the logo in the private use area
      {0xFF, 0x02C7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TBMacRomanToUnicode(c.byte), c.unicode) << "byte 0x" << std::hex << int(c.byte);
  }
}

TEST(MacRoman, EveryByteRoundTripsAndNoTwoBytesShareACodePoint) {
  for (int b = 0; b < 256; ++b) {
    const UInt16 u = TBMacRomanToUnicode(UInt8(b));
    UInt8 back = 0;
    ASSERT_TRUE(TBUnicodeToMacRoman(u, &back)) << "byte " << b;
    EXPECT_EQ(back, b) << "U+" << std::hex << u;
  }
}

TEST(MacRoman, CodePointsOutsideTheTableHaveNoByte) {
  // Look-alikes of table entries (Greek delta, ohm sign, currency sign) and
  // characters far outside it.
  const UInt32 missing[] = {0x0394, 0x2126, 0x00A4, 0x0100, 0x4E2D, 0xFFFD, 0x1F600, 0x110000};
  for (UInt32 cp : missing) {
    UInt8 byte = 0x55;
    EXPECT_FALSE(TBUnicodeToMacRoman(cp, &byte)) << "U+" << std::hex << cp;
  }
}

// The Encoding Standard's index lists bytes 0x80-0xFF as "pointer<TAB>code
// point", pointer 0 being byte 0x80.
TEST(MacRoman, UpperHalfMatchesThePublishedIndex) {
  const std::string path = std::string(VX_SHARED_DATA) + "/index-macintosh.txt";
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << path << " is absent; the table is not checked against it";
  std::string line;
  int entries = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    unsigned pointer = 0, codePoint = 0;
    if (std::sscanf(line.c_str(), " %u 0x%x", &pointer, &codePoint) != 2) continue;
    ASSERT_LT(pointer, 128u) << line;
    EXPECT_EQ(TBMacRomanToUnicode(UInt8(0x80 + pointer)), codePoint) << line;
    UInt8 byte = 0;
    EXPECT_TRUE(TBUnicodeToMacRoman(codePoint, &byte) && byte == 0x80 + pointer) << line;
    ++entries;
  }
  EXPECT_EQ(entries, 128) << path << " should list all 128 bytes of the upper half";
}

}  // namespace
