// A stdio stream that a library opened and keeps to itself, written through
// a buffer of ours. EDFlib writes through stdio's default buffer of one
// 4 KiB page and flushes after every record: a record of 10 KB costs three
// system calls, and with a larger buffer still one; it has no call that
// sets its stream's buffer, nor one that answers the stream. Here the
// stream gets the buffer, and while this object lives the library's own
// fflush() calls on it return at once, so that the buffer goes to the file
// when it is full: a few records in each system call. Its other calls
// (fseeko, fclose) write what is buffered as they always do; so does
// fflush(NULL), and anyone's fflush() once this object is gone.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vxhost {

class LibraryStream {
 public:
  // Finds the stream open for writing on the file `path` names (by device
  // and inode), which must not have been written to yet, and gives it a
  // buffer of `bytes`. found() is false where there is no such stream or
  // the C library cannot list its streams: writes then work as they did.
  LibraryStream(const std::string& path, size_t bytes);
  // The library's flushes flush again. Must come before the library closes
  // the stream; the buffer must outlive it, so the object is destroyed only
  // after the library has closed the stream.
  void release();
  ~LibraryStream();
  LibraryStream(const LibraryStream&) = delete;
  LibraryStream& operator=(const LibraryStream&) = delete;

  bool found() const { return stream_ != nullptr; }

 private:
  FILE* stream_ = nullptr;
  bool deferring_ = false;
  std::vector<char> buffer_;
};

}  // namespace vxhost
