// The toolbox is not thread-safe, like the one it stands in for: every call
// comes from the thread that loaded it. The managers' state accessors check
// it, so a host that calls from a worker thread stops at once instead of
// corrupting a port, the resource chain or a string.
#ifndef TOOLBOX_HOSTCONTROL_MAIN_THREAD_H
#define TOOLBOX_HOSTCONTROL_MAIN_THREAD_H

namespace tb {

// Stops the program, naming the manager, when called off the main thread.
void CheckMainThread(const char* manager);

}  // namespace tb

#endif
