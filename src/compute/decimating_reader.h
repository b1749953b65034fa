// Reads a stretch of one channel's samples, given in ticks and possibly spread
// over several blocks, into a bounded array of points: a block-by-block copy
// when there are as many points as ticks, otherwise one picked sample or one
// summary (mean, minimum, maximum, or a minimum and maximum pair) per point.
#ifndef ABSORBANCE_DECIMATING_READER_H
#define ABSORBANCE_DECIMATING_READER_H

#include "vxabi/host_table.h"

enum DecimationMode {
  kDecimatePick = 1,
  kDecimateMean = 2,
  kDecimateMinimum = 3,
  kDecimateMaximum = 4,
  kDecimateMinMaxPairs = 10  // two values per point: minimum, then maximum
};

// Asked at every block change with the points completed so far; non-zero
// stops the read.
typedef UInt8 (*ReadStopCallback)(SInt32 count, SInt32 userData);

// destination: room for pointCount floats (2 x pointCount in mode 10).
// fromRecorded non-zero reads recorded data, zero computed data. Exactly one
// block is locked at any moment and none once it returns. After an early stop
// pointCount and tickCount hold how far it got; otherwise they are unchanged.
// A mode whose absolute value is not one of DecimationMode reads nothing.
void ReadDecimated(VXSampleHandle destination, SInt32* pointCount, SInt16 channel, SInt32 startTick, SInt32* tickCount,
                   SInt16 mode, UInt8 fromRecorded, ReadStopCallback stopCallback, SInt32 userData);

#endif
