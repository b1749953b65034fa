// The byte-order and description procedures of the calibration messages,
// called as the host calls them: through the addresses it was given at
// registration.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "extension_fixture.h"
#include "settings/conversion_blocks.h"
#include "toolbox/cfstring.h"
#include "toolbox/fp.h"

namespace {

// SetUp lets the extension register its procedures and takes their addresses from the host's call
// record, so the tests need no direct link to them. The describe procedure appends to the shared
// CFString that Text() reads back.
class ConversionBlocksTest : public ExtensionTest {
 protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    Call(kSelRegisterMessages, nullptr);
    // at(0) throws if nothing was registered, which fails the test here and not later in a call
    // through a null pointer.
    swap = reinterpret_cast<VXMessageSwapProc>(host.CallsTo("HostRegisterMessageSwapper").at(0).Ptr(1));
    describe = reinterpret_cast<VXMessageDescribeProc>(host.CallsTo("HostRegisterMessageDescriber").at(0).Ptr(1));
    // A maximum length of 0 means no limit, so long descriptions are not cut by the string itself.
    text = CFStringCreateMutable(kCFAllocatorDefault, 0);
  }
  void TearDown() override {
    // Tests that put another string in this member swap the original back before they end, so this
    // releases exactly what SetUp created.
    CFRelease(text);
    ExtensionTest::TearDown();
  }
  std::string Text() const {
    std::vector<char> buffer(4096);
    // The conversion fails if the text with its terminating zero does not fit in 4096 bytes; the
    // placeholder then differs from the expected descriptions.
    if (!CFStringGetCString(text, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8))
      return "<unreadable>";
    return buffer.data();
  }

  VXMessageSwapProc swap = nullptr;
  VXMessageDescribeProc describe = nullptr;
  CFMutableStringRef text = nullptr;
};

std::vector<unsigned char> Pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  // The values run 3, 10, 17 and so on. As 7 is odd, they repeat only after 256 bytes, so within a
  // block of 122 or 126 bytes no two are equal and a misplaced byte shows.
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<unsigned char>(k * 7 + 3);
  return bytes;
}

TEST_F(ConversionBlocksTest, SwappingAMessageBlockReversesTheDoublesAndTheTwoShortsOnly) {
  std::vector<unsigned char> distinct = Pattern(122);
  // UOffset whose reversed bytes are a signalling NaN: it must arrive with
  // every bit as it was.
  std::vector<unsigned char> signalling = Pattern(122);
  // Reversed and read as a little-endian double, these bytes are 0x7FF0000000000001. Carrying such
  // a value through a floating-point register can set its quiet bit, so the swap has to work on
  // bytes.
  const unsigned char snanReversed[8] = {0x7F, 0xF0, 0, 0, 0, 0, 0, 0x01};
  std::memcpy(signalling.data() + 2, snanReversed, 8);

  for (const std::vector<unsigned char>& original : {distinct, signalling}) {
    std::vector<unsigned char> block = original;
    ASSERT_EQ(swap(block.data(), 0, 122), 0);
    std::vector<unsigned char> expected = original;
    // With k = 0, byte 2 takes byte 9 and byte 10 takes byte 17: the doubles occupy bytes 2 to 9
    // and 10 to 17, and the shorts start at 44 and 46.
    for (int k = 0; k < 8; ++k) {
      expected[2 + k] = original[9 - k];
      expected[10 + k] = original[17 - k];
    }
    std::swap(expected[44], expected[45]);
    std::swap(expected[46], expected[47]);
    EXPECT_EQ(block, expected);
    // The second argument changes from 0 to 12345 to show that it has no effect on the result.
    ASSERT_EQ(swap(block.data(), 12345, 122), 0);
    EXPECT_EQ(block, original) << "the conversion is its own inverse";
  }
}

// The 126-byte form is accepted with result 0, yet its bytes stay in the order they came in.
TEST_F(ConversionBlocksTest, SwappingADiskRecordChangesNothing) {
  std::vector<unsigned char> block = Pattern(126);
  EXPECT_EQ(swap(block.data(), 0, 126), 0);
  EXPECT_EQ(block, Pattern(126));
}

