/*
 * Holds the factory a window module registers; LiveWindow loads that module only while none is
 * registered.
 */
#include "ui/events/live_window.h"

#include "base/errors.h"
#include "base/program_root.h"

namespace vxhost {

namespace {
LiveWindowFactory& Registered() {
  // Being local to the function, this is initialised before any registration can write to it.
  static LiveWindowFactory factory = nullptr;
  return factory;
}
}  // namespace

bool RegisterLiveWindow(LiveWindowFactory factory) {
  Registered() = factory;
  return true;
}

LiveWindowFactory LiveWindow(std::string* why) {
  if (Registered()) return Registered();
  // The window's code runs until the program ends.
  if (LoadProgramModule("vxhost_window.so", why) && !Registered())
    *why = ProgramModulePath("vxhost_window.so") + " registered no live window";
  return Registered();
}

}  // namespace vxhost
