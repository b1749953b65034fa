// Failures the host asked for (TBFailNext); each public allocation call
// asks whether its next call must fail.
#ifndef TOOLBOX_HOSTCONTROL_FAULTS_H
#define TOOLBOX_HOSTCONTROL_FAULTS_H

#include "toolbox/tbhost.h"

namespace tb {

// True, and one failure used up, when a failure of `kind` is pending.
bool ConsumeFault(UInt32 kind);

}  // namespace tb

#endif
