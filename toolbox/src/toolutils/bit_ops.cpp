/*
 * Bitwise operations on 32-bit integers; shifts work on the unsigned value, so no sign bits come
 * in.
 */
#include "toolbox/toolutils.h"

TB_EXTERN_C_BEGIN

SInt32 BitAnd(SInt32 a, SInt32 b) { return a & b; }
SInt32 BitOr(SInt32 a, SInt32 b) { return a | b; }
SInt32 BitXor(SInt32 a, SInt32 b) { return a ^ b; }
SInt32 BitNot(SInt32 a) { return ~a; }

SInt32 BitShift(SInt32 value, SInt16 count) {
  const UInt32 bits = UInt32(value);
  // Counts wrap at 32: 33 shifts left by 1.
  const int n = count & 31;
  if (count >= 0) return SInt32(bits << n);
  return SInt32(bits >> ((-count) & 31));
}

SInt16 HiWord(SInt32 x) { return SInt16(UInt32(x) >> 16); }
SInt16 LoWord(SInt32 x) { return SInt16(UInt32(x) & 0xFFFF); }

TB_EXTERN_C_END
