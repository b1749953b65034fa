/*
 * Copies, compares and joins count-prefixed byte strings. Where a limit cuts the text,
 * PStrCopyLimited and PStrJoinLimited rewrite the count byte to match what was kept. PStrJoin is
 * the limited join at 256 bytes.
 */
#include "settings/pstr.h"

#include <cstring>

unsigned char* PStrCopy(unsigned char* destination, const unsigned char* source) {
  // memmove, not memcpy, because the two buffers may overlap.
  std::memmove(destination, source, static_cast<std::size_t>(source[0]) + 1);
  return destination;
}

void PStrCopyLimited(unsigned char* destination, const unsigned char* source, UInt32 limit) {
  UInt32 n = static_cast<UInt32>(source[0]) + 1;
  if (n <= limit) {
    std::memmove(destination, source, n);
  } else {
    std::memmove(destination, source, limit);
    // The count byte just moved still gives the full length: with limit 26 and 30 characters it
    // says 30 and must become 25.
    destination[0] = static_cast<unsigned char>(limit - 1);
  }
}

SInt16 PStrCompare(const unsigned char* a, const unsigned char* b) {
  if (a[0] != b[0]) return static_cast<SInt16>(a[0] - b[0]);
  for (int i = 1; i <= a[0]; ++i) {
    if (a[i] != b[i]) return static_cast<SInt16>(a[i] - b[i]);
  }
  return 0;
}

unsigned char* PStrJoinLimited(SInt32 limit, unsigned char* result, const unsigned char* a, const unsigned char* b) {
  static const unsigned char kEmpty[1] = {0};
  if (a == nullptr) a = kEmpty;
  if (b == nullptr) b = kEmpty;
  SInt32 size = limit >= 257 ? 256 : limit;
  SInt32 total = a[0] + b[0] + 1;
  if (size < total) total = size;

  // Assembled apart first, so that result may be the same buffer as a or b.
  unsigned char joined[255];
  // a takes the room first and b gets the rest: with limit 10, six characters and eight make total
  // 10, fromA 6, room 3 and fromB 3.
  SInt32 fromA = a[0] < total - 1 ? a[0] : total - 1;
  std::memcpy(joined, a + 1, static_cast<std::size_t>(fromA));
  SInt32 room = total - 1 - fromA;
  SInt32 fromB = b[0] < room ? b[0] : room;
  std::memcpy(joined + fromA, b + 1, static_cast<std::size_t>(fromB));

  std::memcpy(result + 1, joined, static_cast<std::size_t>(total - 1));
  result[0] = static_cast<unsigned char>(total - 1);
  return result;
}

unsigned char* PStrJoin(unsigned char* result, const unsigned char* a, const unsigned char* b) {
  return PStrJoinLimited(256, result, a, b);
}
