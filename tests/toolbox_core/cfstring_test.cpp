// String objects: constants, encodings in and out, limits and retain counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cf_test_util.h"

namespace {

// Checks CFString objects by what callers can observe: pointer identity for literals, retain
// counts, the length in UTF-16 units, and the text read back through Utf8. Mutable strings are
// created, appended to in some encoding, then compared with the expected UTF-8. Two rules run
// through the tests: a literal is one shared object that releases and appends must not change, and
// a conversion either succeeds whole or leaves nothing behind. Failure shows as a null object, a
// false result or an unchanged string, depending on the call.
TEST(CFSTR, OneObjectPerLiteralText) {
  CFStringRef a = CFSTR("ChangeUnitsMessage");
  CFStringRef b = CFSTR("ChangeUnitsMessage");
  // The compiler joins adjacent literals before CFSTR gets them, so this is the same text in
  // another spelling and must give the same object.
  CFStringRef split = CFSTR(
      "ChangeUnits"
      "Message");
  CFStringRef other = CFSTR("ChangeConversionMessage");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, split);
  EXPECT_NE(a, other);
  EXPECT_EQ(Utf8(a), "ChangeUnitsMessage");
  EXPECT_EQ(Utf8(other), "ChangeConversionMessage");
  EXPECT_EQ(CFSTR(""), CFSTR(""));
  EXPECT_EQ(CFStringGetLength(CFSTR("")), 0);
}

TEST(CFSTR, ConstantsIgnoreRetainAndRelease) {
  CFStringRef c = CFSTR("a constant that is released many times");
  // No retain precedes these five releases. An ordinary object with a count of 1 would be freed by
  // the first, and the lines below would read freed memory.
  for (int i = 0; i < 5; ++i) CFRelease(c);
  EXPECT_EQ(CFRetain(c), c);
  EXPECT_EQ(Utf8(c), "a constant that is released many times");
  EXPECT_EQ(CFSTR("a constant that is released many times"), c);
}

TEST(CFSTR, ConstantsCannotBeAppendedTo) {
  // Every user of the literal shares the object; a cast must not change it
  // for all of them.
  CFMutableStringRef forced = const_cast<CFMutableStringRef>(CFSTR("shared literal"));
  // Both ways of appending are tried, since each could reach the characters separately. Neither
  // the "!" nor the "1" may show up in the text.
  CFStringAppend(forced, CFSTR("!"));
  CFStringAppendFormat(forced, nullptr, CFSTR("%d"), 1);
  EXPECT_EQ(Utf8(CFSTR("shared literal")), "shared literal");
}

TEST(CFSTR, NonAsciiLiteralsAreUtf8) {
  CFStringRef s = CFSTR("µ€\xF0\x9D\x84\x9E");  // U+00B5, U+20AC, U+1D11E
  EXPECT_EQ(CFStringGetLength(s), 4) << "one unit each, two for the character past U+FFFF";
  EXPECT_EQ(Utf8(s), "µ€\xF0\x9D\x84\x9E");
  // Bytes that are not UTF-8 are kept as MacRoman rather than dropped.
  EXPECT_EQ(Utf8(CFSTR("\xB5"
                       "m")),
            "\u00B5m");
}

TEST(CFRetainCounts, CreateRetainReleaseAndNull) {
  CFMutableStringRef s = CFStringCreateMutable(kCFAllocatorDefault, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  EXPECT_EQ(CFRetain(s), s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  // The retain and release balance out, so the creator's reference must still hold the object.
  // Using it here shows that the release at count 2 did not free it.
  CFStringAppend(s, CFSTR("still alive"));
  EXPECT_EQ(Utf8(s), "still alive");
  CFRelease(s);  // frees it; a leak checker sees the difference
  CFRelease(nullptr);
  EXPECT_EQ(CFRetain(nullptr), nullptr);
}

TEST(CFStringAppend, AppendsAfterWhatIsThereAndToItself) {
  ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppend(s, CFSTR("held,"));
  CFStringAppend(s, CFSTR("ver=1,"));
  EXPECT_EQ(Utf8(s), "held,ver=1,");
  // Source and destination are one object, so the append has to cope with its source growing or
  // moving while it copies. The 11 units become 22, not more.
  CFStringAppend(s, s);
  EXPECT_EQ(Utf8(s), "held,ver=1,held,ver=1,");
  EXPECT_EQ(CFStringGetLength(s), 22);
}

TEST(CFStringCreateMutable, MaxLengthStopsAppendsWithoutSplittingAPair) {
  // The limit counts UTF-16 units, and 0, as used in the other tests, sets none. Here 5 of the 7
  // letters fit, and a later append to the full string adds nothing.
  ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 5));
  CFStringAppend(s, CFSTR("abcdefg"));
  EXPECT_EQ(Utf8(s), "abcde");
  CFStringAppend(s, CFSTR("h"));
  EXPECT_EQ(Utf8(s), "abcde");

  // The 'a' takes one of the two units. The surrogate pair needs two and only one is left, so the
  // whole pair is dropped and the limit is not used up.
  ScopedString pair(CFStringCreateMutable(kCFAllocatorDefault, 2));
  CFStringAppend(pair, CFSTR("a\xF0\x9D\x84\x9E"));  // 'a' and a surrogate pair
  EXPECT_EQ(Utf8(pair), "a") << "half a pair would not be a character";
}

