// Misuse the toolbox survives but tells the host about (TBSetMisuseProc).
#ifndef TOOLBOX_HOSTCONTROL_MISUSE_H
#define TOOLBOX_HOSTCONTROL_MISUSE_H

namespace tb {

void ReportMisuse(const char* call, const char* problem);

}  // namespace tb

#endif
