// Texts of the extension's own resource file.
#ifndef ABSORBANCE_EXTENSION_STRINGS_H
#define ABSORBANCE_EXTENSION_STRINGS_H

#include "vxabi/records.h"

enum { kFunctionStringList = 3600, kFunctionNameIndex = 1 };

// Entry `index` of the extension's string list `listId`, read with the
// extension's resources current; the empty string when there is no such entry.
Str255Value GetExtensionString(SInt16 listId, SInt16 index);

#endif
