// The length-prefixed string routines with the limits the records impose.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/pstr.h"

namespace {

// A string as a 256-byte buffer: count byte, text, the rest filled with 0xEE
// so that writes beyond the limit show.
struct Buffer {
  unsigned char bytes[256];
  Buffer() { std::memset(bytes, 0xEE, sizeof bytes); }
  // Text may have at most 255 characters: with the count byte that fills all 256.
  explicit Buffer(const std::string& text) : Buffer() {
    bytes[0] = static_cast<unsigned char>(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes) + 1, bytes[0]); }
  // A written byte that happens to be 0xEE counts as untouched, so neither the texts nor their
  // counts may contain that value; a count of 238 would be one.
  int Untouched() const {
    int n = 0;
    for (unsigned char b : bytes) n += b == 0xEE;
    return n;
  }
};

TEST(PStrCopyLimited, CopiesWholeWhenItFitsAndCutsToLimitMinusOneOtherwise) {
  const struct {
    std::string source;
    UInt32 limit;
    std::string arrives;
  } cases[] = {
      {"100%T", 11, "100%T"},
      {"123456789012345", 11, "1234567890"},
      {"abcdefghij", 11, "abcdefghij"},  // exactly limit bytes: whole
      {"abcdefghijk", 11, "abcdefghij"},
      {"anything", 1, ""},
      {"", 1, ""},
      {std::string(255, 'x'), 256, std::string(255, 'x')},
      {std::string(255, 'x'), 26, std::string(25, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " limit " + std::to_string(c.limit));
    Buffer source(c.source);
    Buffer destination;
    PStrCopyLimited(destination.bytes, source.bytes, c.limit);
    EXPECT_EQ(destination.Text(), c.arrives);
    // The limit includes the count byte. Fifteen characters with limit 11 arrive as a count of 10
    // and ten characters, 11 bytes in all, which leaves 245 of the 256 untouched; limit 1 leaves
    // room for the count alone.
    std::size_t written = std::min<std::size_t>(c.limit, c.source.size() + 1);
    EXPECT_EQ(destination.Untouched(), static_cast<int>(256 - written)) << "at most limit bytes written";
  }
}

TEST(PStrCopy, CopiesCountPlusOneBytesAndAnswersTheDestination) {
  for (const std::string& text : {std::string(), std::string("a"), std::string(255, 'z')}) {
    Buffer source(text), destination;
    EXPECT_EQ(PStrCopy(destination.bytes, source.bytes), destination.bytes);
    EXPECT_EQ(destination.Text(), text);
    EXPECT_EQ(destination.Untouched(), static_cast<int>(255 - text.size()));
  }
}

// A difference in counts decides before any text is looked at, so "z" sorts before "aa" with 1 - 2
// = -1. For equal counts the bytes are subtracted as unsigned: 0xC8 against 0x64 is 200 - 100 =
// 100, where signed characters would give a negative number.
TEST(PStrCompare, CountsFirstThenTheFirstDifferingUnsignedByte) {
  const struct {
    std::string a, b;
    SInt16 result;
  } cases[] = {
      {"abc", "abd", -1},    {"ab", "abc", -1},      {"b", "a", 1},
      {"", "", 0},           {"abc", "abc", 0},      {"z", "aa", -1},
      {"\xC8", "\x64", 100}, {"\x64", "\xC8", -100}, {std::string(255, 'a'), "", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.a + "' vs '" + c.b + "'");
    Buffer a(c.a), b(c.b);
    EXPECT_EQ(PStrCompare(a.bytes, b.bytes), c.result);
  }
}

TEST(PStrJoin, JoinsWithinTheLimitTreatingNullAsEmpty) {
  const std::string first(200, 'f'), second(100, 's');
  Buffer a(first), b(second), result;
  // A count byte cannot hold 300: all 200 characters of the first are kept and 55 of the second,
  // 255 in all.
  PStrJoin(result.bytes, a.bytes, b.bytes);
  EXPECT_EQ(result.Text(), first + std::string(55, 's'));

  Buffer onlySecond;
  PStrJoin(onlySecond.bytes, nullptr, b.bytes);
  EXPECT_EQ(onlySecond.Text(), second);
  Buffer onlyFirst;
  PStrJoin(onlyFirst.bytes, a.bytes, nullptr);
  EXPECT_EQ(onlyFirst.Text(), first);
  Buffer neither;
  PStrJoin(neither.bytes, nullptr, nullptr);
  EXPECT_EQ(neither.bytes[0], 0);
}

TEST(PStrJoin, TheResultMayBeEitherInput) {
  Buffer x("\xCA"), y("%T");
  PStrJoin(x.bytes, x.bytes, y.bytes);
  EXPECT_EQ(x.Text(), "\xCA%T");
  Buffer p("ab"), q("cd");
  // Here the destination is the second input, so its "cd" must survive until it has been placed
  // behind "ab"; copying the first input in directly would overwrite it.
  PStrJoin(q.bytes, p.bytes, q.bytes);
  EXPECT_EQ(q.Text(), "abcd");
}

TEST(PStrJoinLimited, LimitsAbove256ActAs256AndSmallLimitsCut) {
  const struct {
    SInt32 limit;
    std::string a, b, result;
  } cases[] = {
      {4, "ab", "cd", "abc"},
      {1, "ab", "cd", ""},
      {3, "abc", "d", "ab"},
      {1000, std::string(200, 'a'), std::string(100, 'b'), std::string(200, 'a') + std::string(55, 'b')},
      {257, std::string(255, 'a'), "b", std::string(255, 'a')},
      {256, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    Buffer a(c.a), b(c.b), result;
    EXPECT_EQ(PStrJoinLimited(c.limit, result.bytes, a.bytes, b.bytes), result.bytes);
    EXPECT_EQ(result.Text(), c.result);
    // Only the count byte and the kept characters may be written. For limit 4 the result "abc"
    // takes 4 bytes and 252 stay 0xEE.
    EXPECT_EQ(result.Untouched(), static_cast<int>(255 - c.result.size()));
  }
}

}  // namespace