TEST(CFStringAppendPascalString, DecodesEachEncoding) {
  struct Case {
    const char* what;
    const unsigned char* pstr;
    CFStringEncoding encoding;
    const char* expectedUtf8;  // "" when nothing may be appended
  };
  // The first byte of each array is the count of text bytes after it, and there is no NUL. 0xCA,
  // 0xC6, 0xF0 and 0xDB are the bytes that become U+00A0, U+2206, U+F8FF and U+20AC.
  static const unsigned char macRoman[] = {5, 'a', 0xCA, 0xC6, 0xF0, 0xDB};
  static const unsigned char percentT[] = {2, '%', 'T'};
  static const unsigned char empty[] = {0};
  static const unsigned char utf8[] = {3, 'x', 0xC2, 0xB5};
  // 0xC2 opens a two-byte sequence, but the count ends the text there. The good 'x' before it is
  // refused along with it.
  static const unsigned char badUtf8[] = {2, 'x', 0xC2};
  // Decoded loosely these bytes would give U+002F, the slash, which has a one-byte form. UTF-8
  // allows only the shortest form.
  static const unsigned char overlong[] = {2, 0xC0, 0xAF};
  static const unsigned char highAscii[] = {2, 'x', 0xCA};
  const Case cases[] = {
      {"MacRoman upper half", macRoman, kCFStringEncodingMacRoman, "a\u00A0\u2206\uF8FF\u20AC"},
      {"plain text", percentT, kCFStringEncodingMacRoman, "%T"},
      {"empty", empty, kCFStringEncodingMacRoman, ""},
      {"UTF-8", utf8, kCFStringEncodingUTF8, "x\u00B5"},
      {"UTF-8 cut off", badUtf8, kCFStringEncodingUTF8, ""},
      {"UTF-8 overlong", overlong, kCFStringEncodingUTF8, ""},
      {"ASCII with a high byte", highAscii, kCFStringEncodingASCII, ""},
  };
  for (const Case& c : cases) {
    ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 0));
    // The "<" shows that a refused append keeps the text that was already there, and that a good
    // one goes after it.
    CFStringAppend(s, CFSTR("<"));
    CFStringAppendPascalString(s, c.pstr, c.encoding);
    EXPECT_EQ(Utf8(s), std::string("<") + c.expectedUtf8) << c.what;
  }
}

TEST(CFStringAppendCString, ReadsUpToTheNulInTheEncoding) {
  ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppendCString(s, "D_UnitName=", kCFStringEncodingASCII);
  // The literal is split because a hex escape takes every hex digit that follows. Unsplit, the 'A'
  // would become part of the escape.
  CFStringAppendCString(s,
                        "\xB5"
                        "A",
                        kCFStringEncodingMacRoman);
  CFStringAppendCString(s, "\xFF", kCFStringEncodingUTF8);  // not UTF-8: nothing
  EXPECT_EQ(Utf8(s), "D_UnitName=\u00B5A");
}

TEST(CFStringCreateWithCString, ValidTextOrNull) {
  // The percent sign ends the hex escape, and it must come through as plain text, not as the start
  // of a format.
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "\xCA%T", kCFStringEncodingMacRoman);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Utf8(s), "\u00A0%T");
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRelease(s);
  // Decoded loosely, ED A0 80 gives 0xD000 + 0x800 = U+D800.
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xED\xA0\x80", kCFStringEncodingUTF8), nullptr)
      << "a surrogate code point is not UTF-8";
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "x", 0x0500), nullptr)
      << "an encoding this library does not have";
}

TEST(CFStringGetCString, EncodesOrRefuses) {
  ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 0));
  static const unsigned char text[] = {4, 'A', 0xCA, 0xB5, 'Z'};  // A, no-break space, micro, Z
  CFStringAppendPascalString(s, text, kCFStringEncodingMacRoman);

  char buffer[16];
  ASSERT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "A\xC2\xA0\xC2\xB5Z");
  ASSERT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingMacRoman));
  EXPECT_STREQ(buffer, "A\xCA\xB5Z");
  // The no-break space and the micro sign lie above 0x7F. The call refuses the whole string and
  // does not substitute or skip characters.
  EXPECT_FALSE(CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingASCII));

  // Exactly the bytes and the NUL fit; one byte less does not.
  EXPECT_TRUE(CFStringGetCString(s, buffer, 7, kCFStringEncodingUTF8));
  // In UTF-8 the text takes 1 + 2 + 2 + 1 = 6 bytes, so 7 with the NUL. In MacRoman it takes 4, so
  // 5 with the NUL.
  EXPECT_FALSE(CFStringGetCString(s, buffer, 6, kCFStringEncodingUTF8));
  EXPECT_TRUE(CFStringGetCString(s, buffer, 5, kCFStringEncodingMacRoman));
  EXPECT_FALSE(CFStringGetCString(s, buffer, 4, kCFStringEncodingMacRoman));
  // With a size of 0 there is no room even for the NUL.
  EXPECT_FALSE(CFStringGetCString(s, buffer, 0, kCFStringEncodingMacRoman));

  ScopedString wide(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppend(wide, CFSTR("\xE4\xB8\xAD\xF0\x9D\x84\x9E"));  // U+4E2D, U+1D11E
  EXPECT_FALSE(CFStringGetCString(wide, buffer, sizeof buffer, kCFStringEncodingMacRoman))
      << "MacRoman has neither character";
  ASSERT_TRUE(CFStringGetCString(wide, buffer, sizeof buffer, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "\xE4\xB8\xAD\xF0\x9D\x84\x9E");
}

}  // namespace
