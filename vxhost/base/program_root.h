// Where the running program's tree lies, so that a copied build folder and a
// moved install prefix keep finding the bundle, the host's resources and the
// live window's module.
#pragma once

#include <string>

namespace vxhost {

// The folder above the running program's bin/ (the build folder, or the
// install prefix); empty when /proc/self/exe cannot be read.
std::string ProgramRoot();

}  // namespace vxhost
