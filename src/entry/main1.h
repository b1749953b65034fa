// The bundle's entry point, for code linked with the extension itself (the
// unit tests and the benchmark call it directly, without dlopen).
#ifndef ABSORBANCE_MAIN1_H
#define ABSORBANCE_MAIN1_H

#include "vxabi/entry.h"

extern "C" SInt32 Main1(SInt16 selector, void* params, const HostServiceTable* host);

#endif
