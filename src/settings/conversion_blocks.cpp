/*
 * Converts the byte order of unit-conversion blocks and writes their fields out as text. The
 * block's size alone selects the layout: 122 bytes for the message block, 126 for the disk record.
 * Both entry points first pass the size through CheckSize and then tell the two layouts apart,
 * treating a size in between as unknown. Fields are reached by offset through Read and Write, and
 * strings of a disk record through RecordText.
 */
#include "settings/conversion_blocks.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "settings/pstr.h"
#include "toolbox/fp.h"

namespace {

enum { kMessageBlockSize = 122, kDiskRecordSize = 126 };
typedef unsigned char TextEntryField[12];
static_assert(sizeof(VXDiskSetUnitConvertRec::D_TextEntry) == 4 * sizeof(TextEntryField), "four text entries");

// The layouts are recognized by size, so a change in either structure's size must stop the build
// here rather than misdirect blocks at run time.
static_assert(sizeof(VXSetUnitConvertPtr3) == kMessageBlockSize, "message block size");
static_assert(sizeof(VXDiskSetUnitConvertRec) == kDiskRecordSize, "disk record size");

// Blocks come from the host at any alignment: fields are read and written by
// copying their bytes.
template <typename T>
T Read(const void* block, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(block) + offset, sizeof value);
  return value;
}

template <typename T>
void Write(void* block, std::size_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(block) + offset, &value, sizeof value);
}

// A string of a disk record, its count cut to the bytes left in the record.
// The count byte is the sender's and is described as stored: a string may
// run on into the fields after it, but never past the record's last byte.
struct RecordText {
  Str255 text;
  // The limit is counted from the field's count byte to the record's end: a string at offset 100
  // gets 126 - 100 = 26.
  RecordText(const void* record, std::size_t offset) {
    PStrCopyLimited(text, static_cast<const unsigned char*>(record) + offset,
                    static_cast<UInt32>(kDiskRecordSize - offset));
  }
};

// Refuses only sizes outside 122 to 126: 121 is too small and 127 too large. A size such as 124
// passes with 0, so callers must still handle sizes that match neither layout.
SInt32 CheckSize(SInt32 size) {
  if (size < kMessageBlockSize) return blockTooSmallErr;
  if (size > kDiskRecordSize) return blockTooLargeErr;
  return 0;
}

// Exchanges single bytes, so neither the field's alignment nor its sign matters: 01 02 becomes 02
// 01.
void SwapTwoBytes(void* block, std::size_t offset) {
  unsigned char* bytes = static_cast<unsigned char*>(block) + offset;
  unsigned char first = bytes[0];
  bytes[0] = bytes[1];
  bytes[1] = first;
}

// Reads the fields in the machine's own byte order and changes nothing in the block. A block in
// the opposite order has to go through SwapConversionBlock first for its numbers to make sense.
void DescribeMessageBlock(const void* block, CFMutableStringRef text) {
  CFStringAppend(text, CFSTR("ver=VXSetUnitConvertPtr3,"));
  CFStringAppendFormat(text, nullptr, CFSTR("UC.UCvtOn=%d,"),
                       static_cast<int>(Read<UInt8>(block, offsetof(VXSetUnitConvertPtr3, UCvtOn))));
  CFStringAppendFormat(text, nullptr, CFSTR("UC.UOffset=%g,"),
                       Read<double>(block, offsetof(VXSetUnitConvertPtr3, UOffset)));
  CFStringAppendFormat(text, nullptr, CFSTR("UC.UScale=%g,"),
                       Read<double>(block, offsetof(VXSetUnitConvertPtr3, UScale)));
  CFStringAppendFormat(text, nullptr, CFSTR("UC.UDecPlaces=%d,"),
                       static_cast<int>(Read<SInt16>(block, offsetof(VXSetUnitConvertPtr3, UDecPlaces))));
  CFStringAppendFormat(text, nullptr, CFSTR("UCvtValid=%d,"),
                       static_cast<int>(Read<SInt16>(block, offsetof(VXSetUnitConvertPtr3, UCvtValid))));
}

// The 80-bit value is copied to a local first, because x80tod takes a pointer and the field may
// lie at any address. The result is a double, which is what %g expects.
double ExtendedAt(const void* block, std::size_t offset) {
  extended80 value = Read<extended80>(block, offset);
  return x80tod(&value);
}

