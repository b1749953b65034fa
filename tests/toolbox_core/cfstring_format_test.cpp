// CFStringAppendFormat against printf: the message descriptions are built
// from these conversions and must read exactly as the C library writes them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "cf_test_util.h"
#include "toolbox/fp.h"

namespace {

// One row of a conversion table. Each test lists its rows, most of them built with Fmt, and hands
// them to RunCases, which replays the stored call on an empty string and compares the result as
// UTF-8. The call is stored rather than made, so every row gets a string of its own.
struct FormatCase {
  // Printed only when the row fails. It is a label, and the format that runs is the one inside
  // append.
  const char* what;
  std::function<void(CFMutableStringRef)> append;
  const char* expectedUtf8;
};

// Takes a half-open range, so end is never read. EXPECT_EQ records a mismatch and goes on, so one
// run reports every failing row.
void RunCases(const FormatCase* begin, const FormatCase* end) {
  for (const FormatCase* c = begin; c != end; ++c) {
    // A maximum length of 0 means no limit. The string is made anew on each pass, so text from one
    // row can't leak into the next.
    ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 0));
    c->append(s);
    EXPECT_EQ(Utf8(s), c->expectedUtf8) << c->what;
  }
}

// One CFStringAppendFormat call with these arguments, for a case table.
template <typename... Args>
std::function<void(CFMutableStringRef)> Fmt(CFStringRef format, Args... args) {
  // Captures by value because the call happens after Fmt has returned. A pointer argument is
  // copied only as a pointer, so the text it points to must live until RunCases is done.
  return [=](CFMutableStringRef s) { CFStringAppendFormat(s, nullptr, format, args...); };
}

