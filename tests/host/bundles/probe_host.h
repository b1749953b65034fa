// The probe's hold on the host: the table of the current call, read afresh
// for every entry as an extension must, and the id the host gave it.
#pragma once

#include <cstring>

#include "vxabi/entry.h"

#define PROBE_GOOD 1
#define PROBE_WRONG_VERSION 2
#define PROBE_NOT_AVAILABLE 3
#define PROBE_NO_MAIN1 4
#define PROBE_DIALOG 5

#ifndef PROBE_KIND
#error "PROBE_KIND selects the bundle"
#endif

extern const HostServiceTable* gProbeHost;
extern SInt16 gProbeId;

template <typename Proc>
Proc ProbeEntry(int slot) {
  return reinterpret_cast<Proc>(gProbeHost->entry[slot]);
}
#define HOST(Name) ProbeEntry<Name##Proc>(k##Name##Slot)

// Tells the host a line of text (it keeps them as error messages).
inline void Say(const char* text) {
  unsigned char p[256];
  const size_t n = std::strlen(text) > 255 ? 255 : std::strlen(text);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
  HOST(HostShowErrorMessage)(p);
}

// The ProbeDialog bundle's selector 9: its test dialog.
int32_t RunProbeDialog(SInt16 channel);
