/*
 * Keeps the commands in a function-local static, built on first use, so static objects in other
 * files can register before main().
 */
#include "commands/command.h"

namespace vxhost {

static std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

bool RegisterCommand(const Command& command) {
  Registry().push_back(command);
  return true;
}

const std::vector<Command>& Commands() { return Registry(); }

}  // namespace vxhost
