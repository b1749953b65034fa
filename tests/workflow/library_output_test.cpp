// What a library prints while it opens a file is caught, said once each,
// and kept from the terminal; the streams are the same afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "recordings/library_output.h"

namespace vxhost {
namespace {

ino_t InodeOf(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

TEST(LibraryOutput, CatchesBothStreamsOnceEachLineAndRestoresThem) {
  const ino_t out = InodeOf(1), err = InodeOf(2);
  LibraryOutput caught;
  std::fprintf(stderr, "Warning EDF+ events: tstr not defined\n");
  std::fprintf(stderr, "Warning EDF+ events: tstr not defined\n");
  std::printf("something else\n");
  ::write(2, "raw\n", 4);
  std::vector<std::string> lines = caught.stop();
  // Standard output reaches the file when it is flushed, so only the lines count.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Warning EDF+ events: tstr not defined", "raw", "something else"}));
  EXPECT_EQ(InodeOf(1), out);
  EXPECT_EQ(InodeOf(2), err);
  EXPECT_TRUE(caught.stop().empty());
  EXPECT_EQ(BiosigNotice(lines[0]),
            "some of the recording's events have no text of their own (BioSig reads them without one)");
  EXPECT_EQ(BiosigNotice("odd"), "BioSig, which reads this file, said: odd");
}

}  // namespace
}  // namespace vxhost
