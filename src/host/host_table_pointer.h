// The one program-wide pointer to the host's service table.
//
// Main1 overwrites it at the start of every call, before anything else; every
// Host... operation reads it at the moment of its call. Nothing else in the
// extension may keep the table or any entry of it: a host that passes another
// table to a later call then has every later service go through that table.
#ifndef ABSORBANCE_HOST_TABLE_POINTER_H
#define ABSORBANCE_HOST_TABLE_POINTER_H

#include "vxabi/host_table.h"

// Owned by the host; valid for the Main1 call that stored it (and for the
// procedures the host runs inside that call).
extern const HostServiceTable* gHostServiceTable;

inline void StoreHostTable(const HostServiceTable* host) { gHostServiceTable = host; }

#endif
