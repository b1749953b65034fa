#include "ui/events/live_window.h"

#include <dlfcn.h>

#include <filesystem>

#include "base/errors.h"
#include "base/program_root.h"

namespace vxhost {

namespace {
LiveWindowFactory& Registered() {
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
  const std::filesystem::path module = std::filesystem::path(ProgramRoot()) / "lib" / "vxhost_window.so";
  // Kept loaded for the rest of the process: the window's code runs until
  // the program ends.
  if (!dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    const char* text = dlerror();
    *why = text ? text : ("cannot load " + module.string());
  } else if (!Registered()) {
    *why = module.string() + " registered no live window";
  }
  return Registered();
}

}  // namespace vxhost
