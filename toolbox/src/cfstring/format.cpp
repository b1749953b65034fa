// CFStringAppendFormat: the format is parsed here, and each conversion is
// handed to the C library's snprintf with an argument of exactly the type
// its length modifier names, so numbers come out as printf writes them.
// Formatting runs in the "C" locale whatever the program has set: a
// description must not change its decimal point with the user's language.
#include <locale.h>
#include <clocale>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cfstring/string_object.h"

namespace {

using toolbox_cf::AppendUnits;
using toolbox_cf::DecodeBytes;

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kLongDouble, kSize, kIntMax, kPtrDiff };

struct Conversion {
  std::string flags;
  bool hasWidth = false;
  int width = 0;
  bool hasPrecision = false;
  int precision = 0;
  Length length = Length::kNone;
  char kind = 0;
};

// The printf directive for `c`, with `lengthText` in place of the original
// length modifier (the argument has been widened to match it).
std::string Directive(const Conversion& c, const char* lengthText) {
  std::string d = "%" + c.flags;
  if (c.hasWidth) d += std::to_string(c.width);
  if (c.hasPrecision) d += "." + std::to_string(c.precision);
  d += lengthText;
  d += c.kind;
  return d;
}

template <typename T>
bool Print(std::string& out, const std::string& directive, T value) {
  char small[256];
  const int n = std::snprintf(small, sizeof small, directive.c_str(), value);
  if (n < 0) return false;
  if (size_t(n) < sizeof small) {
    out.assign(small, size_t(n));
    return true;
  }
  std::vector<char> big(size_t(n) + 1);
  std::snprintf(big.data(), big.size(), directive.c_str(), value);
  out.assign(big.data(), size_t(n));
  return true;
}

long long SignedArgument(Length length, va_list& args) {
  switch (length) {
    case Length::kChar:
      return static_cast<signed char>(va_arg(args, int));
    case Length::kShort:
      return static_cast<short>(va_arg(args, int));
    case Length::kLong:
      return va_arg(args, long);
    case Length::kLongLong:
      return va_arg(args, long long);
    case Length::kSize:
      return static_cast<long long>(va_arg(args, ptrdiff_t));
    case Length::kIntMax:
      return static_cast<long long>(va_arg(args, intmax_t));
    case Length::kPtrDiff:
      return va_arg(args, ptrdiff_t);
    default:
      return va_arg(args, int);
  }
}

unsigned long long UnsignedArgument(Length length, va_list& args) {
  switch (length) {
    case Length::kChar:
      return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Length::kShort:
      return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Length::kLong:
      return va_arg(args, unsigned long);
    case Length::kLongLong:
      return va_arg(args, unsigned long long);
    case Length::kSize:
      return va_arg(args, size_t);
    case Length::kIntMax:
      return static_cast<unsigned long long>(va_arg(args, uintmax_t));
    case Length::kPtrDiff:
      return static_cast<unsigned long long>(va_arg(args, size_t));
    default:
      return va_arg(args, unsigned int);
  }
}

void AppendPadded(CFMutableStringRef target, const Conversion& c, const std::vector<UniChar>& units) {
  const size_t width = c.hasWidth ? size_t(c.width) : 0;
  const size_t pad = units.size() < width ? width - units.size() : 0;
  const bool left = c.flags.find('-') != std::string::npos;
  const std::vector<UniChar> spaces(pad, UniChar(' '));
  if (!left) AppendUnits(target, spaces.data(), spaces.size());
  AppendUnits(target, units.data(), units.size());
  if (left) AppendUnits(target, spaces.data(), spaces.size());
}

// Formats one conversion; false when `kind` is not a conversion this
// routine knows, in which case no argument has been consumed.
bool AppendConversion(CFMutableStringRef target, const Conversion& c, va_list& args) {
  std::string bytes;
  bool printed = true;
  switch (c.kind) {
    case 'd':
    case 'i':
      printed = Print(bytes, Directive(c, "ll"), SignedArgument(c.length, args));
      break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      printed = Print(bytes, Directive(c, "ll"), UnsignedArgument(c.length, args));
      break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (c.length == Length::kLongDouble)
        printed = Print(bytes, Directive(c, "L"), va_arg(args, long double));
      else
        printed = Print(bytes, Directive(c, ""), va_arg(args, double));
      break;
    case 'c':  // one byte of the system encoding
      printed = Print(bytes, Directive(c, ""), static_cast<unsigned char>(va_arg(args, int)));
      break;
    case 's': {  // a C string in the system encoding
      const char* text = va_arg(args, const char*);
      printed = Print(bytes, Directive(c, ""), text ? text : "(null)");
      break;
    }
    case 'p':
      printed = Print(bytes, Directive(c, ""), va_arg(args, void*));
      break;
    case 'C': {  // one UTF-16 unit
      const std::vector<UniChar> unit(1, static_cast<UniChar>(va_arg(args, int)));
      AppendPadded(target, c, unit);
      return true;
    }
    case '@': {  // a string object
      CFStringRef object = va_arg(args, CFStringRef);
      if (object) {
        AppendPadded(target, c, object->units);
      } else {
        std::vector<UniChar> none;
        DecodeBytes("(null)", 6, kCFStringEncodingASCII, none);
        AppendPadded(target, c, none);
      }
      return true;
    }
    case 'n':
      // Writing a count through a pointer named by a format is refused; the
      // argument is taken so that later conversions stay in step.
      (void)va_arg(args, void*);
      return true;
    default:
      return false;
  }
  if (!printed) return true;  // the C library refused it (e.g. a width too large)
  std::vector<UniChar> units;
  DecodeBytes(bytes.data(), bytes.size(), kCFStringEncodingMacRoman, units);
  AppendUnits(target, units.data(), units.size());
  return true;
}

