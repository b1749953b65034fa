/* CoreFoundation strings: the subset that message names and descriptions use.
 *
 * Strings hold UTF-16 code units; CFStringGetLength counts them. Constant
 * strings made by CFSTR live as long as the library and ignore CFRelease.
 */
#ifndef TOOLBOX_CFSTRING_H
#define TOOLBOX_CFSTRING_H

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

enum {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUTF8 = 0x08000100
};

/* The constant string for a C string literal; the same literal text always
 * answers the same object. */
TB_API CFStringRef __CFStringMakeConstantString(const char* cStr);
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")

/* maxLength 0 means no limit. */
TB_API CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
TB_API CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                             CFStringEncoding encoding);
TB_API void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
/* printf conversions (%d, %i, %u, %x, %g, %f, %e, %c, %s, %%, with flags, width,
 * precision and the h, l, ll length modifiers) as the C library has them.
 * %s reads a NUL-terminated C string in the system encoding, MacRoman.
 * formatOptions is not read. */
TB_API void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions,
                                 CFStringRef format, ...);
TB_API void CFStringAppendPascalString(CFMutableStringRef theString, ConstStr255Param pStr,
                                       CFStringEncoding encoding);
TB_API void CFStringAppendCString(CFMutableStringRef theString, const char* cStr,
                                  CFStringEncoding encoding);
TB_API CFIndex CFStringGetLength(CFStringRef theString);
/* Writes a NUL-terminated copy; false when it does not fit or the encoding
 * cannot express the text (UTF-8 always can). */
TB_API Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                                  CFStringEncoding encoding);
TB_API CFTypeRef CFRetain(CFTypeRef cf);
TB_API void CFRelease(CFTypeRef cf);

TB_EXTERN_C_END

#endif
