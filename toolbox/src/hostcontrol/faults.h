// Failures the host asked for (TBFailNext, TBFailAfter); each public
// allocation call asks whether its next call must fail.
#ifndef TOOLBOX_HOSTCONTROL_FAULTS_H
#define TOOLBOX_HOSTCONTROL_FAULTS_H

#include "toolbox/tbhost.h"

namespace tb {

// True, and one failure used up, when a failure of `kind` is due.
bool ConsumeFault(UInt32 kind);
// Throws std::bad_alloc when a failure of `kind` is due: for code that
// unwinds its allocations with RAII.
void AllocationPoint(UInt32 kind);

}  // namespace tb

#endif
