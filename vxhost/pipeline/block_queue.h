// The bounded queue between two stages of a compute job, the only state the
// stages' threads share: a fixed number of items in flight, so that memory
// stays flat however long the recording is. A producer that is done closes
// it; any stage that fails aborts it, which wakes every waiting thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace vxhost {

template <typename T>
class BlockQueue {
 public:
  explicit BlockQueue(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}
  BlockQueue(const BlockQueue&) = delete;
  BlockQueue& operator=(const BlockQueue&) = delete;

  // Waits for room; false (and the item dropped) once the queue is aborted.
  bool push(T item) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return aborted_ || items_.size() < capacity_; });
    if (aborted_) return false;
    items_.push_back(std::move(item));
    ready_.notify_one();
    return true;
  }
  // Waits for an item; false when the queue is closed and empty, or aborted.
  bool pop(T* item) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return aborted_ || closed_ || !items_.empty(); });
    if (aborted_ || items_.empty()) return false;
    *item = std::move(items_.front());
    items_.pop_front();
    room_.notify_one();
    return true;
  }
  // No more items will come; those queued may still be taken.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }
  // Everything stops: waiting and later calls return false.
  void abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    items_.clear();
    ready_.notify_all();
    room_.notify_all();
  }

 private:
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<T> items_;
  bool closed_ = false, aborted_ = false;
};

}  // namespace vxhost
