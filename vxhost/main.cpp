// vxhost: the reference host. Loads the Absorbance bundle, serves its host
// service table over real recordings and runs its jobs from the command line.
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/command.h"

static void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: vxhost COMMAND [OPTIONS]\n\n"
               "The reference host of the Absorbance extension.\n\n"
               "Commands:\n");
  for (const auto& c : vxhost::Commands()) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(out, "\n`vxhost COMMAND --help` describes a command's options.\n");
}

int main(int argc, char** argv) {
  if (argc >= 2 && !std::strcmp(argv[1], "--version")) {
    std::printf("vxhost %s\n", VX_VERSION);
    return 0;
  }
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const auto& c : vxhost::Commands()) {
    if (std::strcmp(c.name, argv[1]) == 0) {
      std::vector<std::string> args(argv + 2, argv + argc);
      // A file that claims more than memory holds ends the command with a
      // message, whichever command read it and however deep it was found.
      try {
        return c.run(args);
      } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vxhost %s: out of memory; an input claims more than this machine holds\n", c.name);
      } catch (const std::length_error&) {
        std::fprintf(stderr, "vxhost %s: out of memory; an input claims more than this machine holds\n", c.name);
      }
      return 1;
    }
  }
  std::fprintf(stderr, "vxhost: unknown command '%s'\n\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
