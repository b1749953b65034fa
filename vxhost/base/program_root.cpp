/*
 * Locates the program's folder tree from the /proc/self/exe link and loads modules from its lib
 * folder: /opt/x/bin/vxhost gives the root /opt/x, two parents up.
 */
#include "base/program_root.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace vxhost {

std::string ProgramRoot() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().parent_path().string();
}

std::string ProgramModulePath(const std::string& name) {
  return (std::filesystem::path(ProgramRoot()) / "lib" / name).string();
}

bool LoadProgramModule(const std::string& name, std::string* why) {
  const std::string module = ProgramModulePath(name);
  // RTLD_NOW resolves every function here, so an unresolved one fails the load, not a later call.
  if (dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) return true;
  const char* text = dlerror();
  *why = text ? text : "cannot load " + module;
  return false;
}

}  // namespace vxhost
