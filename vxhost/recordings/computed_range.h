// The digital scale of a computed signal in an EDF+ or BDF+ file, chosen
// before any block is computed, for the results' writer and the live
// recording alike.
//
// The transform is monotonic in the source's level, so the values of a few
// levels bound every value the signal can have: the source's lowest and
// highest levels, and the six beside the level of 0 %T, whose absorbance is
// the largest a sample can have.
#pragma once

#include <cstdint>
#include <vector>

#include "recordings/edf_header_number.h"
#include "recordings/edf_plus_writer.h"

namespace vxhost {

// Those levels of a source whose levels lowest .. highest (its digital
// minimum, or one above where that means "no value") stand for
// physicalMin + (level - digitalMin) x gain, calibrated with the output
// conversion's offset and scale (0 %T at the reading -offset / scale).
std::vector<int32_t> BoundingLevels(int32_t lowest, int32_t highest, int32_t digitalMin, double physicalMin,
                                    double gain, double offset, double scale);

struct ComputedScale {
  double low = 0, high = 0;  // the values the scale was chosen for
  // Whether high was brought down so that one digital step stays within
  // half a unit of the last decimal shown: first for the span (`limited`),
  // then for the header's rounding of it (`lowered`). Values above it are
  // limited.
  bool limited = false, lowered = false;
  EdfDigitalScale scale;
  EdfHeaderNumber min, max;  // the header's physical minimum and maximum
};

// The scale for the bounding levels' computed values (NaN where a level has
// none): their finite range, or the output's usual one where none is
// finite; with `bounded` false (values not bounded by levels), as wide as
// the steps allow. Answers false, with low and high set, when no header
// field holds the range.
bool ChooseComputedScale(const std::vector<double>& values, bool absorbance, int decimals, bool bdf, bool bounded,
                         ComputedScale* chosen);

}  // namespace vxhost
