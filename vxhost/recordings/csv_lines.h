// Reading our CSV files line by line: the CSV recording and the CSV result
// that compute writes share it. Lines keep their byte offsets, so that a
// block's rows can be found again and read on demand.
#pragma once

// Recordings may pass 2 GiB on this 32-bit target.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "recordings/text_numbers.h"

namespace vxhost {

// Lines with their byte offsets, so that a block's rows can be found again.
class LineReader {
 public:
  explicit LineReader(FILE* f) : f_(f) {}
  ~LineReader() { std::free(buf_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  void SeekTo(int64_t offset, int64_t line) {
    fseeko(f_, static_cast<off_t>(offset), SEEK_SET);
    offset_ = offset;
    line_ = line - 1;
  }

  // The next line without its end; false at the end of the file.
  bool Next(std::string_view* text) {
    lineOffset_ = offset_;
    ssize_t n = ::getline(&buf_, &cap_, f_);
    if (n < 0) return false;
    offset_ += n;
    ++line_;
    size_t len = static_cast<size_t>(n);
    while (len > 0 && (buf_[len - 1] == '\n' || buf_[len - 1] == '\r')) --len;
    std::string_view s(buf_, len);
    // A byte-order mark is not part of the first field.
    if (lineOffset_ == 0 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    *text = s;
    return true;
  }

  bool Failed() const { return std::ferror(f_) != 0; }
  int64_t line() const { return line_; }          // 1-based number of the last line read
  int64_t lineOffset() const { return lineOffset_; }

 private:
  FILE* f_;
  char* buf_ = nullptr;
  size_t cap_ = 0;
  int64_t offset_ = 0;
  int64_t lineOffset_ = 0;
  int64_t line_ = 0;
};

inline bool IsBlankOrComment(std::string_view s) {
  s = TrimSpaces(s);
  return s.empty() || s.front() == '#';
}

inline void Split(std::string_view line, char sep, std::vector<std::string_view>* fields) {
  fields->clear();
  size_t at = 0;
  for (;;) {
    size_t next = line.find(sep, at);
    if (next == std::string_view::npos) {
      fields->push_back(TrimSpaces(line.substr(at)));
      return;
    }
    fields->push_back(TrimSpaces(line.substr(at, next - at)));
    at = next + 1;
  }
}

}  // namespace vxhost
