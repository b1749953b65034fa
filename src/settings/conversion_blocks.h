// The byte-order and description procedures of the calibration message
// blocks. A block is known by its size alone: 122 bytes is a
// VXSetUnitConvertPtr3, 126 bytes a VXDiskSetUnitConvertRec. The host calls
// both through the addresses given at registration; they keep no state.
#ifndef ABSORBANCE_CONVERSION_BLOCKS_H
#define ABSORBANCE_CONVERSION_BLOCKS_H

#include "vxabi/host_table.h"

enum {
  blockTooSmallErr = -4940,  // size below 122
  blockTooLargeErr = -4941,  // size above 126
  blockUnknownErr = -4942    // 123 to 125
};

// Converts a 122-byte block between the two byte orders in place (its own
// inverse); a 126-byte record is left as it is.
SInt32 SwapConversionBlock(void* block, SInt32 unused, SInt32 size);
// Appends a one-line description of the block to text, which the host owns.
SInt32 DescribeConversionBlock(SInt32 unused1, const void* block, SInt32 size, SInt32 unused4, CFMutableStringRef text);
// The 8 bytes of a double, carried as bytes: on this platform a double
// returned by value passes through the x87 stack, which would quieten a
// signalling NaN, and a byte-reversed double is often one.
struct DoubleBytes {
  unsigned char bytes[8];
};
// Byte k of the result is byte 7 - k of the value.
DoubleBytes SwapDoubleBytes(DoubleBytes value);

#endif
