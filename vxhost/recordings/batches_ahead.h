// Items read in batches, each batch read on a thread of its own while this
// thread takes the one before, for work where reading and taking cost about
// as much (an EDF+D file's record times: 10^5 small reads, and as many
// annotation lists to parse in order).
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>

namespace vxhost {

// Calls read(first, count, buffer) for the batches of [0, total), `batch`
// items each, and take(first, count, buffer) for each in order on this
// thread; a batch is read while the one before is taken. Buffer is
// default-constructible, and two of them are used in turn. read's results
// reach take through its buffer. An exception of take, or of the read of
// a batch that is to be taken, is thrown here once the read ahead is over:
// the reads of later batches are as if they had not happened.
template <typename Buffer, typename Read, typename Take>
void ReadBatchesAhead(int64_t total, int64_t batch, const Read& read, const Take& take) {
  if (total <= 0) return;
  batch = std::max<int64_t>(1, batch);
  Buffer buffers[2];
  auto count = [&](int64_t first) { return std::min(batch, total - first); };
  read(int64_t{0}, count(0), buffers[0]);
  for (int64_t first = 0, k = 0; first < total; first += batch, k ^= 1) {
    const int64_t next = first + batch;
    std::exception_ptr nextFailed;
    struct Ahead {
      std::thread thread;
      ~Ahead() {
        if (thread.joinable()) thread.join();  // before an error of take leaves
      }
    } ahead;
    auto readNext = [&] {
      try {
        read(next, count(next), buffers[k ^ 1]);
      } catch (...) {
        nextFailed = std::current_exception();
      }
    };
    if (next < total) {
      try {
        ahead.thread = std::thread(readNext);
      } catch (const std::system_error&) {
        // No thread to be had: the next batch is read after this one is taken.
      }
    }
    take(first, count(first), static_cast<const Buffer&>(buffers[k]));
    if (ahead.thread.joinable())
      ahead.thread.join();
    else if (next < total)
      readNext();
    if (nextFailed) std::rethrow_exception(nextFailed);
  }
}

}  // namespace vxhost
