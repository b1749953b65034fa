/*
 * Keeps a countdown for each failure kind, which TBFailAfter arms and ConsumeFault runs down one
 * query at a time. The successes are used up first, then the failures, after which the kind is
 * idle again.
 */
#include "hostcontrol/faults.h"

#include <new>

#include "hostcontrol/main_thread.h"

namespace tb {
namespace {

struct Pending {
  UInt32 kind;
  SInt32 skip;   // calls that still succeed before the failures
  SInt32 count;  // failures still to come
};

Pending gPending[] = {{kTBFailNewRgn, 0, 0},
                      {kTBFailGetThemeDrawingState, 0, 0},
                      {kTBFailNormalizeThemeDrawingState, 0, 0},
                      {kTBFailDialogMemory, 0, 0}};

}  // namespace

bool ConsumeFault(UInt32 kind) {
  for (Pending& p : gPending) {
    if (p.kind != kind || p.count <= 0) continue;
    // With 2 successes and a count of 1, two queries pass, the third fails and the fourth passes.
    if (p.skip > 0) {
      --p.skip;
      return false;
    }
    --p.count;
    return true;
  }
  return false;
}

void AllocationPoint(UInt32 kind) {
  if (ConsumeFault(kind)) throw std::bad_alloc();
}

}  // namespace tb

TB_EXTERN_C_BEGIN

void TBFailAfter(UInt32 kinds, SInt32 successes, SInt32 count) {
  tb::CheckMainThread("TBFailAfter");
  for (tb::Pending& p : tb::gPending)
    if (kinds & p.kind) {
      // Replaces whatever was still armed for the kind; a count of zero or less disarms it.
      p.count = count > 0 ? count : 0;
      p.skip = successes > 0 && p.count > 0 ? successes : 0;
    }
}

void TBFailNext(UInt32 kinds, SInt32 count) { TBFailAfter(kinds, 0, count); }

TB_EXTERN_C_END