bool IsDigit(UniChar u) { return u >= '0' && u <= '9'; }

// Reads decimal digits, saturating so that an absurd width cannot overflow.
int ReadNumber(const std::vector<UniChar>& f, size_t& i) {
  long value = 0;
  while (i < f.size() && IsDigit(f[i])) {
    if (value < 100000000) value = value * 10 + (f[i] - '0');
    ++i;
  }
  return int(value);
}

// The length modifier of a directive (h, hh, l, ll, q, L, z, j, t) at i,
// if there is one; i moves past it.
void ReadLength(const std::vector<UniChar>& f, size_t& i, Conversion* c) {
  switch (f[i]) {
    case 'h':
      ++i;
      c->length = Length::kShort;
      if (i < f.size() && f[i] == 'h') {
        ++i;
        c->length = Length::kChar;
      }
      break;
    case 'l':
      ++i;
      c->length = Length::kLong;
      if (i < f.size() && f[i] == 'l') {
        ++i;
        c->length = Length::kLongLong;
      }
      break;
    case 'q':
      ++i;
      c->length = Length::kLongLong;
      break;
    case 'L':
      ++i;
      c->length = Length::kLongDouble;
      break;
    case 'z':
      ++i;
      c->length = Length::kSize;
      break;
    case 'j':
      ++i;
      c->length = Length::kIntMax;
      break;
    case 't':
      ++i;
      c->length = Length::kPtrDiff;
      break;
    default:
      break;
  }
}

void AppendFormatted(CFMutableStringRef target, const std::vector<UniChar>& f, va_list& args) {
  size_t literalStart = 0;
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      ++i;
      continue;
    }
    AppendUnits(target, f.data() + literalStart, i - literalStart);
    const size_t directiveStart = i++;
    Conversion c;
    while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' || f[i] == '0' || f[i] == '\'')) {
      c.flags += char(f[i++]);
    }
    if (i < f.size() && f[i] == '*') {
      ++i;
      int w = va_arg(args, int);
      if (w < 0) {
        c.flags += '-';
        w = w < -100000000 ? 100000000 : -w;
      }
      c.hasWidth = true;
      c.width = w;
    } else if (i < f.size() && IsDigit(f[i])) {
      c.hasWidth = true;
      c.width = ReadNumber(f, i);
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      c.hasPrecision = true;
      if (i < f.size() && f[i] == '*') {
        ++i;
        const int p = va_arg(args, int);
        c.hasPrecision = p >= 0;  // a negative precision counts as none
        c.precision = p;
      } else {
        c.precision = ReadNumber(f, i);
      }
    }
    if (i < f.size()) ReadLength(f, i, &c);
    if (i >= f.size()) {
      literalStart = directiveStart;  // a directive cut off by the end stays as text
      break;
    }
    c.kind = f[i] < 0x80 ? char(f[i]) : 0;
    ++i;
    if (c.kind == '%') {
      const UniChar percent = '%';
      AppendUnits(target, &percent, 1);
    } else if (!AppendConversion(target, c, args)) {
      // Unknown: shown as written, so that the fault is visible in the text.
      AppendUnits(target, f.data() + directiveStart, i - directiveStart);
    }
    literalStart = i;
  }
  if (literalStart < f.size()) AppendUnits(target, f.data() + literalStart, f.size() - literalStart);
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

}  // namespace

TB_EXTERN_C_BEGIN

TB_API void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef formatOptions,
                                             CFStringRef format, va_list arguments) {
  if (!theString->isMutable) return;
  const locale_t c = CLocale();
  const locale_t previous = c ? uselocale(c) : locale_t(0);
  va_list args;
  va_copy(args, arguments);
  try {
    // A copy: the format may be the very string being appended to.
    const std::vector<UniChar> f = format->units;
    AppendFormatted(theString, f, args);
  } catch (...) {
  }
  va_end(args);
  if (previous) uselocale(previous);
}

TB_API void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format, ...) {
  va_list args;
  va_start(args, format);
  CFStringAppendFormatAndArguments(theString, formatOptions, format, args);
  va_end(args);
}

TB_EXTERN_C_END
