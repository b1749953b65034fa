/* Toolbox utilities: bit operations on 32-bit values. Calls are for the
 * main thread only. */
#ifndef TOOLBOX_TOOLUTILS_H
#define TOOLBOX_TOOLUTILS_H

#include "toolbox/types.h"

TB_EXTERN_C_BEGIN

TB_API SInt32 BitAnd(SInt32 value1, SInt32 value2);
TB_API SInt32 BitOr(SInt32 value1, SInt32 value2);
TB_API SInt32 BitXor(SInt32 value1, SInt32 value2);
TB_API SInt32 BitNot(SInt32 value);
/* Positive count shifts left, negative right (logical); counts are taken
 * modulo 32, as the classic call does. */
TB_API SInt32 BitShift(SInt32 value, SInt16 count);
TB_API SInt16 HiWord(SInt32 x);
TB_API SInt16 LoWord(SInt32 x);

TB_EXTERN_C_END

#endif
