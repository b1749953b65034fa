// The per-channel records: the ChannelInstance that selector 6 creates and
// the LocalDataType settings record it points to, both in host handles that
// stay with the host (the extension never disposes them).
#ifndef ABSORBANCE_CHANNEL_SETTINGS_H
#define ABSORBANCE_CHANNEL_SETTINGS_H

#include "vxabi/records.h"

// The one failure text of the extension itself, shown wherever one of its
// allocations fails.
extern const unsigned char kOutOfMemoryMessage[];

// The settings' unit name and the %T output suffix are both these two joined:
// a MacRoman no-break space (0xCA), then "%T".
extern const unsigned char kNoBreakSpace[];
extern const unsigned char kPercentT[];

// The defaults of a new settings record for `channel`. Writes through the
// handle without locking it (it calls no host service); every byte it does
// not name keeps what the handle held.
void SetDefaultSettings(SInt16 channel, LocalDataType** settings);

// The instance's settings handle, created with its defaults on first use;
// null after an allocation failure, which has been reported. `instance` is
// the dereferenced, non-null instance handle.
LocalDataType** EnsureSettings(ChannelInstance* instance);

#endif
