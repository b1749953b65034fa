/* CoreFoundation strings: the subset that message names and descriptions use.
 *
 * Strings hold UTF-16 code units; CFStringGetLength counts them. Constant
 * strings made by CFSTR live as long as the library and ignore CFRelease.
 * Calls are for the main thread only. */
#ifndef TOOLBOX_CFSTRING_H
#define TOOLBOX_CFSTRING_H

#include <stdarg.h>

#include "toolbox/types.h"

TB_EXTERN_C_BEGIN

typedef const void* CFTypeRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef long CFIndex;
typedef UInt32 CFStringEncoding;

#define kCFAllocatorDefault ((CFAllocatorRef)0)

enum { kCFStringEncodingMacRoman = 0, kCFStringEncodingASCII = 0x0600, kCFStringEncodingUTF8 = 0x08000100 };

/* The constant string for a C string literal; the same literal text always
 * answers the same object. */
TB_API CFStringRef __CFStringMakeConstantString(const char* cStr);
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")

/* A new empty string, owned by the caller (CFRelease frees it). maxLength 0
 * means no limit; otherwise appends stop at maxLength UTF-16 units. */
TB_API CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
/* NULL when cStr is not valid in the encoding (MacRoman, ASCII or UTF-8). */
TB_API CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
TB_API void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
/* printf conversions (%d, %i, %u, %o, %x, %X, %f, %e, %g, %a, %c, %s, %p, %%,
 * with flags, width, precision, * and the hh, h, l, ll, q, L, z, j, t length
 * modifiers) as the C library writes them in the "C" locale, whatever locale
 * the program has set. %s reads a NUL-terminated C string and %c one byte,
 * both in the system encoding, MacRoman. %@ appends a CFStringRef and %C one
 * UTF-16 unit. %n is refused: its pointer is consumed and nothing is written.
 * A directive this call does not know (positional %1$d among them) is copied
 * as written and consumes no argument. formatOptions is not read. */
TB_API void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format, ...);
TB_API void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef formatOptions,
                                             CFStringRef format, va_list arguments);
/* Text that is not valid in the encoding appends nothing. */
TB_API void CFStringAppendPascalString(CFMutableStringRef theString, ConstStr255Param pStr, CFStringEncoding encoding);
TB_API void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding);
TB_API CFIndex CFStringGetLength(CFStringRef theString);
/* Writes a NUL-terminated copy; false when it does not fit or the encoding
 * cannot express the text (UTF-8 always can). */
TB_API Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
/* Retain counts: a created string starts at 1, CFRetain adds one, CFRelease
 * takes one and frees the string at 0. Both accept NULL and do nothing with
 * it; constant strings ignore both and report the largest CFIndex. */
TB_API CFTypeRef CFRetain(CFTypeRef cf);
TB_API void CFRelease(CFTypeRef cf);
TB_API CFIndex CFGetRetainCount(CFTypeRef cf);

TB_EXTERN_C_END

#endif
