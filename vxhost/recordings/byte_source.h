// Where a binary reader's bytes come from: a file read with pread, which
// keeps no file position, so one source serves several reading threads; or
// bytes in memory, for tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vxhost {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes the source held when it was opened.
  virtual int64_t size() const = 0;
  // Copies exactly n bytes from offset `at`. Throws RecordingError naming
  // the source when they are not there (a file cut short since it was
  // opened) or cannot be read. Safe to call from several threads at once.
  virtual void readAt(int64_t at, void* out, size_t n) const = 0;
  // The name messages give: the path, or what the caller called the bytes.
  virtual const std::string& name() const = 0;
  // The same bytes through a handle of their own, for a thread that makes
  // many small reads: threads that share one open file contend for it in
  // the kernel on every read. Null where this source serves as well.
  virtual std::unique_ptr<ByteSource> forAnotherThread() const { return nullptr; }
};

// Opens a regular file for reading. Throws RecordingError naming the path.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);

// Bytes held in memory; `name` stands for the path in messages.
std::unique_ptr<ByteSource> MemorySource(std::string name, std::string bytes);

}  // namespace vxhost
