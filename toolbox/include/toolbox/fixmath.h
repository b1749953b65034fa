/* 16.16 fixed-point arithmetic.
 *
 * Rounding rule, the same for every call here: the exact result is rounded to
 * the nearest representable value, halves away from zero. Results that do not
 * fit saturate to 0x7FFFFFFF (positive) or 0x80000000 (negative); FixDiv by
 * zero answers 0x7FFFFFFF for a non-negative dividend and 0x80000000 for a
 * negative one, as the classic routines do.
 * Calls are for the main thread only. */
#ifndef TOOLBOX_FIXMATH_H
#define TOOLBOX_FIXMATH_H

#include "toolbox/types.h"

TB_EXTERN_C_BEGIN

enum { fixed1 = 0x00010000 };

/* a * b / 65536: the product of two Fixed values, or, with a plain integer
 * as a, that integer times b as a plain integer (FixMul(j, step)). */
TB_API Fixed FixMul(Fixed a, Fixed b);
/* a * 65536 / b: the quotient of two Fixed values, or of two plain integers
 * as a Fixed (FixDiv(tickCount, pointCount)). */
TB_API Fixed FixDiv(Fixed a, Fixed b);
/* numer / denom as a Fixed, by the rules of FixDiv. */
TB_API Fixed FixRatio(SInt16 numer, SInt16 denom);
/* The nearest integer, halves away from zero; 32767.5 and above answer 32767. */
TB_API SInt16 FixRound(Fixed x);

TB_EXTERN_C_END

#endif
