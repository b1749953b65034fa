// A file written front to back in large chunks, for writers that produce a
// result's bytes piece by piece (a record at a time).
//
// The bytes are gathered in a chunk of about 1 MiB and each chunk goes out
// in one write(2): written a record at a time, a 1 GiB result costs the
// kernel four times as much as in large writes. In the background, a thread
// of its own writes one chunk while the caller fills the next, so that the
// caller's thread does not wait for the kernel's copy.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vxhost {

class ChunkedFile {
 public:
  enum class Writing { kOnThisThread, kInTheBackground };
  static constexpr size_t kChunkBytes = size_t{1} << 20;

  // Creates (or truncates) the file at `path`. Throws RecordingError naming
  // `shownAs` when it cannot be opened.
  ChunkedFile(const std::string& path, const std::string& shownAs, Writing writing);
  // Closes the file if close() was not reached (the caller discards it).
  ~ChunkedFile();
  ChunkedFile(const ChunkedFile&) = delete;
  ChunkedFile& operator=(const ChunkedFile&) = delete;

  // Room for the next `bytes` bytes of the file, valid until the next call;
  // the caller fills every byte. Answers nullptr when an earlier write
  // failed; then nothing more is written.
  unsigned char* append(size_t bytes);
  // Every byte appended so far written; false when a write failed.
  bool flush();
  // `bytes` written at `offset`, among those flushed: false when the write
  // fails.
  bool writeAt(const void* bytes, size_t size, int64_t offset) const;
  // Flushes and closes; false when a write or the close failed.
  bool close();

 private:
  struct Chunk {
    std::unique_ptr<unsigned char[]> bytes;  // not cleared: every byte is filled before it is written
    size_t capacity = 0, used = 0;
  };
  // Hands the chunk being filled to the writer and waits until the one
  // before is written.
  bool handOff();
  bool writeOut(const Chunk& chunk);
  void writeInTheBackground();

  int fd_ = -1;
  bool background_;
  bool failedSeen_ = false;  // a failed write, as the caller's thread knows it
  Chunk filling_;            // owned by the caller's thread
  // Shared with the writing thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  Chunk writing_;  // owned by the writing thread while busy_
  bool busy_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::thread writer_;
};

}  // namespace vxhost
