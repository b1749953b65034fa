// The structure behind RgnHandle: a pixman region in local coordinates.
// Coordinates are kept in 32 bits so that offsets of huge regions cannot
// wrap; they reach callers saturated to 16 bits.
#ifndef TOOLBOX_REGIONS_REGION_H
#define TOOLBOX_REGIONS_REGION_H

#include <pixman.h>

#include "toolbox/quickdraw.h"

struct OpaqueRgnHandle {
  pixman_region32_t region;
};

namespace tb {

// A rectangle as region contents: empty and inverted rectangles give the
// empty region.
void SetRegionToRect(pixman_region32_t* region, const Rect& r);

// A new empty region for the toolbox's own use (never an injected failure).
RgnHandle AllocateRegion();

// Erosion (positive) or dilation (negative) by dh columns on each side and
// dv rows on top and bottom.
void InsetRegion(pixman_region32_t* region, int32_t dh, int32_t dv);

// RAII holder for scratch regions.
class ScratchRegion {
 public:
  ScratchRegion() { pixman_region32_init(&region_); }
  ~ScratchRegion() { pixman_region32_fini(&region_); }
  ScratchRegion(const ScratchRegion&) = delete;
  ScratchRegion& operator=(const ScratchRegion&) = delete;
  pixman_region32_t* get() { return &region_; }

 private:
  pixman_region32_t region_;
};

}  // namespace tb

#endif
