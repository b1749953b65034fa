#include "hostcontrol/main_thread.h"

#ifdef TOOLBOX_CHECK_MAIN_THREAD
#include <pthread.h>

#include <string>

#include "hostcontrol/misuse.h"

namespace tb {

void CheckMainThreadSlow(const char* manager) {
  // Every drawing call comes through here: once the owner is known this is
  // a load and a compare, where std::call_once would look up its
  // thread-local state on every call.
  static const pthread_t owner = pthread_self();
  if (pthread_equal(pthread_self(), owner)) return;
  const std::string problem = std::string(
                                  "called from a thread other than the main thread (the one that first used "
                                  "the toolbox); ") +
                              manager + " calls are for the main thread only";
  ReportMisuse(manager, problem.c_str());
}

}  // namespace tb
#endif
