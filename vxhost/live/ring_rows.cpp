/*
 * Keeps recorded samples in circular rows and has the host compute just the stretch added since
 * the last computation. append() writes after the pending positions and compute() hands them on
 * and clears the count, so the caller must compute before the room runs out. The pending count is
 * shared by all channels.
 */
#include "live/ring_rows.h"

#include <algorithm>
#include <cmath>

namespace vxhost {

RingRows::RingRows(int16_t length, int16_t channels)
    : length_(std::max<int16_t>(length, 2)),
      rawRows_(kRingRows, nullptr),
      computedRows_(kRingRows, nullptr),
      computedTo_(static_cast<size_t>(length_ - 1)) {
  raw_.resize(static_cast<size_t>(channels));
  computed_.resize(static_cast<size_t>(channels));
  for (size_t k = 0; k < raw_.size() && k < static_cast<size_t>(kRingRows); ++k) {
    raw_[k].assign(static_cast<size_t>(length_), std::nanf(""));
    computed_[k].assign(static_cast<size_t>(length_), std::nanf(""));
    // The host gets these pointers, so the rows must not be resized later.
    rawRows_[k] = raw_[k].data();
    computedRows_[k] = computed_[k].data();
  }
}

// `n` is not checked here. A full `length` pending would make start and end equal in compute(),
// which is why room() stops one short.
void RingRows::append(int16_t channel, const float* stored, size_t n) {
  std::vector<float>& row = raw_.at(static_cast<size_t>(channel - 1));
  const size_t length = static_cast<size_t>(length_);
  size_t at = (computedTo_ + pending_ + 1) % length;
  for (size_t i = 0; i < n; ++i) {
    row[at] = stored[i];
    at = at + 1 == length ? 0 : at + 1;
  }
  pending_ += n;
}

void RingRows::compute(Host& host, int16_t channel, const Took& took) {
  if (pending_ == 0) return;
  const size_t length = static_cast<size_t>(length_);
  const size_t start = computedTo_, end = (computedTo_ + pending_) % length;
  host.computeRing(channel, static_cast<int16_t>(start), static_cast<int16_t>(end), length_, rawRows_.data(),
                   computedRows_.data());
  const size_t k = static_cast<size_t>(channel - 1);
  const size_t first = (start + 1) % length;
  // With length 10, computedTo_ 7 and 4 pending, the end is 1: positions 8 and 9 are the first
  // stretch, 0 and 1 the second.
  const size_t straight = std::min(pending_, length - first);
  if (took) {
    took(raw_[k].data() + first, computed_[k].data() + first, straight);
    if (straight < pending_) took(raw_[k].data(), computed_[k].data(), pending_ - straight);
  }
  computedTo_ = end;
  pending_ = 0;
}

}  // namespace vxhost
