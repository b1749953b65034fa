/* Basic scalar, string and geometry types of the classic toolbox.
 *
 * Records keep the classic 68k alignment (2-byte packing): every structure a
 * host or extension shares is laid out as on the original 32-bit platform.
 * Calls are for the main thread only. */
#ifndef TOOLBOX_TYPES_H
#define TOOLBOX_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
#define TB_EXTERN_C_BEGIN extern "C" {
#define TB_EXTERN_C_END }
#else
#define TB_EXTERN_C_BEGIN
#define TB_EXTERN_C_END
#endif

/* Every public call of the library is exported; the library is built with
 * hidden visibility by default. */
#define TB_API __attribute__((visibility("default")))

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;

typedef unsigned char Boolean;
typedef unsigned char Byte;
typedef signed char SignedByte;
typedef char* Ptr;
typedef Ptr* Handle;
typedef long Size;
typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef SInt32 Fixed;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;
typedef FourCharCode ResType;
typedef SInt16 ResID;
typedef UInt16 UniChar;

enum {
  noErr = 0,
  memFullErr = -108,
  resNotFound = -192,
  resFNotFound = -193,
  paramErr = -50,
  fnfErr = -43,
  eofErr = -39,
  ioErr = -36
};

#ifndef __cplusplus
#ifndef true
#define true 1
#define false 0
#endif
#endif

/* Length-prefixed strings: byte 0 is the count, then that many MacRoman bytes. */
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef unsigned char Str15[16];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;

#pragma pack(push, 2)

typedef struct Point {
  SInt16 v;
  SInt16 h;
} Point;

typedef struct Rect {
  SInt16 top;
  SInt16 left;
  SInt16 bottom;
  SInt16 right;
} Rect;

/* 80-bit extended in the classic layout: the sign and biased exponent word,
 * then the 64-bit significand as four 16-bit words, most significant first.
 * Each word is in the machine's native byte order. */
typedef struct extended80 {
  UInt16 exp;
  UInt16 man[4];
} extended80;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(Point) == 4, "Point is 4 bytes");
static_assert(sizeof(Rect) == 8, "Rect is 8 bytes");
static_assert(sizeof(extended80) == 10, "extended80 is 10 bytes");
#else
_Static_assert(sizeof(Point) == 4, "Point is 4 bytes");
_Static_assert(sizeof(Rect) == 8, "Rect is 8 bytes");
_Static_assert(sizeof(extended80) == 10, "extended80 is 10 bytes");
#endif

#define FOUR_CHAR_CODE(a, b, c, d) \
  ((FourCharCode)(((UInt32)(a) << 24) | ((UInt32)(b) << 16) | ((UInt32)(c) << 8) | (UInt32)(d)))

#endif
