// Outputs may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/chunked_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "recordings/file_recording.h"
#include "recordings/output_file.h"
#include "recordings/write_all.h"

namespace vxhost {

namespace {
// Makes room for the needed bytes and keeps the first `used` of them. Growing moves the buffer, so
// pointers into it go stale.
void Reserve(std::unique_ptr<unsigned char[]>* bytes, size_t* capacity, size_t used, size_t needed) {
  if (needed <= *capacity) return;
  std::unique_ptr<unsigned char[]> larger(new unsigned char[needed]);
  if (used > 0) std::memcpy(larger.get(), bytes->get(), used);
  *bytes = std::move(larger);
  *capacity = needed;
}
}  // namespace

ChunkedFile::ChunkedFile(const std::string& path, const std::string& shownAs, Writing writing)
    : background_(writing == Writing::kInTheBackground) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw RecordingError(shownAs + ": cannot be written: " + std::strerror(errno));
  ForgetTruncation(path);
  Reserve(&filling_.bytes, &filling_.capacity, 0, kChunkBytes);
  if (background_) {
    try {
      writer_ = std::thread([this] { writeInTheBackground(); });
    } catch (const std::system_error&) {
      background_ = false;  // no thread to be had: this one writes
    }
  }
}

// Bytes still in the chunk being filled are dropped; only flush() or close() writes them. The
// thread must be joined before the descriptor it writes to is closed.
ChunkedFile::~ChunkedFile() {
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    writer_.join();
  }
  if (fd_ >= 0) ::close(fd_);
}

bool ChunkedFile::writeOut(const Chunk& chunk) { return WriteAll(fd_, chunk.bytes.get(), chunk.used); }

void ChunkedFile::writeInTheBackground() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    // Tested on busy_, not stopping_, so a chunk already handed over is still written before the
    // thread ends.
    if (!busy_) return;
    // The write runs without the lock; busy_ alone keeps the caller's thread off the chunk
    // meanwhile.
    lock.unlock();
    const bool ok = writeOut(writing_);
    lock.lock();
    failed_ |= !ok;
    busy_ = false;
    changed_.notify_all();
  }
}

bool ChunkedFile::handOff() {
  if (failedSeen_) return false;
  if (!background_) {
    failedSeen_ = !writeOut(filling_);
    filling_.used = 0;
    return !failedSeen_;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  failedSeen_ = failed_;
  if (failed_) return false;
  // The two buffers trade places, so the same memory is used again for each chunk.
  std::swap(filling_, writing_);
  filling_.used = 0;
  // At the first hand-off the other chunk has no buffer yet, and the swap has just brought that
  // empty one here.
  if (!filling_.bytes) Reserve(&filling_.bytes, &filling_.capacity, 0, kChunkBytes);
  busy_ = writing_.used > 0;
  changed_.notify_all();
  return true;
}

unsigned char* ChunkedFile::append(size_t bytes) {
  // With 1,000,000 bytes gathered, 100,000 more would pass 1,048,576, so the chunk goes out first.
  // A request larger than a chunk goes into an empty one, which grows to hold it.
  if (filling_.used > 0 && filling_.used + bytes > kChunkBytes && !handOff()) return nullptr;
  if (failedSeen_) return nullptr;
  Reserve(&filling_.bytes, &filling_.capacity, filling_.used, filling_.used + bytes);
  unsigned char* at = filling_.bytes.get() + filling_.used;
  filling_.used += bytes;
  return at;
}

bool ChunkedFile::flush() {
  if (!handOff()) return false;
  if (!background_) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  // handOff waits only for the chunk before; this waits for the one it has just handed over.
  changed_.wait(lock, [this] { return !busy_; });
  failedSeen_ = failed_;
  return !failed_;
}

// pwrite leaves the file position alone, so later chunks still go to the end. A partial write
// counts as failed.
bool ChunkedFile::writeAt(const void* bytes, size_t size, int64_t offset) const {
  return ::pwrite(fd_, bytes, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

bool ChunkedFile::close() {
  bool ok = flush();
  // Closes even after a failed flush, and the -1 then keeps the destructor from closing again.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  return ok;
}

}  // namespace vxhost
