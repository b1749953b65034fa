// A bounded single-producer, single-consumer ring without locks: one thread
// pushes, another pops, and each index is written by one side only. The
// capacity is a power of two (at most 2^30), so that positions wrap with a
// mask; the indices count values pushed and popped modulo 2^32, whose
// difference stays exact, and 32-bit atomics are lock-free everywhere.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxhost {

template <typename T>
class SpscRing {
 public:
  // At least `minimum` values; rounded up to a power of two.
  explicit SpscRing(size_t minimum) {
    size_t n = 1;
    while (n < minimum && n < (size_t{1} << 30)) n <<= 1;
    values_.resize(n);
    mask_ = n - 1;
  }
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  size_t capacity() const { return values_.size(); }

  // Producer: pushes all n values, or none when they do not fit.
  bool push(const T* values, size_t n) {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t tail = tail_.load(std::memory_order_acquire);
    if (n > capacity() - static_cast<size_t>(head - tail)) return false;
    for (size_t i = 0; i < n; ++i) values_[static_cast<size_t>(head + i) & mask_] = values[i];
    head_.store(head + n, std::memory_order_release);
    return true;
  }

  // Consumer: values waiting now.
  size_t available() const {
    return static_cast<size_t>(head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed));
  }
  // Consumer: pops up to n values into out; answers how many.
  size_t pop(T* out, size_t n) {
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    const uint32_t head = head_.load(std::memory_order_acquire);
    const size_t take = std::min(n, static_cast<size_t>(head - tail));
    for (size_t i = 0; i < take; ++i) out[i] = values_[static_cast<size_t>(tail + i) & mask_];
    tail_.store(tail + take, std::memory_order_release);
    return take;
  }
  // Either side: how full the ring is, 0 to 1.
  double fill() const {
    return static_cast<double>(head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire)) /
           static_cast<double>(capacity());
  }

 private:
  std::vector<T> values_;
  size_t mask_ = 0;
  alignas(64) std::atomic<uint32_t> head_{0};
  alignas(64) std::atomic<uint32_t> tail_{0};
};

}  // namespace vxhost
