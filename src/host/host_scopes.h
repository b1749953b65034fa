// Scoped forms of the host's paired entries: what a scope begins or locks it
// ends or unlocks on every way out, so that an exception thrown by a host
// entry (which the dispatch's catch-all turns into a message) cannot leave a
// bracket open or a block locked.
//
// A scope may be ended early, where the order of the closing calls matters
// (Release); it then does nothing more. A closing call that throws while the
// scope is already being left because of another exception is silenced: the
// first exception is the one that ends the selector.
#ifndef ABSORBANCE_HOST_HOST_SCOPES_H
#define ABSORBANCE_HOST_HOST_SCOPES_H

#include <exception>
#include <utility>

#include "host/host_calls.h"
#include "host/sample_store.h"

template <typename Close>
class ScopedClose {
 public:
  explicit ScopedClose(Close close) : close_(std::move(close)) {}
  ScopedClose(ScopedClose&& other) noexcept
      : close_(std::move(other.close_)), armed_(other.armed_), exceptions_(other.exceptions_) {
    other.armed_ = false;
  }
  ScopedClose(const ScopedClose&) = delete;
  ScopedClose& operator=(const ScopedClose&) = delete;
  ScopedClose& operator=(ScopedClose&&) = delete;

  ~ScopedClose() noexcept(false) {
    if (!armed_) return;
    armed_ = false;
    if (std::uncaught_exceptions() > exceptions_) {
      try {
        close_();
      } catch (...) {
      }
    } else {
      close_();
    }
  }

  // Closes now; the scope then does nothing more.
  void Release() {
    if (!armed_) return;
    armed_ = false;
    close_();
  }
  // Leaves the closing to someone else.
  void Dismiss() { armed_ = false; }

 private:
  Close close_;
  bool armed_ = true;
  int exceptions_ = std::uncaught_exceptions();
};

template <typename Close>
ScopedClose<Close> CloseOnExit(Close close) {
  return ScopedClose<Close>(std::move(close));
}

// HostBeginBusy now, HostEndBusy on the way out.
inline auto BusyScope() {
  HostBeginBusy();
  return CloseOnExit([] { HostEndBusy(); });
}

// A lock of one channel's samples in one block, in the recorded or the
// computed family, released in the family it was taken in. samples() is
// null when the host has no such samples; the lock is still paired.
class BlockLock {
 public:
  BlockLock() = default;
  BlockLock(bool computed, SInt16 channel, SInt16 block) { Lock(computed, channel, block); }
  ~BlockLock() noexcept(false) {
    if (!locked_) return;
    if (std::uncaught_exceptions() > exceptions_) {
      try {
        Unlock();
      } catch (...) {
      }
    } else {
      Unlock();
    }
  }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;

  // Releases the lock held, if any, then locks the block.
  void Lock(bool computed, SInt16 channel, SInt16 block) {
    Unlock();
    computed_ = computed;
    channel_ = channel;
    block_ = block;
    samples_ = computed ? StoreLockComputedBlock(channel, block) : StoreLockSourceBlock(channel, block);
    locked_ = true;
    exceptions_ = std::uncaught_exceptions();
  }
  void Unlock() {
    if (!locked_) return;
    locked_ = false;
    samples_ = nullptr;
    if (computed_)
      StoreUnlockComputedBlock(channel_, block_);
    else
      StoreUnlockSourceBlock(channel_, block_);
  }

  VXSampleHandle samples() const { return samples_; }
  // The first sample, or null when the host gave no samples.
  float* data() const { return samples_ != nullptr ? *samples_ : nullptr; }

 private:
  VXSampleHandle samples_ = nullptr;
  bool computed_ = false;
  bool locked_ = false;
  SInt16 channel_ = 0;
  SInt16 block_ = 0;
  int exceptions_ = 0;
};

#endif