// Only 122 and 126 are valid sizes. Anything below 122 is too small, anything above 126 too large,
// and 123 to 125 are unknown; only that last group leaves a remark in the text.
TEST_F(ConversionBlocksTest, SizesOutsideTheTwoFormsAreRefusedAndLeaveBlockAndTextAlone) {
  const struct {
    SInt32 size;
    SInt32 result;
    const char* text;
  } cases[] = {
      {-1, blockTooSmallErr, ""},
      {0, blockTooSmallErr, ""},
      {121, blockTooSmallErr, ""},
      {127, blockTooLargeErr, ""},
      {1000, blockTooLargeErr, ""},
      {123, blockUnknownErr, "unrecognised block"},
      {124, blockUnknownErr, "unrecognised block"},
      {125, blockUnknownErr, "unrecognised block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    std::vector<unsigned char> block = Pattern(1000);
    EXPECT_EQ(swap(block.data(), 0, c.size), c.result);
    EXPECT_EQ(block, Pattern(1000));
    // Each case needs an empty string, but Text() reads the member. The fresh string is therefore
    // swapped in for the call, then swapped out and released.
    CFMutableStringRef fresh = CFStringCreateMutable(kCFAllocatorDefault, 0);
    std::swap(fresh, text);
    EXPECT_EQ(describe(0, block.data(), c.size, 0, text), c.result);
    EXPECT_EQ(Text(), c.text);
    std::swap(fresh, text);
    CFRelease(fresh);
  }
  // The table compares by constant name and would still pass if a value changed, so the numbers
  // the host receives are fixed here.
  EXPECT_EQ(blockTooSmallErr, -4940);
  EXPECT_EQ(blockTooLargeErr, -4941);
  EXPECT_EQ(blockUnknownErr, -4942);
}

TEST_F(ConversionBlocksTest, AMessageBlockIsDescribedByItsFlagNumbersAndValidity) {
  VXSetUnitConvertPtr3 block;
  std::memset(&block, 0, sizeof block);
  block.UCvtOn = 1;
  block.UOffset = 50;
  block.UScale = 70;
  block.UDecPlaces = 2;
  block.UCvtValid = 1;
  std::memcpy(block.UnitName, "\x02%T", 3);  // strings of this form are not described
  // Text already in the string must survive: the procedure appends and does not replace.
  CFStringAppend(text, CFSTR("kept:"));
  EXPECT_EQ(describe(0, &block, 122, 0, text), 0);
  EXPECT_EQ(Text(),
            "kept:ver=VXSetUnitConvertPtr3,UC.UCvtOn=1,UC.UOffset=50,UC.UScale=70,UC.UDecPlaces=2,"
            "UCvtValid=1,");
}

// The flag is printed as an unsigned byte, 255 and not -1, while the two shorts are printed
// signed, so 0xFFFF reads as -1.
TEST_F(ConversionBlocksTest, AMessageBlockDescribesAFlagOf255AndDecimalPlacesOfAllOnes) {
  VXSetUnitConvertPtr3 block;
  std::memset(&block, 0, sizeof block);
  block.UCvtOn = 255;
  block.UOffset = -0.125;
  block.UScale = 1e-300;
  block.UDecPlaces = static_cast<SInt16>(0xFFFF);
  block.UCvtValid = -32768;
  EXPECT_EQ(describe(0, &block, 122, 0, text), 0);
  EXPECT_EQ(Text(),
            "ver=VXSetUnitConvertPtr3,UC.UCvtOn=255,UC.UOffset=-0.125,UC.UScale=1e-300,"
            "UC.UDecPlaces=-1,UCvtValid=-32768,");
}

VXDiskSetUnitConvertRec DiskRecord(double offset, double scale) {
  VXDiskSetUnitConvertRec record;
  std::memset(&record, 0, sizeof record);
  record.D_UCvtOn = 1;
  // The disk form keeps its numbers in 80-bit extended format, so the describer has to convert
  // them back to double before it prints 1.4 or 1.6.
  dtox80(&offset, &record.D_UOffset);
  dtox80(&scale, &record.D_UScale);
  std::memcpy(record.D_USuffixStr, "\x02%T", 3);
  record.D_UDecPlaces = 3;
  record.D_UCvtValid = 0;
  std::memcpy(record.D_UnitName, "\x02%T", 3);
  // The literal is split because a hex escape takes in every hex digit that follows: "\x030%T"
  // would lose its count and start with the character '0'. The length of 4 is the count byte plus
  // three characters, without the terminating zero.
  std::memcpy(record.D_TextEntry[1],
              "\x03"
              "0%T",
              4);
  std::memcpy(record.D_TextEntry[3],
              "\x05"
              "100%T",
              6);
  return record;
}

// Text entries 0 and 2 were left zeroed by DiskRecord; an empty string still gets its label,
// followed directly by the comma.
TEST_F(ConversionBlocksTest, ADiskRecordIsDescribedWithItsStringsAndTextEntries) {
  VXDiskSetUnitConvertRec record = DiskRecord(1.4, 1.6);
  EXPECT_EQ(describe(0, &record, 126, 0, text), 0);
  EXPECT_EQ(Text(),
            "ver=VXDiskSetUnitConvertRec,DUC.D_UCvtOn=1,DUC.D_UOffset=1.4,DUC.D_UScale=1.6,"
            "DUC.D_USuffixStr=%T,DUC.D_UDecPlaces=3,D_UCvtValid=0,D_UnitName=%T,D_TextEntry[0]=,"
            "D_TextEntry[1]=0%T,D_TextEntry[2]=,D_TextEntry[3]=100%T,");
}

// Byte 0xCA is the no-break space in Mac Roman and must arrive as U+00A0. That happens only if the
// strings are read in that encoding before they join the description.
TEST_F(ConversionBlocksTest, MacRomanNoBreakSpacesAreDescribedAsUnicodeNoBreakSpaces) {
  VXDiskSetUnitConvertRec record = DiskRecord(-20, 0.5);
  std::memcpy(record.D_USuffixStr, "\x03\xCA%T", 4);
  std::memcpy(record.D_UnitName,
              "\x02\xCA"
              "A",
              3);
  std::memcpy(record.D_TextEntry[0],
              "\x02"
              "1\xCA",
              3);
  record.D_UCvtOn = 255;
  record.D_UDecPlaces = -1;
  EXPECT_EQ(describe(0, &record, 126, 0, text), 0);
  EXPECT_EQ(Text(),
            "ver=VXDiskSetUnitConvertRec,DUC.D_UCvtOn=255,DUC.D_UOffset=-20,DUC.D_UScale=0.5,"
            "DUC.D_USuffixStr=\u00A0%T,DUC.D_UDecPlaces=-1,D_UCvtValid=0,D_UnitName=\u00A0A,"
            "D_TextEntry[0]=1\u00A0,D_TextEntry[1]=0%T,D_TextEntry[2]=,D_TextEntry[3]=100%T,");
}

// The text that the description gives a string of a disk record: what
// follows its label up to the next comma.
std::string DescribedString(const std::string& description, const std::string& label) {
  std::size_t from = description.find(label);
  if (from == std::string::npos) return "<no " + label + ">";
  from += label.size();
  // If no comma follows, find returns npos and substr stops at the end of the description, so a
  // final field without a comma is returned whole.
  return description.substr(from, description.find(',', from) - from);
}

TEST_F(ConversionBlocksTest, AStringsCountIsCutAtTheEndOfTheRecordNotAtTheEndOfItsField) {
  // Every byte of the record is a letter, so a string that runs on into the
  // fields after its own shows them, and a count byte of a string not under
  // test is a long count too. No letter is a comma, an equals sign or '#'.
  unsigned char letters[126];
  for (std::size_t k = 0; k < sizeof letters; ++k) letters[k] = static_cast<unsigned char>('A' + k % 26);
  // The expected length is the smaller of the count and 125 minus the offset, which is the number
  // of bytes after the count byte. For offset 52 that limit is 73: a count of 73 is shown in full
  // and 74 is cut to 73.
  const struct {
    const char* label;
    std::size_t offset;
    unsigned char count;
    std::size_t described;
  } cases[] = {
      {"DUC.D_USuffixStr=", 22, 25, 25},    // the whole field
      {"DUC.D_USuffixStr=", 22, 40, 40},    // past its field, inside the record
      {"DUC.D_USuffixStr=", 22, 103, 103},  // up to the record's last byte
      {"DUC.D_USuffixStr=", 22, 104, 103},  // one past the record
      {"DUC.D_USuffixStr=", 22, 255, 103}, {"D_UnitName=", 52, 60, 60},      {"D_UnitName=", 52, 73, 73},
      {"D_UnitName=", 52, 74, 73},         {"D_TextEntry[0]=", 78, 47, 47},  {"D_TextEntry[0]=", 78, 48, 47},
      {"D_TextEntry[2]=", 102, 23, 23},    {"D_TextEntry[2]=", 102, 24, 23}, {"D_TextEntry[3]=", 114, 11, 11},
      {"D_TextEntry[3]=", 114, 12, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " count " + std::to_string(c.count));
    unsigned char record[126];
    std::memcpy(record, letters, sizeof record);
    record[c.offset] = c.count;
    // The expected text is taken from the record after its count byte was set, so it includes
    // whatever neighbouring fields the string runs into.
    const std::string expected(reinterpret_cast<const char*>(record) + c.offset + 1, c.described);
    // Once alone in a block of its own size, where a read past it is a fault
    // under the address sanitizer, and once in front of bytes that no string
    // of the record may show.
    std::unique_ptr<unsigned char[]> alone(new unsigned char[126]);
    // The 256 extra bytes keep even a count of 255 inside this buffer, so an overrun would print
    // '#' and not leave the allocation.
    std::vector<unsigned char> followed(126 + 256, '#');
    for (unsigned char* block : {alone.get(), followed.data()}) {
      std::memcpy(block, record, sizeof record);
      CFMutableStringRef fresh = CFStringCreateMutable(kCFAllocatorDefault, 0);
      std::swap(fresh, text);
      EXPECT_EQ(describe(0, block, 126, 0, text), 0);
      const std::string description = Text();
      std::swap(fresh, text);
      CFRelease(fresh);
      EXPECT_EQ(DescribedString(description, c.label), expected);
      // The search covers the whole description, so the strings not under test are checked as
      // well. Entry 3, for example, normally has the letter 'K', 75, as its count and must also be
      // cut to 11.
      EXPECT_EQ(description.find('#'), std::string::npos) << description;
    }
  }
}

// The function takes and returns a byte array, not a double, so bit patterns such as the
// signalling NaN above are never loaded as numbers.
TEST(SwapDoubleBytes, ByteKOfTheResultIsByteSevenMinusKOfTheValue) {
  DoubleBytes value{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
  DoubleBytes swapped = SwapDoubleBytes(value);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(swapped.bytes[k], value.bytes[7 - k]) << "byte " << k;
}

}  // namespace
