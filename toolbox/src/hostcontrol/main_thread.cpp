#include "hostcontrol/main_thread.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tb {

void CheckMainThread(const char* manager) {
  // The thread of the first call, which a program makes before it starts
  // any other (static objects of other libraries may come before ours).
  static const std::thread::id main = std::this_thread::get_id();
  if (std::this_thread::get_id() == main) return;
  std::fprintf(stderr, "toolbox: a call of the %s came from a thread other than the main one; stopping\n", manager);
  std::abort();
}

}  // namespace tb
