#include "hostcontrol/main_thread.h"

#ifdef TOOLBOX_CHECK_MAIN_THREAD
#include <pthread.h>

#include <mutex>
#include <string>

#include "hostcontrol/misuse.h"

namespace tb {
namespace {

std::once_flag gOwnerKnown;
pthread_t gOwner;

}  // namespace

void CheckMainThreadSlow(const char* manager) {
  const pthread_t self = pthread_self();
  std::call_once(gOwnerKnown, [self] { gOwner = self; });
  if (pthread_equal(self, gOwner)) return;
  const std::string problem = std::string(
                                  "called from a thread other than the main thread (the one that first used "
                                  "the toolbox); ") +
                              manager + " calls are for the main thread only";
  ReportMisuse(manager, problem.c_str());
}

}  // namespace tb
#endif
