/*
 * Points descriptors 1 and 2 at a temporary file while an object lives, then puts them back and
 * turns what was caught into distinct lines. The constructor redirects; stop() restores, reads and
 * closes, and the destructor calls it for those who did not.
 */
#include "recordings/library_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vxhost {

LibraryOutput::LibraryOutput() {
  // Text already buffered belongs to the terminal; unflushed, it would land in the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  capture_ = ::open(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (capture_ < 0) {
    FILE* f = std::tmpfile();  // where O_TMPFILE is missing
    capture_ = f ? ::dup(fileno(f)) : -1;
    if (f) std::fclose(f);
  }
  if (capture_ < 0) return;  // nothing to catch with: the lines go where they always went
  for (int fd : {1, 2}) {
    saved_[fd - 1] = ::dup(fd);
    ::dup2(capture_, fd);
  }
}

LibraryOutput::~LibraryOutput() { stop(); }

std::vector<std::string> LibraryOutput::stop() {
  std::vector<std::string> lines;
  if (capture_ < 0) return lines;
  // The reverse of the constructor's flush: what the library left in stdio's buffers must reach
  // the capture before the descriptors change back.
  std::fflush(stdout);
  std::fflush(stderr);
  for (int fd : {1, 2})
    if (saved_[fd - 1] >= 0) {
      ::dup2(saved_[fd - 1], fd);
      ::close(saved_[fd - 1]);
      saved_[fd - 1] = -1;
    }
  std::string text;
  char buf[4096];
  ssize_t n;
  off_t at = 0;
  // A library that prints without end is cut at 64 KiB.
  while (text.size() < 65536 && (n = ::pread(capture_, buf, sizeof buf, at)) > 0) {
    text.append(buf, static_cast<size_t>(n));
    at += n;
  }
  ::close(capture_);
  // Makes a second stop(), such as the destructor's, return at once with no lines.
  capture_ = -1;
  return DistinctLines(text);
}

// Trims before comparing, so "a\r\nb\na " gives a, b; a last line without a newline counts too.
std::vector<std::string> DistinctLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    bool seen = line.empty();
    for (const std::string& l : lines) seen = seen || l == line;
    if (!seen) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string BiosigNotice(const std::string& line) {
  if (line.find("tstr not defined") != std::string::npos)
    return "some of the recording's events have no text of their own (BioSig reads them without one)";
  return "BioSig, which reads this file, said: " + line;
}

}  // namespace vxhost