// The length modifiers narrow the argument before it is printed: 70000 under %hd is 70000 - 65536
// = 4464, 200 under %hhd is 200 - 256 = -56, and 300 under %hhu is 300 - 256 = 44. The last row
// puts an int after a 64-bit value, so reading the wrong size for the first would show up in the
// second.
TEST(CFStringAppendFormat, IntegerConversionsFlagsWidthsAndLengths) {
  const FormatCase cases[] = {
      {"%d", Fmt(CFSTR("UC.UCvtOn=%d,"), 1), "UC.UCvtOn=1,"},
      {"an unsigned byte", Fmt(CFSTR("%d"), int((unsigned char)255)), "255"},
      {"a 16-bit -1", Fmt(CFSTR("%d"), int(SInt16(0xFFFF))), "-1"},
      {"%i", Fmt(CFSTR("%i"), -42), "-42"},
      {"INT_MIN", Fmt(CFSTR("%d"), INT_MIN), "-2147483648"},
      {"%u of -1", Fmt(CFSTR("%u"), unsigned(-1)), "4294967295"},
      {"%x %X %o", Fmt(CFSTR("%x %X %o"), 255u, 0xABCu, 8u), "ff ABC 10"},
      {"%#x %#o", Fmt(CFSTR("%#x %#o"), 255u, 8u), "0xff 010"},
      {"width", Fmt(CFSTR("[%5d]"), 42), "[   42]"},
      {"left", Fmt(CFSTR("[%-5d]"), 42), "[42   ]"},
      {"zeros", Fmt(CFSTR("[%05d]"), -42), "[-0042]"},
      {"plus and space", Fmt(CFSTR("[%+d][% d]"), 7, 7), "[+7][ 7]"},
      {"precision", Fmt(CFSTR("[%.4d]"), 7), "[0007]"},
      {"* width", Fmt(CFSTR("[%*d]"), 6, 1), "[     1]"},
      {"negative * width means left", Fmt(CFSTR("[%*d]"), -4, 1), "[1   ]"},
      {"* precision", Fmt(CFSTR("[%.*d]"), 3, 5), "[005]"},
      {"negative * precision means none", Fmt(CFSTR("[%.*d]"), -3, 5), "[5]"},
      {"%hd wraps", Fmt(CFSTR("%hd"), 70000), "4464"},
      {"%hhd wraps", Fmt(CFSTR("%hhd"), 200), "-56"},
      {"%hhu", Fmt(CFSTR("%hhu"), 300), "44"},
      {"%ld", Fmt(CFSTR("%ld"), LONG_MIN), "-2147483648"},
      {"%lld", Fmt(CFSTR("%lld"), 1LL << 40), "1099511627776"},
      {"%llx", Fmt(CFSTR("%llx"), ~0ULL), "ffffffffffffffff"},
      {"%qd", Fmt(CFSTR("%qd"), -(1LL << 35)), "-34359738368"},
      {"%zu", Fmt(CFSTR("%zu"), size_t(12)), "12"},
      {"%jd", Fmt(CFSTR("%jd"), intmax_t(-3)), "-3"},
      {"arguments after a long long stay in step", Fmt(CFSTR("%lld,%d"), 1LL << 33, 9), "8589934592,9"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

// Covers the default six significant digits of %g, its switch to an exponent for 1e-5 and 1e20,
// and the values with special spellings. The closing row puts a double between two ints, so a
// misread argument would spoil its neighbours.
TEST(CFStringAppendFormat, FloatingConversions) {
  const double inf = std::numeric_limits<double>::infinity();
  const FormatCase cases[] = {
      {"%g of 1.4", Fmt(CFSTR("DUC.D_UOffset=%g,"), 1.4), "DUC.D_UOffset=1.4,"},
      {"%g of 50", Fmt(CFSTR("%g"), 50.0), "50"},
      {"%g of 70", Fmt(CFSTR("%g"), 70.0), "70"},
      {"%g six digits", Fmt(CFSTR("%g"), 2.0 / 3.0), "0.666667"},
      {"%g small", Fmt(CFSTR("%g"), 1e-5), "1e-05"},
      {"%g large", Fmt(CFSTR("%g"), 1e20), "1e+20"},
      {"%g negative zero", Fmt(CFSTR("%g"), -0.0), "-0"},
      {"%g infinities and NaN", Fmt(CFSTR("%g %g %g"), inf, -inf, std::nan("")), "inf -inf nan"},
      {"%f", Fmt(CFSTR("%f"), 3.14159), "3.141590"},
      {"%.2f", Fmt(CFSTR("%.2f"), 2.675), "2.67"},  // 2.675 is a little under in binary
      {"%8.3f", Fmt(CFSTR("[%8.3f]"), -1.5), "[  -1.500]"},
      {"%e", Fmt(CFSTR("%e"), 12345.678), "1.234568e+04"},
      {"%E", Fmt(CFSTR("%.2E"), 0.000123), "1.23E-04"},
      {"%G", Fmt(CFSTR("%G"), 1e-10), "1E-10"},
      {"%#g keeps zeros", Fmt(CFSTR("%#g"), 1.5), "1.50000"},
      {"%.17g", Fmt(CFSTR("%.17g"), 0.1), "0.10000000000000001"},
      {"%a", Fmt(CFSTR("%a"), 1.0), "0x1p+0"},
      {"%Lg", Fmt(CFSTR("%Lg"), 1.25L), "1.25"},
      {"a double after ints stays in step", Fmt(CFSTR("%d,%g,%d"), 1, 0.5, 2), "1,0.5,2"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(CFStringAppendFormat, CharactersStringsAndObjects) {
  // Spelled as single characters because in a string literal the b after \xC6 would be taken as
  // another hex digit. The closing 0 ends the text for the plain %s row. A precision of 2 takes
  // 'a' and the byte 0xCA, which come out as three bytes of UTF-8.
  static const char macRoman[] = {'a', '\xCA', '\xC6', 'b', 0};
  const FormatCase cases[] = {
      {"%s", Fmt(CFSTR("D_UnitName=%s,"), "%T"), "D_UnitName=%T,"},
      {"%s reads MacRoman", Fmt(CFSTR("%s"), macRoman), "a\u00A0\u2206b"},
      {"%s width", Fmt(CFSTR("[%5s]"), "ab"), "[   ab]"},
      {"%s left", Fmt(CFSTR("[%-5s]"), "ab"), "[ab   ]"},
      {"%s precision counts MacRoman bytes", Fmt(CFSTR("[%.2s]"), macRoman), "[a\u00A0]"},
      {"%s of NULL", Fmt(CFSTR("%s"), static_cast<const char*>(nullptr)), "(null)"},
      {"%c", Fmt(CFSTR("%c%c"), 'O', 'K'), "OK"},
      {"%c reads a MacRoman byte", Fmt(CFSTR("%c"), 0xCA), "\u00A0"},
      {"%3c", Fmt(CFSTR("[%3c]"), 'x'), "[  x]"},
      {"%%", Fmt(CFSTR("100%% %d%%"), 5), "100% 5%"},
      {"%@", Fmt(CFSTR("[%@]"), CFSTR("name")), "[name]"},
      {"%@ width", Fmt(CFSTR("[%6@]"), CFSTR("name")), "[  name]"},
      {"%C", Fmt(CFSTR("%C"), 0x2206), "\u2206"},
      {"non-ASCII text in the format", Fmt(CFSTR("µ=%d€"), 3), "µ=3€"},
      {"no conversions", Fmt(CFSTR("ver=VXSetUnitConvertPtr3,")), "ver=VXSetUnitConvertPtr3,"},
      {"unknown conversion stays as written and takes no argument", Fmt(CFSTR("%y,%d"), 5), "%y,5"},
      {"positional is not known either", Fmt(CFSTR("%1$d,%d"), 5), "%1$d,5"},
      {"a directive cut off by the end", Fmt(CFSTR("50%"), 1), "50%"},
      {"a directive with flags cut off by the end", Fmt(CFSTR("x%-08"), 1), "x%-08"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(CFStringAppendFormat, PercentNWritesNothingAndKeepsArgumentsInStep) {
  // A character count can't be negative, so -7 still being there at the end shows that nothing was
  // stored.
  int count = -7;
  ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 0));
  // The address must still be consumed by %n. If it were skipped over without being taken, %d
  // would print part of the pointer instead of 9.
  CFStringAppendFormat(s, nullptr, CFSTR("abc%n%d"), &count, 9);
  EXPECT_EQ(Utf8(s), "abc9");
  EXPECT_EQ(count, -7);
}

TEST(CFStringAppendFormat, AppendsToWhatTheStringHeldAndHonoursMaxLength) {
  ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppend(s, CFSTR("host text;"));
  CFStringAppendFormat(s, nullptr, CFSTR("UC.UDecPlaces=%d,"), 2);
  EXPECT_EQ(Utf8(s), "host text;UC.UDecPlaces=2,");

  // The whole output would be the 12 characters 12345-abcdef. With a limit of 6 the append keeps
  // the first six, so the cut falls inside a single call, just where the %s text begins.
  ScopedString limited(CFStringCreateMutable(kCFAllocatorDefault, 6));
  CFStringAppendFormat(limited, nullptr, CFSTR("%d-%s"), 12345, "abcdef");
  EXPECT_EQ(Utf8(limited), "12345-");
}

TEST(CFStringAppendFormat, LongOutputsAreNotCut) {
  std::string big(5000, 'q');
  ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppendFormat(s, nullptr, CFSTR("<%s|%300d>"), big.c_str(), 1);
  // The 5000 letters, the field of 300 and the three literal characters <, | and >. The 1 is
  // right-aligned, which leaves 299 spaces before it.
  EXPECT_EQ(CFStringGetLength(s), 5000 + 300 + 3);
  EXPECT_EQ(Utf8(s), "<" + big + "|" + std::string(299, ' ') + "1>");
}

TEST(CFStringAppendFormat, NumbersAgreeWithSnprintf) {
  const char* formats[] = {"%g", "%.17g", "%e", "%.3f", "%a", "%12.5G", "%-+10.2e"};
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937_64 rng(99);
  for (int i = 0; i < 3000; ++i) {
    // Random bits used as a double reach huge and tiny magnitudes, and can also give infinities
    // and NaNs.
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Odd passes replace the value with one from -1000 to 1000 in steps of 0.001: a remainder of
    // 1234567 becomes 234567, then 234.567. The cast to a signed type comes before the
    // subtraction, so that the result can go below zero.
    if (i % 2) d = double(int64_t(rng() % 2000001) - 1000000) / 1000.0;  // short decimals
    for (const char* f : formats) {
      // The longest output is %.3f near the largest double: a sign, 309 digits, a point and 3
      // decimals, 314 characters in all.
      char expected[512];
      std::snprintf(expected, sizeof expected, f, d);
      ScopedString s(CFStringCreateMutable(kCFAllocatorDefault, 0));
      // CFSTR takes only a literal, so a format picked at run time needs a created string, which
      // this loop owns and must release.
      CFStringRef format = CFStringCreateWithCString(kCFAllocatorDefault, f, kCFStringEncodingASCII);
      CFStringAppendFormat(s, nullptr, format, d);
      CFRelease(format);
      // Stops the test at the first mismatch, which would otherwise be repeated thousands of
      // times. The format is released before this line because a failed ASSERT returns at once.
      // The value is shown in hexfloat so that it can be reproduced exactly.
      ASSERT_EQ(Utf8(s), expected) << f << " of " << std::hexfloat << d;
    }
  }
}

// The two descriptions of a unit-conversion block, built call for call the
// way the extension's description procedure builds them.
TEST(CFStringDescriptions, ConversionBlockTextsComeOutExactly) {
  ScopedString ptr3(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppend(ptr3, CFSTR("ver=VXSetUnitConvertPtr3,"));
  CFStringAppendFormat(ptr3, nullptr, CFSTR("UC.UCvtOn=%d,"), 1);
  CFStringAppendFormat(ptr3, nullptr, CFSTR("UC.UOffset=%g,"), 50.0);
  CFStringAppendFormat(ptr3, nullptr, CFSTR("UC.UScale=%g,"), 70.0);
  CFStringAppendFormat(ptr3, nullptr, CFSTR("UC.UDecPlaces=%d,"), 2);
  CFStringAppendFormat(ptr3, nullptr, CFSTR("UCvtValid=%d,"), 1);
  EXPECT_EQ(Utf8(ptr3),
            "ver=VXSetUnitConvertPtr3,UC.UCvtOn=1,UC.UOffset=50,UC.UScale=70,UC.UDecPlaces=2,"
            "UCvtValid=1,");

  // The offset and scale as the extended values of 1.4 and 1.6 (not of the
  // doubles): x80tod must round them to the doubles that print as 1.4, 1.6.
  auto extendedOf = [](long double v) {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &v, sizeof raw);
    extended80 x;
    // Relies on the little-endian x87 layout: eight bytes of mantissa, then two of sign and
    // exponent.
    std::memcpy(&x.exp, raw + 8, 2);
    // man[0] holds the most significant 16 bits, so the words are read from offsets 6, 4, 2 and 0.
    // For 1.4 the exponent word is 0x3FFF and man[0] is 0xB333.
    for (int w = 0; w < 4; ++w) std::memcpy(&x.man[w], raw + 6 - 2 * w, 2);
    return x;
  };
  const extended80 offset = extendedOf(1.4L), scale = extendedOf(1.6L);
  // Pascal strings: the first byte is the length and there is no terminator, so the count must be
  // changed along with the text.
  static const unsigned char percentT[] = {2, '%', 'T'};
  static const unsigned char zeroT[] = {3, '0', '%', 'T'};
  static const unsigned char hundredT[] = {5, '1', '0', '0', '%', 'T'};
  static const unsigned char empty[] = {0};
  const unsigned char* entries[] = {empty, zeroT, empty, hundredT};

  ScopedString disk(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppend(disk, CFSTR("ver=VXDiskSetUnitConvertRec,"));
  CFStringAppendFormat(disk, nullptr, CFSTR("DUC.D_UCvtOn=%d,"), 1);
  CFStringAppendFormat(disk, nullptr, CFSTR("DUC.D_UOffset=%g,"), x80tod(&offset));
  CFStringAppendFormat(disk, nullptr, CFSTR("DUC.D_UScale=%g,"), x80tod(&scale));
  CFStringAppendFormat(disk, nullptr, CFSTR("DUC.D_USuffixStr="));
  // Appended as plain text and not as a format, so the percent sign in it is not read as the start
  // of a conversion.
  CFStringAppendPascalString(disk, percentT, kCFStringEncodingMacRoman);
  CFStringAppendFormat(disk, nullptr, CFSTR(",DUC.D_UDecPlaces=%d,"), 3);
  CFStringAppendFormat(disk, nullptr, CFSTR("D_UCvtValid=%d,"), 0);
  // Here %T is an argument, and the text put in by %s is not scanned again for conversions.
  CFStringAppendFormat(disk, nullptr, CFSTR("D_UnitName=%s,"), "%T");
  for (int i = 0; i < 4; ++i) {
    CFStringAppendFormat(disk, nullptr, CFSTR("D_TextEntry[%d]="), i);
    CFStringAppendPascalString(disk, entries[i], kCFStringEncodingMacRoman);
    CFStringAppend(disk, CFSTR(","));
  }
  EXPECT_EQ(Utf8(disk),
            "ver=VXDiskSetUnitConvertRec,DUC.D_UCvtOn=1,DUC.D_UOffset=1.4,DUC.D_UScale=1.6,"
            "DUC.D_USuffixStr=%T,DUC.D_UDecPlaces=3,D_UCvtValid=0,D_UnitName=%T,"
            "D_TextEntry[0]=,D_TextEntry[1]=0%T,D_TextEntry[2]=,D_TextEntry[3]=100%T,");
}

}  // namespace
