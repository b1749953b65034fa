// An RGB PNG of a picture in cairo's RGB24 memory, compressed on several
// cores at once: zlib takes most of the time a plot's PNG costs, and the job
// waits for it at its end.
#pragma once

#include <string>

namespace vxhost {

// The picture as an 8-bit RGB PNG: `width` x `height` pixels, each a 32-bit
// native-endian 0x00RRGGBB, rows `stride` bytes apart. Every row has the SUB
// filter (a plot is mostly runs of one colour, which it turns into runs of
// zeros), and the rows are compressed in up to `pieces` runs of rows at
// once, each primed with the 32 KiB before it: one valid zlib stream, the
// pieces joined by a flush. Answers "" when zlib fails (no memory).
std::string EncodeRgbPng(const unsigned char* pixels, int width, int height, int stride, int pieces = 4);

}  // namespace vxhost
