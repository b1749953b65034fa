// Resource files in their text form, and the chain that GetIndString reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "toolbox/cfstring.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/tbhost.h"

namespace {

// Writes small resource files in their text form, opens them through the toolbox and checks the
// strings, bodies, error codes and messages that come back. Open files form a chain that is
// searched from the current file towards older ones, and this chain is global state shared by the
// tests. The ResourceFiles fixture therefore records what a test opens and writes, undoes both
// afterwards and checks that the file current at the start is current again. Lookups go through
// Read, which turns the counted Str255 into a std::string of raw MacRoman bytes. The last test
// stands apart from the fixture and calls the toolbox from a second thread.
std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Gives each test its own temporary directory. A file opened through Open or OpenText is listed in
// opened_ until Close takes it off, and a path from Write is listed in written_, so TearDown can
// clean up even when a test stops early at a failed ASSERT.
class ResourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tbcore_res_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Taken before the test opens anything, because opening a file makes it current.
    startFile_ = CurResFile();
  }

  // The order matters: files are closed first, then deleted, and the directory goes last because
  // rmdir removes only an empty one. The current file is compared after the closes, when the chain
  // should be back where SetUp found it.
  void TearDown() override {
    for (SInt16 ref : opened_) CloseResFile(ref);
    // A test that writes one name repeatedly lists its path repeatedly. The later removes find
    // nothing, and their result is ignored.
    for (const std::string& f : written_) std::remove(f.c_str());
    rmdir(dir_.c_str());
    EXPECT_EQ(CurResFile(), startFile_) << "a test left another file current";
  }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller can open the path. Binary mode keeps the bytes as given, and an existing file of
    // that name is replaced.
    std::ofstream(path, std::ios::binary) << content;
    written_.push_back(path);
    return path;
  }

  // Opens and remembers the file for closing; fails the test when it does
  // not open.
  SInt16 Open(const std::string& path) {
    const SInt16 ref = TBOpenResourceFile(path.c_str());
    // This is EXPECT because ASSERT cannot be used in a function that returns a value. The test
    // goes on after a failure, so a caller that depends on the file must check the result itself.
    EXPECT_GE(ref, 1) << TBResourceErrorText();
    if (ref >= 1) opened_.push_back(ref);
    return ref;
  }

  SInt16 OpenText(const std::string& name, const std::string& content) { return Open(Write(name, content)); }

  // Closes the file and also forgets it, so that TearDown does not close the same number a second
  // time. Tests that close early should use this and not CloseResFile.
  void Close(SInt16 ref) {
    CloseResFile(ref);
    for (auto it = opened_.begin(); it != opened_.end(); ++it)
      if (*it == ref) {
        opened_.erase(it);
        // The erase has invalidated the iterator, so the loop must stop here.
        break;
      }
  }

  // Returns the entry as raw MacRoman bytes, or an empty string when the lookup finds none.
  // GetIndString is the last toolbox call made here, so a test can ask ResError straight
  // afterwards how the lookup went.
  std::string Read(SInt16 list, SInt16 index) {
    Str255 s;
    // If GetIndString left the buffer alone, the count byte would be 0xEE and the result 238 bytes
    // long, which no test could mistake for an empty string.
    std::memset(s, 0xEE, sizeof s);  // a stale count would show
    GetIndString(s, list, index);
    return Text(s);
  }

  std::string dir_;
  SInt16 startFile_ = 0;
  std::vector<SInt16> opened_;
  std::vector<std::string> written_;
};

TEST_F(ResourceFiles, TheExtensionsOwnFileLoads) {
  const SInt16 ref = Open(VX_EXTENSION_RESOURCES);
  // Open has already reported a failure, but only this stops the test before it reads from
  // whatever file is current.
  ASSERT_GE(ref, 1);
  EXPECT_EQ(CurResFile(), ref);
  EXPECT_EQ(Read(3600, 1), "Absorbance");
  for (SInt16 entry : {2, 3, 4, 5, 7}) EXPECT_FALSE(Read(3600, entry).empty()) << "status " << entry;
  EXPECT_EQ(Read(3600, 6), "") << "entry 6 is left out of the list";
  for (SInt16 entry = 8; entry <= 19; ++entry) EXPECT_FALSE(Read(3600, entry).empty()) << "calibration text " << entry;
  EXPECT_FALSE(Read(2015, 1).empty()) << "the catch-all message";
  EXPECT_EQ(ResError(), noErr);
  Close(ref);
  EXPECT_EQ(Read(3600, 1), "") << "closed files are not read";
}

