/*
 * Defines the pointer to the host's service table, null until StoreHostTable sets it.
 */
#include "host/host_table_pointer.h"

const HostServiceTable* gHostServiceTable = nullptr;
