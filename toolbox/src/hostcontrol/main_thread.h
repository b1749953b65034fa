// The toolbox's state belongs to one thread, the one that first uses it.
// Builds with debugging on (TOOLBOX_CHECK_MAIN_THREAD) report a use from
// any other thread; other builds check nothing.
#ifndef TOOLBOX_HOSTCONTROL_MAIN_THREAD_H
#define TOOLBOX_HOSTCONTROL_MAIN_THREAD_H

namespace tb {

#ifdef TOOLBOX_CHECK_MAIN_THREAD
void CheckMainThreadSlow(const char* manager);
inline void CheckMainThread(const char* manager) { CheckMainThreadSlow(manager); }
#else
inline void CheckMainThread(const char*) {}
#endif

}  // namespace tb

#endif
