#include "base/program_root.h"

#include <filesystem>
#include <system_error>

namespace vxhost {

std::string ProgramRoot() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().parent_path().string();
}

}  // namespace vxhost
