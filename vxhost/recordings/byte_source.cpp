// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "recordings/file_recording.h"

namespace vxhost {

namespace {

// Owns the descriptor from construction on, and cannot be copied, since two owners would close it
// twice.
class FileSource final : public ByteSource {
 public:
  FileSource(const std::string& path, int fd, int64_t size) : path_(path), fd_(fd), size_(size) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  int64_t size() const override { return size_; }
  const std::string& name() const override { return path_; }

  std::unique_ptr<ByteSource> forAnotherThread() const override {
    // The open file itself, not its path, which may name another by now.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // Opening through /proc gives a separate open file; dup() would give a second descriptor for
    // the same one, and the threads would still share it.
    const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat mine, theirs;
    // Device and inode together identify a file. If they differ, or cannot be read, the answer is
    // null and the caller stays with this source.
    if (::fstat(fd_, &mine) != 0 || ::fstat(fd, &theirs) != 0 || mine.st_dev != theirs.st_dev ||
        mine.st_ino != theirs.st_ino) {
      ::close(fd);
      return nullptr;
    }
    // Its reads jump from record to record: reading ahead would be wasted.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // Passes on the size taken at the first opening, so both sources report the same one even if
    // the file has grown since.
    return std::make_unique<FileSource>(path_, fd, size_);
  }

  void readAt(int64_t at, void* out, size_t n) const override {
    char* dst = static_cast<char*>(out);
    // pread may return less than asked. If 4096 bytes are wanted and 1000 come, the next round
    // asks for 3096 at an offset 1000 further on.
    while (n > 0) {
      const ssize_t got = ::pread(fd_, dst, n, static_cast<off_t>(at));
      // A signal arrived before anything was read; nothing has moved, so the same read is tried
      // again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw RecordingError(path_ + ": cannot read the recording: " + std::strerror(errno));
      // Zero bytes with some still wanted is the end of the file. The offset has advanced with the
      // reads, so after a partial read the message names the byte where the data stopped.
      if (got == 0)
        throw RecordingError(path_ + ": the file ends at byte " + std::to_string(at) +
                             ", before the data its header describes (was it cut short while being read?)");
      dst += got;
      at += got;
      n -= static_cast<size_t>(got);
    }
  }

 private:
  std::string path_;
  int fd_;
  int64_t size_;
};

// The bytes do not change after construction, so threads can share it without a lock, and the
// inherited forAnotherThread answers null.
class MemoryBytes final : public ByteSource {
 public:
  MemoryBytes(std::string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  const std::string& name() const override { return name_; }
  void readAt(int64_t at, void* out, size_t n) const override {
    // Compares with what is left instead of adding the offset and n, which could overflow. Of 100
    // bytes, 10 from offset 90 pass and 11 throw; zero bytes at offset 100 pass.
    if (at < 0 || at > size() || static_cast<int64_t>(n) > size() - at)
      throw RecordingError(name_ + ": the data end at byte " + std::to_string(bytes_.size()) +
                           ", before the data the header describes");
    if (n > 0) std::memcpy(out, bytes_.data() + at, n);
  }

 private:
  std::string name_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw RecordingError(path + ": cannot open the recording: " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close() may overwrite errno.
    const int err = errno;
    ::close(fd);
    throw RecordingError(path + ": cannot open the recording: " + std::strerror(err));
  }
  // Directories, pipes and devices are turned away: the readers need a fixed size and reads at any
  // offset.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RecordingError(path + ": is not a file; give the path of a recording (EDF, EDF+, BDF, GDF or CSV)");
  }
  return std::make_unique<FileSource>(path, fd, static_cast<int64_t>(st.st_size));
}

std::unique_ptr<ByteSource> MemorySource(std::string name, std::string bytes) {
  return std::make_unique<MemoryBytes>(std::move(name), std::move(bytes));
}

}  // namespace vxhost
