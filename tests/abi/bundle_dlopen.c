/* A plain 32-bit process opens the bundle by its path alone: the bundle must
 * find the toolbox library through its own run path. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "vxabi/entry.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s BUNDLE.so\n", argv[0]);
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen failed: %s\n", dlerror());
    return 1;
  }
  Main1Proc main1;
  void* sym = dlsym(lib, VX_MAIN_ENTRY_NAME);
  if (!sym) {
    fprintf(stderr, "no Main1: %s\n", dlerror());
    return 1;
  }
  memcpy(&main1, &sym, sizeof main1);
  /* The interface version asks nothing of the host. */
  HostServiceTable table;
  memset(&table, 0, sizeof table);
  SInt32 version = main1(kSelGetInterfaceVersion, NULL, &table);
  if (version != kInterfaceVersion) {
    fprintf(stderr, "interface version %ld, expected %d\n", (long)version, kInterfaceVersion);
    return 1;
  }
  dlclose(lib);
  return 0;
}