TEST_F(ResourceFiles, TextsEscapesAndEncodings) {
  // 255 is the largest length that the count byte of a Str255 can hold.
  const std::string longest(255, 'x');
  // The entries are given as 1, 2, 4, 6, 3, so an entry must be found by its written index and not
  // by its position. The CR LF line ends must not leak into any text.
  OpenText("texts.rsrc",
           "\xEF\xBB\xBF# a byte order mark, then a comment\r\n"
           "resource STR# 128 \"Texts\" # a comment after the name\r\n"
           "  1 \"plain\"\r\n"
           "  2 \"quote \\\" backslash \\\\ tab \\t line \\n raw \\xCA\\xc6 end\"\r\n"
           "\r\n"
           "  # a comment between entries\r\n"
           "  4 \"\xC2\xB5 \xE2\x82\xAC \xEF\xA3\xBF #not a comment\"   # but this is\r\n"
           "  6 \"\"\r\n"
           "  3 \"" +
               longest +
               "\"\r\n"
               "end\r\n");
  EXPECT_EQ(Read(128, 1), "plain");
  // A \x escape puts its byte into the text directly, with no conversion from UTF-8, and takes hex
  // digits in either case.
  EXPECT_EQ(Read(128, 2), "quote \" backslash \\ tab \t line \r raw \xCA\xC6 end")
      << "\\n is the platform's line break, CR";
  EXPECT_EQ(Read(128, 3), longest);
  // C2 B5 becomes B5, E2 82 AC becomes DB, and EF A3 BF becomes F0. The # inside the quotes is
  // text, while the one after the closing quote starts a comment.
  EXPECT_EQ(Read(128, 4), "\xB5 \xDB \xF0 #not a comment") << "UTF-8 text becomes MacRoman";
  EXPECT_EQ(Read(128, 5), "") << "left out";
  EXPECT_EQ(Read(128, 6), "");
  EXPECT_EQ(Read(128, 7), "") << "past the last entry";
  EXPECT_EQ(ResError(), noErr) << "a missing entry of an existing list is no error";
  EXPECT_EQ(Read(128, 0), "");
  EXPECT_EQ(Read(128, -1), "");
  EXPECT_EQ(Read(129, 1), "");
  // A missing list and a missing entry both read as empty text. Only the error code tells them
  // apart.
  EXPECT_EQ(ResError(), resNotFound);
}

