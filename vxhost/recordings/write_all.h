// Writing every byte to a file or pipe, through short writes and signals.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace vxhost {

// False when a write fails or writes nothing (a full disk, a file size
// limit, a pipe whose reader is gone); errno says why.
inline bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vxhost
