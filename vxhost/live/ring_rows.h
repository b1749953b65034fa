// The host's ring buffers of the latest samples, as selector 15 takes them:
// a row of recorded (raw) and a row of computed data per channel, passed as
// two arrays of kRingRows row pointers. New recorded samples of the
// computed channel's source go in after the last position written; a
// computation then covers exactly the positions that arrived since the one
// before.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/host.h"

namespace vxhost {

class RingRows {
 public:
  // Rows of `length` positions (at most 32767, the interface's 16 bits)
  // for channels 1 .. channels.
  RingRows(int16_t length, int16_t channels);

  int16_t length() const { return length_; }
  // Samples that can go in before the ring must be computed.
  size_t room() const { return static_cast<size_t>(length_ - 1) - pending_; }
  size_t pending() const { return pending_; }
  // Appends recorded samples of `channel` (the store's form), n <= room().
  void append(int16_t channel, const float* stored, size_t n);
  // Selector 15 over the positions that arrived since the last computation,
  // for `channel`; each stretch computed is handed to `took` (the recorded
  // and computed values, in order; a wrap makes two stretches).
  using Took = std::function<void(const float* raw, const float* computed, size_t n)>;
  void compute(Host& host, int16_t channel, const Took& took);
  // The position written last (-1 before the first).
  int32_t last() const { return static_cast<int32_t>((computedTo_ + pending_) % static_cast<size_t>(length_)); }

 private:
  int16_t length_;
  std::vector<std::vector<float>> raw_, computed_;
  std::vector<float*> rawRows_, computedRows_;
  size_t computedTo_;  // the position computed last
  size_t pending_ = 0;
};

}  // namespace vxhost
