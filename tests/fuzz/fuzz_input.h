// What the fuzz targets share: an input handed over as a file for readers
// that take a path, and a cursor that takes fields off the front of an input.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzzing {

// The input as an anonymous in-memory file, named by a path that any reader
// can open as often as it likes. One per process, rewritten for each input.
class InputFile {
 public:
  InputFile() : fd_(memfd_create("fuzz-input", 0)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~InputFile() { close(fd_); }
  const std::string& Write(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

// Fields taken off the front of an input; past its end every field reads 0.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  bool empty() const { return left_ == 0; }
  uint8_t Byte() {
    if (!left_) return 0;
    --left_;
    return *data_++;
  }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  // Up to n bytes into out; answers how many there were.
  size_t Bytes(void* out, size_t n) {
    const size_t k = n < left_ ? n : left_;
    std::memcpy(out, data_, k);
    data_ += k;
    left_ -= k;
    return k;
  }

 private:
  const uint8_t* data_;
  size_t left_;
};

}  // namespace fuzzing
