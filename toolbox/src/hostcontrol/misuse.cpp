/*
 * Passes misuse reports to one process-wide callback, which is the standard error writer until the
 * host installs its own.
 */
#include "hostcontrol/misuse.h"

#include <cstdio>

#include "toolbox/tbhost.h"

namespace tb {
namespace {

void WriteToStandardError(const char* call, const char* problem, void*) {
  std::fprintf(stderr, "toolbox: %s: %s\n", call, problem);
}

TBMisuseProc gProc = WriteToStandardError;
void* gContext = nullptr;

}  // namespace

void ReportMisuse(const char* call, const char* problem) { gProc(call, problem, gContext); }

}  // namespace tb

TB_EXTERN_C_BEGIN

void TBSetMisuseProc(TBMisuseProc proc, void* context) {
  // Null brings back the default writer, so ReportMisuse can call gProc unchecked.
  tb::gProc = proc ? proc : tb::WriteToStandardError;
  tb::gContext = proc ? context : nullptr;
}

TB_EXTERN_C_END
