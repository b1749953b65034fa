/* Floating-point helpers of the platform's C library. Calls are for the
 * main thread only. */
#ifndef TOOLBOX_FP_H
#define TOOLBOX_FP_H

#include "toolbox/types.h"

TB_EXTERN_C_BEGIN

/* The nearest integer, halves away from zero; values beyond the range of
 * long, and NaN, answer LONG_MIN or LONG_MAX by sign (NaN: LONG_MIN). */
TB_API long roundtol(double x);
/* The nearest double (ties to even) of an 80-bit extended value: zero,
 * denormals, infinities and NaN included; values beyond the double range
 * become infinities, values below it zero or denormals. The result is that
 * of the x87's own conversion whatever the FPU's modes: a NaN keeps its sign
 * and the top of its payload and comes out quiet; the encodings the x87
 * rejects (unnormals, pseudo-infinities, pseudo-NaNs) give its default NaN,
 * negative and quiet; extended denormals and pseudo-denormals give a zero of
 * their sign. */
TB_API double x80tod(const extended80* x);
/* The extended value of a double, exactly; a NaN keeps its payload and its
 * signalling bit as they are. */
TB_API void dtox80(const double* x, extended80* x80);

TB_EXTERN_C_END

#endif
