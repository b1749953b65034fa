// Where the running program's tree lies, so that a copied build folder and a
// moved install prefix keep finding the bundle, the host's resources and the
// modules (the live window's, the plot's).
#pragma once

#include <string>

namespace vxhost {

// The folder above the running program's bin/ (the build folder, or the
// install prefix); empty when /proc/self/exe cannot be read.
std::string ProgramRoot();

// lib/NAME beside the program's bin/, where its modules are.
std::string ProgramModulePath(const std::string& name);
// Loads that module, kept loaded for the rest of the process; false with
// *why set (the loader's own words) when it cannot be.
bool LoadProgramModule(const std::string& name, std::string* why);

}  // namespace vxhost
