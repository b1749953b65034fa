// The bounded queue between two stages of a compute job, the only state the
// stages' threads share: a fixed number of items in flight, so that memory
// stays flat however long the recording is. A producer that is done closes
// it; any stage that fails aborts it, which wakes every waiting thread.
//
// A waiting thread is woken only once half the queue is ready for it (half
// full for a consumer, half empty for a producer), not for every item: on a
// virtual machine a wake-up costs tens of microseconds of the waker's time,
// as much as a fifth of what the extension takes for a block. The main
// thread, the job's critical path, wakes nobody at all: the reader and the
// sinks look again on their own every 100 microseconds while they wait for
// it. It is itself woken for the first item or room there is, since every
// block it waits for beyond that is time the job loses.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace vxhost {

template <typename T>
class BlockQueue {
 public:
  // Which side wakes nobody: the other side then looks again every
  // kLookAgain while it waits, on its own time, and wakes the quiet side as
  // soon as it can go on.
  enum class Quiet { kNeither, kProducer, kConsumer };
  static constexpr std::chrono::microseconds kLookAgain{100};

  explicit BlockQueue(size_t capacity, Quiet quiet = Quiet::kNeither)
      : capacity_(capacity < 1 ? 1 : capacity),
        wakeConsumerAt_(quiet == Quiet::kConsumer ? 1 : (capacity_ + 1) / 2),
        wakeProducerAt_(quiet == Quiet::kProducer ? capacity_ - 1 : capacity_ / 2),
        quiet_(quiet) {}
  BlockQueue(const BlockQueue&) = delete;
  BlockQueue& operator=(const BlockQueue&) = delete;

  using Clock = std::chrono::steady_clock;

  // Waits for room; false (and the item dropped) once the queue is aborted.
  bool push(T item) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto woken = [&] { return aborted_ || items_.size() <= wakeProducerAt_; };
    const auto can = [&] { return aborted_ || items_.size() < capacity_; };
    Waited(&pushWaited_, room_, lock, quiet_ == Quiet::kConsumer, woken, can);
    if (aborted_) return false;
    items_.push_back(std::move(item));
    if (quiet_ != Quiet::kProducer && items_.size() >= wakeConsumerAt_) ready_.notify_one();
    return true;
  }
  // Waits for an item; false when the queue is closed and empty, or aborted.
  bool pop(T* item) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto woken = [&] { return aborted_ || closed_ || items_.size() >= wakeConsumerAt_; };
    const auto can = [&] { return aborted_ || closed_ || !items_.empty(); };
    Waited(&popWaited_, ready_, lock, quiet_ == Quiet::kProducer, woken, can);
    if (aborted_ || items_.empty()) return false;
    *item = std::move(items_.front());
    items_.pop_front();
    if (quiet_ != Quiet::kConsumer && items_.size() <= wakeProducerAt_) room_.notify_one();
    return true;
  }
  // No more items will come; those queued may still be taken.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    ready_.notify_all();
    // Nobody waits for room now; but a side that never woke the other has
    // not used this one, and the tests' thread checker (DRD) refuses to see
    // an unused condition variable destroyed.
    room_.notify_all();
  }
  // Everything stops: waiting and later calls return false.
  void abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    items_.clear();
    ready_.notify_all();
    room_.notify_all();
  }
  // How long push() and pop() have waited, all calls together; each is
  // meant to be read by the one thread that pushes or pops.
  Clock::duration pushWaited() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pushWaited_;
  }
  Clock::duration popWaited() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return popWaited_;
  }

 private:
  // Goes on at once where `can` holds; otherwise sleeps until `woken`,
  // which implies it, holds. Only a wait that happens reads the clock: a
  // queue that keeps up costs nothing more.
  template <typename Woken, typename Can>
  static void Waited(Clock::duration* total, std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                     bool looking, Woken woken, Can can) {
    if (can()) return;
    const Clock::time_point start = Clock::now();
    if (looking) {
      while (!can()) {
        lock.unlock();
        std::this_thread::sleep_for(kLookAgain);
        lock.lock();
      }
    } else {
      cv.wait(lock, woken);
    }
    *total += Clock::now() - start;
  }

  const size_t capacity_;
  const size_t wakeConsumerAt_, wakeProducerAt_;  // items queued
  const Quiet quiet_;
  mutable std::mutex mutex_;
  std::condition_variable ready_, room_;
  Clock::duration pushWaited_{}, popWaited_{};
  std::deque<T> items_;
  bool closed_ = false, aborted_ = false;
};

}  // namespace vxhost