TEST_F(ResourceFiles, BadFilesNameTheFileTheLineAndTheFault) {
  // Each case holds one fault, the line the message must name, counted from 1, and a fragment the
  // message must contain.
  struct Case {
    const char* what;
    std::string content;
    int line;
    const char* mentions;
  };
  const std::string tooLong(256, 'y');
  // Blank and comment lines count towards the line number. A missing 'end' is reported where the
  // reader notices it, at the last line or at the next resource, and the message names the line
  // where the resource began. A duplicate is reported at its second appearance and points back to
  // the first. The length limit applies after conversion: 254 letters and two \x escapes are 262
  // characters in the file but 256 bytes of text, one too many.
  const Case cases[] = {
      {"three-character type", "resource STR 1\nend\n", 1, "four characters"},
      {"five-character type", "\nresource STRXX 1\nend\n", 2, "four characters"},
      {"type with a character MacRoman lacks", "resource ST\xE4\xB8\xAD 1\nend\n", 1, "U+4E2D"},
      {"ID not a number", "resource STR# abc\nend\n", 1, "whole number from -32768 to 32767"},
      {"ID out of range", "resource STR# 32768\nend\n", 1, "not '32768'"},
      {"ID missing", "resource STR#\nend\n", 1, "resource ID"},
      {"junk after the name", "resource STR# 1 \"n\" x\nend\n", 1, "unexpected 'x'"},
      {"a line that is no resource", "# ok\nstrings 1\n", 2, "expected 'resource TYPE ID"},
      {"missing end at the end of the file", "resource STR# 1\n 1 \"a\"\n", 2, "resource STR# 1 (line 1) has no 'end'"},
      {"missing end of a body", "resource DLOG 5\n body\n", 2, "resource DLOG 5 (line 1) has no 'end'"},
      {"missing end before the next resource", "resource STR# 1\n 1 \"a\"\nresource STR# 2\nend\n", 3,
       "has no 'end' before the next resource"},
      {"bad escape", "resource STR# 1\n 1 \"a\\qb\"\nend\n", 2, "bad escape '\\q'"},
      {"\\x with one digit", "resource STR# 1\n 1 \"\\x4\"\nend\n", 2, "bad escape '\\x4'"},
      {"\\x with no digit", "resource STR# 1\n 1 \"\\xg1\"\nend\n", 2, "bad escape '\\x'"},
      {"backslash at the end", "resource STR# 1\n 1 \"a\\", 2, "bad escape '\\'"},
      {"character not in MacRoman", "resource STR# 1\n 1 \"\xE4\xB8\xAD\"\nend\n", 2,
       "U+4E2D (\xE4\xB8\xAD) is not in MacRoman"},
      {"not UTF-8", "resource STR# 1\n 1 \"\xCA\"\nend\n", 2, "not valid UTF-8"},
      {"not UTF-8 in a body", "resource TEXT 1\n \xFF\nend\n", 2, "not valid UTF-8"},
      {"text over 255 bytes", "resource STR# 1\n 1 \"" + tooLong + "\"\nend\n", 2,
       "256 bytes in MacRoman, but at most 255"},
      {"escapes count as one byte each", "resource STR# 1\n 1 \"" + std::string(254, 'z') + "\\xCA\\xCA\"\nend\n", 2,
       "256 bytes"},
      {"name over 255 bytes", "resource STR# 1 \"" + tooLong + "\"\nend\n", 1, "resource name is 256"},
      {"no closing quote", "resource STR# 1\n 1 \"open\nend\n", 2, "no closing quote"},
      {"junk after the text", "resource STR# 1\n 1 \"a\" 2 \"b\"\nend\n", 2, "one entry on each line"},
      {"index 0", "resource STR# 1\n 0 \"a\"\nend\n", 2, "bad index '0'"},
      {"negative index", "resource STR# 1\n -1 \"a\"\nend\n", 2, "bad index '-1'"},
      {"index not a number", "resource STR# 1\n one \"a\"\nend\n", 2, "bad index 'one'"},
      {"index too large", "resource STR# 1\n 32768 \"a\"\nend\n", 2, "bad index '32768'"},
      {"entry without its index", "resource STR# 1\n \"a\"\nend\n", 2, "bad index"},
      {"index given twice", "resource STR# 1\n 2 \"a\"\n 1 \"b\"\n 2 \"c\"\nend\n", 4,
       "entry 2 is already given on line 2"},
      {"index without text", "resource STR# 1\n 3\nend\n", 2, "text of entry 3 in double quotes"},
      {"duplicate resource", "resource STR# 7\nend\n\nresource STR# 7\nend\n", 4,
       "resource STR# 7 is already defined on line 1"},
      {"junk after end", "resource STR# 1\nend now\n", 2, "after 'end'"},
  };
  for (const Case& c : cases) {
    const SInt16 before = CurResFile();
    const std::string path = Write("bad.rsrc", c.content);
    const SInt16 ref = TBOpenResourceFile(path.c_str());
    // A bad file that opens by mistake is still recorded, so that one failing case does not also
    // leave a file open after the test.
    if (ref >= 1) opened_.push_back(ref);
    EXPECT_EQ(ref, -1) << c.what;
    EXPECT_EQ(ResError(), mapReadErr) << c.what;
    const std::string message = TBResourceErrorText();
    const std::string where = path + ":" + std::to_string(c.line) + ": ";
    EXPECT_EQ(message.compare(0, where.size(), where), 0) << c.what << ": " << message;
    EXPECT_NE(message.find(c.mentions), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(CurResFile(), before) << c.what << ": a failed open must leave the chain alone";
  }
}

TEST_F(ResourceFiles, FilesThatCannotBeReadAndErrorTextClearing) {
  const std::string missing = dir_ + "/absent.rsrc";
  EXPECT_EQ(TBOpenResourceFile(missing.c_str()), -1);
  EXPECT_EQ(ResError(), fnfErr);
  EXPECT_NE(std::string(TBResourceErrorText()).find(missing), std::string::npos);

  // On Linux a directory can be opened for reading and only the read itself fails. A reader that
  // checked just the open would take it for a file with no content.
  EXPECT_EQ(TBOpenResourceFile(dir_.c_str()), -1) << "a directory is not an empty file";
  EXPECT_EQ(ResError(), ioErr);
  EXPECT_NE(std::string(TBResourceErrorText()).find(dir_), std::string::npos);

  // A file with no content is valid and simply holds no resources.
  OpenText("empty.rsrc", "");
  EXPECT_STREQ(TBResourceErrorText(), "") << "a successful open clears the message";
  EXPECT_EQ(ResError(), noErr);
}

TEST_F(ResourceFiles, ReadsSearchFromTheCurrentFileTowardsOlderOnes) {
  const SInt16 older = OpenText("older.rsrc",
                                "resource STR# 100\n 1 \"older 100\"\nend\n"
                                "resource STR# 300\n 1 \"older 300\"\nend\n");
  const SInt16 newer = OpenText("newer.rsrc",
                                "resource STR# 100\n 1 \"newer 100\"\nend\n"
                                "resource STR# 200\n 1 \"newer 200\"\nend\n");
  ASSERT_NE(older, newer);
  EXPECT_EQ(CurResFile(), newer) << "opening makes a file current";

  struct Read_ {
    SInt16 current, list;
    const char* expected;
  };
  // List 100 is in both files, 200 only in the newer and 300 only in the older, so the reads tell
  // apart hiding, falling through to an older file and not looking at newer ones.
  const Read_ reads[] = {
      {newer, 100, "newer 100"},                             // the newer file hides the older one's list
      {newer, 200, "newer 200"}, {newer, 300, "older 300"},  // found further down the chain
      {older, 100, "older 100"}, {older, 200, ""},           // newer files are not searched
      {older, 300, "older 300"}, {0, 100, ""},               // the system file holds nothing
  };
  for (const Read_& r : reads) {
    UseResFile(r.current);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(Read(r.list, 1), r.expected) << "current " << r.current << ", list " << r.list;
  }

  // The table ended with file 0 current, so the newer file is selected again before the unknown
  // number is tried.
  UseResFile(newer);
  UseResFile(12345);
  EXPECT_EQ(ResError(), resFNotFound);
  EXPECT_EQ(CurResFile(), newer) << "an unknown file leaves the current one";

  UseResFile(older);
  Close(newer);
  EXPECT_EQ(CurResFile(), older) << "closing another file keeps the current one";
  EXPECT_EQ(Read(100, 1), "older 100");
  EXPECT_EQ(Read(200, 1), "");

  CloseResFile(12345);
  EXPECT_EQ(ResError(), resFNotFound);
  Close(older);
  EXPECT_EQ(CurResFile(), startFile_);
}

TEST_F(ResourceFiles, ClosingTheCurrentFileMakesTheNextOlderOneCurrent) {
  const SInt16 a = OpenText("a.rsrc", "resource STR# 1\n 1 \"a\"\nend\n");
  const SInt16 b = OpenText("b.rsrc", "resource STR# 1\n 1 \"b\"\nend\n");
  const SInt16 c = OpenText("c.rsrc", "resource STR# 1\n 1 \"c\"\nend\n");
  // The chain is c, b, a from newest to oldest, and its middle file is made current. Closing it
  // must move on to the older a, not back to the newest c.
  UseResFile(b);
  Close(b);
  EXPECT_EQ(CurResFile(), a);
  EXPECT_EQ(Read(1, 1), "a");
  UseResFile(c);
  EXPECT_EQ(Read(1, 1), "c");
  // This time the closed file is not the current one, so c stays current and its list can still be
  // read.
  Close(a);
  EXPECT_EQ(Read(1, 1), "c");
  Close(c);
  EXPECT_EQ(CurResFile(), startFile_);
}

// The host brackets the extension's reads with a switch to its file and
// back; the catch-all message is read from whatever is current.
TEST_F(ResourceFiles, HostSwitchesToTheExtensionsFileAndBack) {
  // The host's file has a list 2015 just as the extension's has, so the text read shows which file
  // answered.
  const SInt16 host = OpenText("host.rsrc", "resource STR# 2015\n 1 \"host's catch-all\"\nend\n");
  const SInt16 ext = Open(VX_EXTENSION_RESOURCES);
  UseResFile(host);
  const SInt16 saved = CurResFile();
  UseResFile(ext);
  EXPECT_EQ(Read(3600, 1), "Absorbance");
  UseResFile(saved);
  EXPECT_EQ(Read(3600, 1), "") << "outside the bracket the extension's list is not found";
  EXPECT_EQ(Read(2015, 1), "host's catch-all");
  // The extension's file is the newer one, so once it is current its own list 2015 hides the
  // host's.
  UseResFile(ext);
  EXPECT_NE(Read(2015, 1), "host's catch-all");
  Close(ext);
  Close(host);
}

TEST_F(ResourceFiles, BodiesAreKeptAsWritten) {
  OpenText("dialog.rsrc",
           "resource TEXT 3610 \"Setup\"\n"
           "  item 1 button \"OK\"   # kept: the body is not parsed here\n"
           "\n"
           "# a comment line inside the body\n"
           "\titem 2 static \"\xC2\xB5\"\n"
           "end\n"
           "resource DITL 1\n"
           "end\n"
           "resource STR# 3610\n 1 \"list\"\nend\n");
  // Indentation, blank lines and comment lines come back as they were written, and the micro sign
  // stays in UTF-8 where a string list would convert it. Only the line break before 'end' is
  // dropped.
  const char* body = TBGetResourceText(FOUR_CHAR_CODE('T', 'E', 'X', 'T'), 3610);
  ASSERT_NE(body, nullptr);
  EXPECT_STREQ(body,
               "  item 1 button \"OK\"   # kept: the body is not parsed here\n"
               "\n"
               "# a comment line inside the body\n"
               "\titem 2 static \"\xC2\xB5\"");
  EXPECT_EQ(ResError(), noErr);
  // A resource with an empty body gives an empty string, so null is left to mean that there is no
  // text to return.
  const char* empty = TBGetResourceText(FOUR_CHAR_CODE('D', 'I', 'T', 'L'), 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");

  EXPECT_EQ(TBGetResourceText(FOUR_CHAR_CODE('T', 'E', 'X', 'T'), 3611), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  EXPECT_EQ(TBGetResourceText(FOUR_CHAR_CODE('S', 'T', 'R', '#'), 3610), nullptr) << "a string list has no text form";

  // The text stays where it is while other files come and go.
  const SInt16 other = OpenText("other.rsrc", "resource TEXT 1\n x\nend\n");
  // The file that holds the body is still open here, and the comparison below reads through the
  // pointer obtained before the other file was opened and closed.
  Close(other);
  EXPECT_STREQ(body,
               "  item 1 button \"OK\"   # kept: the body is not parsed here\n"
               "\n"
               "# a comment line inside the body\n"
               "\titem 2 static \"\xC2\xB5\"");
}

// Damaged copies of a real file: every one either opens or says where it
// went wrong; none may crash or read past a line.
TEST_F(ResourceFiles, DamagedFilesOpenOrExplainThemselves) {
  std::ifstream in(VX_EXTENSION_RESOURCES, std::ios::binary);
  std::stringstream original;
  original << in.rdbuf();
  const std::string text = original.str();
  ASSERT_FALSE(text.empty());
  // These characters mean something to the reader: quotes, escapes, comments, line breaks and
  // numbers. 0xCA and 0xE2 start multi-byte UTF-8 sequences, so they are invalid in front of plain
  // ASCII. The braces add no NUL, so sizeof is the number of choices.
  const char pieces[] = {'"', '\\', '#', '\n', ' ', 'x', '\xCA', '\xE2', '0', '-'};
  // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 rng(5);
  int opened = 0, refused = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string damaged = text;
    // Each copy gets one to four edits, and n is drawn once, before the loop starts.
    for (int k = 0, n = 1 + int(rng() % 4); k < n; ++k) {
      const size_t at = rng() % damaged.size();
      switch (rng() % 3) {
        case 0:
          damaged.erase(at, 1 + rng() % 8);
          break;
        case 1:
          damaged.insert(at, 1, pieces[rng() % sizeof pieces]);
          break;
        default:
          damaged[at] = pieces[rng() % sizeof pieces];
          break;
      }
      // The next edit takes a remainder by the size, which must not be zero.
      if (damaged.empty()) damaged = "#";
    }
    const std::string path = Write("damaged.rsrc", damaged);
    const SInt16 ref = TBOpenResourceFile(path.c_str());
    if (ref >= 1) {
      ++opened;
      // This file was not opened through Open, so it is closed at once. Otherwise the chain would
      // grow with each copy that opens.
      CloseResFile(ref);
    } else {
      ++refused;
      const std::string message = TBResourceErrorText();
      ASSERT_EQ(message.compare(0, path.size() + 1, path + ":"), 0) << message;
      // The 4 stands for the shortest position after the path, such as ":1: ". Something must
      // follow it.
      ASSERT_GT(message.size(), path.size() + 4) << "the message says what is wrong";
    }
  }
  // Both counts must be above zero, or a reader that refused or accepted everything would pass.
  EXPECT_GT(refused, 0);
  EXPECT_GT(opened, 0) << "some damage (in comments, say) is harmless";
}

TEST_F(ResourceFiles, ReferenceNumbersAreDistinctWhileOpen) {
  std::vector<SInt16> refs;
  for (int i = 0; i < 20; ++i) {
    // All 20 files stay open until the loop ends, so each new number is compared with others that
    // are still in use.
    const SInt16 ref = OpenText("f" + std::to_string(i) + ".rsrc", "");
    for (SInt16 earlier : refs) ASSERT_NE(ref, earlier);
    refs.push_back(ref);
  }
  for (SInt16 ref : refs) Close(ref);
}

}  // namespace

// The toolbox is called from the thread that first used it only: a call
// from another thread is reported (in builds that check it) instead of
// racing on the managers' state.
TEST(ToolboxThreads, CallsOffTheMainThreadAreReported) {
#ifndef VX_TOOLBOX_CHECKS_THREADS
  GTEST_SKIP() << "this build does not check the toolbox's thread (a Release build)";
#else
  // When this test runs alone, no toolbox call has come before it. Without this one, the second
  // thread would be the first caller and nothing would be reported.
  CurResFile();  // the main thread is the one that called first
  // The callback fills this from the second thread and the test reads it after join, so it needs
  // no lock.
  struct Reports {
    std::vector<std::string> calls, problems;
  } reports;
  // The lambda captures nothing, so it can be passed as a plain function pointer. It reaches the
  // results through the context argument.
  TBSetMisuseProc(
      [](const char* call, const char* problem, void* context) {
        auto* r = static_cast<Reports*>(context);
        // The text is copied into a std::string, so the pointers need not stay valid after the
        // callback returns.
        r->calls.push_back(call);
        r->problems.push_back(problem);
      },
      &reports);
  // The calls reach four managers. Creating and releasing the string may report more than once,
  // which is why the names are compared as a set.
  std::thread([] {
    CurResFile();
    GrafPtr port;
    GetPort(&port);
    CFRelease(CFStringCreateMutable(kCFAllocatorDefault, 0));
    Button();
  }).join();
  CurResFile();  // from the main thread: nothing to report
  // The context points to a local variable, so the callback must be removed before the test
  // returns.
  TBSetMisuseProc(nullptr, nullptr);
  // Each manager's state was reached from the other thread, and said so.
  EXPECT_EQ(std::set<std::string>(reports.calls.begin(), reports.calls.end()),
            (std::set<std::string>{"Resource Manager", "QuickDraw", "CoreFoundation strings", "Event Manager"}));
  for (const std::string& p : reports.problems)
    EXPECT_NE(p.find("called from a thread other than the main thread"), std::string::npos) << p;
#endif
}
