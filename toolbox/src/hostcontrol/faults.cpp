#include "hostcontrol/faults.h"

namespace tb {
namespace {

struct Pending {
  UInt32 kind;
  SInt32 count;
};

Pending gPending[] = {{kTBFailNewRgn, 0},
                      {kTBFailGetThemeDrawingState, 0},
                      {kTBFailNormalizeThemeDrawingState, 0}};

}  // namespace

bool ConsumeFault(UInt32 kind) {
  for (Pending& p : gPending)
    if (p.kind == kind && p.count > 0) {
      --p.count;
      return true;
    }
  return false;
}

}  // namespace tb

TB_EXTERN_C_BEGIN

void TBFailNext(UInt32 kinds, SInt32 count) {
  for (tb::Pending& p : tb::gPending)
    if (kinds & p.kind) p.count = count > 0 ? count : 0;
}

TB_EXTERN_C_END
