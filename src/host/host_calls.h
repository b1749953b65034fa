// The extension's Host... operations, one per entry of the host table,
// generated from the table's single declaration so that the slot and the
// signature cannot drift from what the host fills in.
//
// Each operation looks the table up when it is called and calls the entry at
// its slot; it keeps nothing. Inline, so that a call costs one load of the
// table pointer, one load of the entry and the call itself.
#ifndef ABSORBANCE_HOST_CALLS_H
#define ABSORBANCE_HOST_CALLS_H

#include "host/host_table_pointer.h"

#define VX_DEFINE_HOST_CALL(offset, Result, Name, Params, Args)                       \
  inline Result Name Params {                                                         \
    static_assert((offset) % 4 == 0 && (offset) / 4 < kHostTableSlots, #Name);        \
    return reinterpret_cast<Name##Proc>(gHostServiceTable->entry[(offset) / 4]) Args; \
  }
VX_HOST_ENTRIES(VX_DEFINE_HOST_CALL)
#undef VX_DEFINE_HOST_CALL

#endif