void DescribeDiskRecord(const void* block, CFMutableStringRef text) {
  CFStringAppend(text, CFSTR("ver=VXDiskSetUnitConvertRec,"));
  CFStringAppendFormat(text, nullptr, CFSTR("DUC.D_UCvtOn=%d,"),
                       static_cast<int>(Read<UInt8>(block, offsetof(VXDiskSetUnitConvertRec, D_UCvtOn))));
  CFStringAppendFormat(text, nullptr, CFSTR("DUC.D_UOffset=%g,"),
                       ExtendedAt(block, offsetof(VXDiskSetUnitConvertRec, D_UOffset)));
  CFStringAppendFormat(text, nullptr, CFSTR("DUC.D_UScale=%g,"),
                       ExtendedAt(block, offsetof(VXDiskSetUnitConvertRec, D_UScale)));
  CFStringAppendFormat(text, nullptr, CFSTR("DUC.D_USuffixStr="));
  // The temporary RecordText lives until the end of the full statement, so its text is still there
  // while the string is appended.
  CFStringAppendPascalString(text, RecordText(block, offsetof(VXDiskSetUnitConvertRec, D_USuffixStr)).text,
                             kCFStringEncodingMacRoman);
  CFStringAppendFormat(text, nullptr, CFSTR(",DUC.D_UDecPlaces=%d,"),
                       static_cast<int>(Read<SInt16>(block, offsetof(VXDiskSetUnitConvertRec, D_UDecPlaces))));
  CFStringAppendFormat(text, nullptr, CFSTR("D_UCvtValid=%d,"),
                       static_cast<int>(Read<SInt16>(block, offsetof(VXDiskSetUnitConvertRec, D_UCvtValid))));

  // %s takes a terminated MacRoman string: the field's text, count bytes long.
  const RecordText unitName(block, offsetof(VXDiskSetUnitConvertRec, D_UnitName));
  // Room for the longest Pascal string, 255 characters, and the terminator. A zero byte inside the
  // text would end the %s output early.
  char unitNameText[256];
  std::memcpy(unitNameText, unitName.text + 1, unitName.text[0]);
  unitNameText[unitName.text[0]] = '\0';
  CFStringAppendFormat(text, nullptr, CFSTR("D_UnitName=%s,"), unitNameText);

  for (int i = 0; i < 4; ++i) {
    CFStringAppendFormat(text, nullptr, CFSTR("D_TextEntry[%d]="), i);
    // The entries lie 12 bytes apart, so entry 2 starts 24 bytes after the first.
    const std::size_t entry = offsetof(VXDiskSetUnitConvertRec, D_TextEntry) + sizeof(TextEntryField) * std::size_t(i);
    CFStringAppendPascalString(text, RecordText(block, entry).text, kCFStringEncodingMacRoman);
    CFStringAppend(text, CFSTR(","));
  }
}

}  // namespace

// Works on plain bytes rather than a double, because a reversed pattern may be no meaningful
// number and should not pass through floating-point handling. Applying it twice gives back the
// original.
DoubleBytes SwapDoubleBytes(DoubleBytes value) {
  DoubleBytes reversed;
  for (int k = 0; k < 8; ++k) reversed.bytes[k] = value.bytes[7 - k];
  return reversed;
}

// Swaps a message block in place: two doubles and two 16-bit fields. Nothing in the block records
// that it was swapped, so a second call undoes the first. On a failure code the block is
// unchanged.
SInt32 SwapConversionBlock(void* block, SInt32 unused, SInt32 size) {
  if (SInt32 failure = CheckSize(size)) return failure;
  // A disk record is accepted as it is: success is reported and no byte is changed.
  if (size == kDiskRecordSize) return 0;
  // Catches sizes 123 to 125, which CheckSize lets through.
  if (size != kMessageBlockSize) return blockUnknownErr;
  for (std::size_t offset : {offsetof(VXSetUnitConvertPtr3, UOffset), offsetof(VXSetUnitConvertPtr3, UScale)}) {
    Write(block, offset, SwapDoubleBytes(Read<DoubleBytes>(block, offset)));
  }
  SwapTwoBytes(block, offsetof(VXSetUnitConvertPtr3, UDecPlaces));
  SwapTwoBytes(block, offsetof(VXSetUnitConvertPtr3, UCvtValid));
  return 0;
}

// Appends to the text and never clears it, so earlier content stays in front. A size refused by
// CheckSize adds nothing, whereas one of 123 to 125 adds a short note and still returns an error.
SInt32 DescribeConversionBlock(SInt32 unused1, const void* block, SInt32 size, SInt32 unused4,
                               CFMutableStringRef text) {
  if (SInt32 failure = CheckSize(size)) return failure;
  if (size == kMessageBlockSize) {
    DescribeMessageBlock(block, text);
    return 0;
  }
  if (size == kDiskRecordSize) {
    DescribeDiskRecord(block, text);
    return 0;
  }
  CFStringAppend(text, CFSTR("unrecognised block"));
  return blockUnknownErr;
}
