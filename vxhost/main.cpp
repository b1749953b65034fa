// vxhost: the reference host. Loads the Absorbance bundle, serves its host
// service table over real recordings and runs its jobs from the command line.
#include <malloc.h>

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

// A compute job's threads hand each other blocks of about a megabyte. By
// default glibc gives each thread heaps of its own, made and unmade with
// mmap and munmap as the blocks come and go, and hands freed memory back to
// the kernel only to fault it in again for the next block: every unmapping
// interrupts each core the job runs on, and the faults cost the thread that
// calls the extension a few per cent of its pass. One arena that keeps
// what it is given back does neither; the peak is the same.
static void KeepFreedMemory() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 512 << 10);  // the most glibc allows on 32-bit
#endif
}

int main(int argc, char** argv) {
  KeepFreedMemory();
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
