#include "src/events/live_window.h"

#include <dlfcn.h>

#include <filesystem>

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
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path module = program.parent_path().parent_path() / "lib" / "vxhost_window.so";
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
