// The unit conversion with which the host shows a computed channel's samples
// as absorbance (-0.2 .. 3.0) or %T (-20 .. 120).
#ifndef ABSORBANCE_OUTPUT_CONVERSION_H
#define ABSORBANCE_OUTPUT_CONVERSION_H

#include "vxabi/records.h"

// Writes UCvtOn, UOffset, UScale, USuffixStr and UDecPlaces for the settings'
// output mode; bytes 45 to 121 stay as the caller had them. Reads the
// settings through the handle without locking it (no host call).
void FillOutputConversion(UnitConversion* conversion, LocalDataType** settings);

#endif
