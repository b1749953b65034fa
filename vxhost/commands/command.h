// Sub-commands of the vxhost program. Each command file registers itself with
// a static VXHOST_COMMAND(...) object; main() finds it by name.
#pragma once

#include <string>
#include <vector>

namespace vxhost {

struct Command {
  const char* name;                                  // as typed: "compute", "info", ...
  const char* summary;                               // one line for `vxhost --help`
  int (*run)(const std::vector<std::string>& args);  // args after the name; answers the exit code
};

// Registers a command; called only by static objects before main().
bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

}  // namespace vxhost

#define VXHOST_COMMAND_CAT2(a, b) a##b
#define VXHOST_COMMAND_CAT(a, b) VXHOST_COMMAND_CAT2(a, b)
#define VXHOST_COMMAND(name, summary, fn)                          \
  static const bool VXHOST_COMMAND_CAT(vxhostCommand_, __LINE__) = \
      ::vxhost::RegisterCommand(::vxhost::Command{name, summary, fn})
